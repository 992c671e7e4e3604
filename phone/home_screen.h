// The phone's home screen, shown when no program is in front.
//
// With a current scheme (HKCU "ControlPanel\Home" "Scheme" naming a layout
// file that loads) it is that layout at full size, drawn by the renderer the
// theme browser previews it with: the background (the "BgImage" picture in
// its place when one is set and decodes), the tray gradient, the plug-ins'
// bands, buttons and icons, the date-and-time plug-in's band with the live
// time and date, and the soft-key bar in the layout's button-face colour.
// Without one it is the plain screen: the background picture under a title
// band with the time, or the time and date large on grey.
#pragma once

#include <string>
#include <string_view>

#include "common/home_layout.h"
#include "common/home_renderer.h"
#include "platform/gfx/bitmap.h"
#include "platform/os/time.h"

namespace phone {

// The phone's date-and-time plug-in, one of the standard plug-ins; its band
// shows the time and the date.
inline constexpr std::u16string_view kDateTimePlugin = u"{837FC251-FE69-43ad-84E0-EBCEDEBA0884}";

// The left soft key's label on the home screen: it opens the Start menu.
inline constexpr char16_t kHomeStartLabel[] = u"Пуск";

// Layout files longer than this are not read: no layout needs so much, and
// the home screen must come up at once.
inline constexpr uint64_t kMaxLayoutBytes = 256 * 1024;

// What the registry says the home screen shows.
struct HomeSettings {
  std::u16string scheme;      // layout file, "" for none
  std::u16string background;  // picture, "" for none

  bool operator==(const HomeSettings&) const = default;
};
HomeSettings CurrentHomeSettings();

// The background picture's phone path from the registry ("" when none).
std::u16string CurrentBackgroundPath();

// The plain 176 x 220 home screen for this background and time.
gfx::Bitmap RenderHomeScreen(const std::u16string& backgroundPath, const os::SystemTime& now);

// The home screen for the settings it is given, keeping the drawn layout
// between minutes: only the time bands and the soft-key bar are drawn anew.
class HomeScreen {
 public:
  HomeScreen();
  HomeScreen(const HomeScreen&) = delete;
  HomeScreen& operator=(const HomeScreen&) = delete;

  // The 176 x 220 screen. The layout and its pictures are read again when
  // the settings differ from the last ones or when `afresh`.
  gfx::Bitmap Render(const HomeSettings& settings, const os::SystemTime& now, bool afresh);
  // Whether the last Render drew a layout (false: the plain screen).
  bool themed() const { return themed_; }

 private:
  void Prepare(const HomeSettings& settings);
  void DrawTimeBands(gfx::Bitmap& screen, const os::SystemTime& now) const;
  void DrawSoftKeys(gfx::Bitmap& screen) const;

  common::HomeRenderer renderer_;
  common::HomeLayout layout_;
  HomeSettings prepared_;
  bool hasPrepared_ = false;
  bool themed_ = false;
  gfx::Bitmap picture_;
};

}  // namespace phone
