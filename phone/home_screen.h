// The phone's home screen, shown when no program is in front: the current
// background picture (HKCU "ControlPanel\Home" "BgImage") under a title band
// with the time, or a plain screen with the time and date when there is no
// picture or it cannot be decoded.
#pragma once

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/os/time.h"

namespace phone {

// The background picture's phone path from the registry ("" when none).
std::u16string CurrentBackgroundPath();

// The left soft key's label on the home screen: it opens the suite's
// launcher.
inline constexpr char16_t kHomeStartLabel[] = u"Пуск";

// The 176 x 220 home screen for this background and time.
gfx::Bitmap RenderHomeScreen(const std::u16string& backgroundPath, const os::SystemTime& now);

}  // namespace phone
