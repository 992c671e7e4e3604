// The start of a dialog program of the suite: one instance per phone, the
// main dialog as the program's main loop, its end code as the exit code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/full_screen_dialog.h"

namespace common {

// What differs between the programs.
struct ApplicationInfo {
  // Names the lock that tells whether the program runs already (a fixed
  // 24-character name of Base64 form, one per program).
  std::u16string instanceName;
  // The title a second start looks for, among windows of class "Dialog",
  // to bring the running program forward: the main dialog answers to it
  // (ui::SetInstanceTitle) besides its caption.
  std::u16string instanceTitle;
  int mainDialogTemplate = 0;
  int mainMenuBarTemplate = 0;
  // The main dialog's caption, a string resource; 0 shows the instance
  // title.
  int mainCaptionString = 0;
  // Makes the main dialog with the menu-bar template given.
  std::function<std::unique_ptr<FullScreenDialog>(int menuBarTemplate)> makeMainDialog;
  // When set, a non-empty command line runs this instead of the main dialog,
  // even while another instance runs; its result is the exit code.
  std::function<int(std::u16string_view commandLine)> runCommandLine;
  // The exit code when the lock cannot be made at all.
  int lockFailureCode = 1;
};

// The classes the programs ask for: list view, tree view, up-down,
// progress bar and date controls.
inline constexpr uint32_t kSuiteControlClasses = 0x133;

// Makes the lock; if another instance holds it, brings that instance's main
// dialog forward (in this process or, through the display, in another) and
// returns 0. Otherwise initialises the controls, runs the main dialog
// modally over the active window and returns its end code. 1 (or
// lockFailureCode) when the lock cannot be made. The lock lasts until the
// call returns, that is for the program's life.
int StartApplication(const ApplicationInfo& info, std::u16string_view commandLine);

}  // namespace common
