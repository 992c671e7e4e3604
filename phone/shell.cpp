#include "phone/shell.h"

#include "phone/home_screen.h"
#include "platform/os/clock.h"
#include "platform/ui/keys.h"

namespace phone {

namespace {

constexpr char16_t kLauncherPath[] = u"\\Program Files\\Stylekit\\launcher.exe";
// The home screen looks for a new background or minute this often.
constexpr int64_t kHomeCheckMs = 1000;

}  // namespace

const gfx::Bitmap& Shell::HomeScreen(int64_t now, bool comingHome, bool& changed) {
  changed = false;
  if (comingHome || now - lastHomeCheck_ >= kHomeCheckMs || homeMinute_ < 0 || home_.IsEmpty()) {
    lastHomeCheck_ = now;
    const os::SystemTime time = os::LocalTime();
    const std::u16string path = CurrentBackgroundPath();
    const int minute = time.hour * 60 + time.minute;
    if (home_.IsEmpty() || path != homePath_ || minute != homeMinute_) {
      homePath_ = path;
      homeMinute_ = minute;
      home_ = RenderHomeScreen(path, time);
      changed = true;
    }
  }
  return home_;
}

void Shell::PressKey(uint32_t key) {
  if (key == ui::VK_TSOFT1 || key == ui::VK_RETURN) processes_.Start(kLauncherPath, u"");
}

}  // namespace phone
