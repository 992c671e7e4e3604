/*
 * Draws the home screen when no program is in front and opens the Start menu from it. The last
 * picture is kept and handed out again until a check finds new settings or a new minute.
 */
#include "phone/shell.h"

#include "common/start_menu_order.h"
#include "phone/start/start_menu_dialog.h"
#include "platform/os/clock.h"
#include "platform/ui/keys.h"

namespace phone {

namespace {

constexpr char16_t kStartMenuPath[] = u"\\Windows\\start.exe";
constexpr char16_t kLauncherPath[] = u"\\Program Files\\Stylekit\\launcher.exe";
// The home screen looks for a new background or minute this often.
constexpr int64_t kHomeCheckMs = 1000;

}  // namespace

Shell::Shell(PhoneProcesses& processes)
    : processes_(processes),
      startMenuCommandLine_(OrderCommandLine(common::ReadStartMenuOrder())) {}

const gfx::Bitmap& Shell::HomeScreen(int64_t now, bool comingHome, bool& changed) {
  changed = false;
  // Settings are read at most once a second, unless the screen comes back to the front, has no
  // picture yet, or ClockMoved has reset the minute.
  if (comingHome || now - lastHomeCheck_ >= kHomeCheckMs || homeMinute_ < 0 || home_.IsEmpty()) {
    lastHomeCheck_ = now;
    const os::SystemTime time = os::LocalTime();
    const HomeSettings settings = CurrentHomeSettings();
    // 13:05 gives 785. The value is never negative, so the -1 left by ClockMoved always forces a
    // redraw.
    const int minute = time.hour * 60 + time.minute;
    if (comingHome || home_.IsEmpty() || !(settings == homeSettings_) || minute != homeMinute_) {
      homeSettings_ = settings;
      homeMinute_ = minute;
      home_ = screen_.Render(settings, time, comingHome);
      changed = true;
    }
  }
  return home_;
}

int64_t Shell::NextCheckMs() const {
  return lastHomeCheck_ + kHomeCheckMs;
}

void Shell::PressKey(uint32_t key) {
  // Other keys do nothing on the home screen.
  if (key != ui::VK_TSOFT1 && key != ui::VK_RETURN) return;
  // A phone without its Start menu still reaches the suite's launcher.
  if (!processes_.Start(kStartMenuPath, startMenuCommandLine_))
    processes_.Start(kLauncherPath, u"");
}

}  // namespace phone
