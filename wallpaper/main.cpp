// The wallpaper program. Started with no command line it shows the browser
// (one instance per phone); with exactly "-T" — the slideshow's timed runs —
// it changes the background once without any window, even while the browser
// runs; any other command line ends it at once.
#include <memory>

#include "common/application.h"
#include "platform/os/process.h"
#include "platform/ui/message_box.h"
#include "platform/ui/phone_presence.h"
#include "platform/ui/resources.h"
#include "wallpaper/resources.h"
#include "wallpaper/slideshow_scheduler.h"
#include "wallpaper/slideshow_step.h"
#include "wallpaper/wallpaper_dialog.h"

int main() {
  const std::u16string commandLine = os::CommandLine();
  if (!commandLine.empty() && commandLine != wallpaper::kSlideshowStepArguments) return 0;
  // The slideshow's step shows no window; the browser needs a phone.
  if (commandLine.empty() && !ui::ScreenAvailable(u"wallpaper.exe")) return 1;
  wallpaper::AddWallpaperResources();

  common::ApplicationInfo info;
  info.instanceName = u"U3R5bGVraXRXYWxscGFwZXI=";
  info.instanceTitle = u"Slideshow";
  info.mainDialogTemplate = wallpaper::kMainDialog;
  info.mainMenuBarTemplate = wallpaper::kMainMenuBar;
  info.mainCaptionString = wallpaper::kCaptionString;
  info.makeMainDialog = [](int menuBar) {
    return std::make_unique<wallpaper::WallpaperDialog>(menuBar);
  };
  info.runCommandLine = [](std::u16string_view) {
    return wallpaper::RunSlideshowStep(
        [](std::u16string_view text, std::u16string_view caption, uint32_t style) {
          ui::MessageBox(ui::Window(), text, caption, style);
        });
  };
  return common::StartApplication(info, commandLine);
}
