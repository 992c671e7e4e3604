/*
 * Takes a program from its instance lock to its exit code through a series of early returns. The
 * caller's ApplicationInfo supplies the names, resource numbers and callbacks, and the lock object
 * stays in scope throughout, so it is held while the command line or the dialog runs.
 */
#include "common/application.h"

#include "platform/os/named_mutex.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/resources.h"

namespace common {

namespace {

void BringForward(const std::u16string& title) {
  const ui::Window window = ui::FindWindow(ui::kDialogClass, title);
  if (!window.IsNull()) {
    ui::SetForegroundWindow(window);
    return;
  }
  ui::Display& display = ui::CurrentDisplay();
  const ui::ForeignWindow foreign = display.FindForeignWindow(ui::kDialogClass, title);
  if (!foreign.IsNull()) display.RaiseForeignWindow(foreign);
}

}  // namespace

int StartApplication(const ApplicationInfo& info, std::u16string_view commandLine) {
  os::NamedMutex lock = os::NamedMutex::Create(info.instanceName);
  if (!lock.valid()) return info.lockFailureCode;
  const bool byCommandLine = info.runCommandLine && !commandLine.empty();
  // A second start with a command line goes on past this point, but only if the program set
  // runCommandLine; otherwise its arguments are ignored and the running dialog comes forward.
  if (lock.alreadyExisted() && !byCommandLine) {
    BringForward(info.instanceTitle);
    return 0;
  }
  if (!ui::InitCommonControlsEx({8, kSuiteControlClasses})) return info.lockFailureCode;
  if (byCommandLine) return info.runCommandLine(commandLine);
  // Calling an empty std::function would throw, so a program without a main dialog ends as if
  // cancelled.
  if (!info.makeMainDialog) return ui::IDCANCEL;
  std::unique_ptr<FullScreenDialog> dialog = info.makeMainDialog(info.mainMenuBarTemplate);
  if (!dialog) return ui::IDCANCEL;
  dialog->SetCaption(info.mainCaptionString != 0 ? ui::LoadString(info.mainCaptionString)
                                                 : info.instanceTitle);
  // Found by its instance title, the dialog shows the caption a user reads.
  dialog->SetInstanceTitle(info.instanceTitle);
  const int code = dialog->Run(info.mainDialogTemplate);
  dialog.reset();
  return code;
}

}  // namespace common
