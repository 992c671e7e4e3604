/*
 * Describes the program to the shared application start and hands control to it. The resources are
 * registered first, because the description refers to them by number.
 */
#include "startmenu/startmenu_program.h"

#include <memory>

#include "common/application.h"
#include "startmenu/chooser_dialog.h"
#include "startmenu/resources.h"

namespace startmenu {

int RunStartmenu(std::u16string_view commandLine) {
  AddStartmenuResources();
  common::ApplicationInfo info;
  info.instanceName = std::u16string(kInstanceName);
  info.instanceTitle = std::u16string(kInstanceTitle);
  info.mainDialogTemplate = kChooserDialog;
  info.mainMenuBarTemplate = kChooserMenuBar;
  info.mainCaptionString = kCaptionString;
  // A factory, so the dialog is built when the application start asks for it.
  info.makeMainDialog = [](int menuBar) { return std::make_unique<ChooserDialog>(menuBar); };
  // The command line means nothing to this program.
  (void)commandLine;
  return common::StartApplication(info, u"");
}

}  // namespace startmenu
