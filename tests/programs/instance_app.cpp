// A dialog program on the suite's application frame, for the screen
// server's tests: its command line is its instance title, which its main
// dialog shows as caption; its end code is its exit code (Back ends it
// with 2). A second start while one runs brings the first forward.
#include <memory>

#include "common/application.h"
#include "common/full_screen_dialog.h"
#include "platform/os/process.h"
#include "platform/ui/resources.h"

namespace {

constexpr int kMainDialog = 100;
constexpr int kMainMenuBar = 1;

void AddResources() {
  ui::Resources& resources = ui::Resources::Program();
  resources.AddString(10, u"OK");
  resources.AddString(11, u"Cancel");
  ui::DialogTemplate dialog;
  dialog.caption = u"-";
  dialog.rect = {0, 0, 100, 100};
  resources.AddDialog(kMainDialog, dialog);
  ui::MenuBarTemplate menuBar;
  menuBar.softKeys = {{1, 10}, {2, 11}};
  resources.AddMenuBar(kMainMenuBar, menuBar);
}

}  // namespace

int main() {
  AddResources();
  common::ApplicationInfo info;
  info.instanceName = u"SW5zdGFuY2VBcHBUZXN0Lg==";
  info.instanceTitle = os::CommandLine();
  info.mainDialogTemplate = kMainDialog;
  info.mainMenuBarTemplate = kMainMenuBar;
  info.makeMainDialog = [](int menuBar) {
    return std::make_unique<common::FullScreenDialog>(menuBar);
  };
  return common::StartApplication(info, u"");
}
