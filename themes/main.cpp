// The themes program: one instance per phone, the theme browser as its main
// loop. The command line is ignored.
#include <memory>

#include "common/application.h"
#include "platform/os/process.h"
#include "platform/ui/phone_presence.h"
#include "themes/resources.h"
#include "themes/theme_browser.h"

int main() {
  if (!ui::ScreenAvailable(u"themes.exe")) return 1;
  themes::AddThemesResources();
  common::ApplicationInfo info;
  info.instanceName = u"U3R5bGVraXQtVGhlbWVzLTE=";
  info.instanceTitle = u"Theme";
  info.mainDialogTemplate = themes::kMainDialog;
  info.mainMenuBarTemplate = themes::kMainMenuBar;
  info.mainCaptionString = themes::kCaptionString;
  info.makeMainDialog = [](int menuBar) { return std::make_unique<themes::ThemeBrowser>(menuBar); };
  return common::StartApplication(info, os::CommandLine());
}
