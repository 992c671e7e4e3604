// The behaviour every dialog of the suite shares: it fills the work area,
// has a menu bar from its menu-bar template, takes every key itself, and
// ends with 2 on Back or command 2. A dialog whose menu bar cannot be made
// ends with 2 at once.
//
// A dialog of the suite derives from FullScreenDialog and handles its own
// messages in OnDialogMessage; what it leaves goes to the shared behaviour
// here, then to the window system's. Up and Down not taken by the dialog or
// its focused control move the focus between the tab-stop controls.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace common {

class FullScreenDialog : public ui::Dialog {
 public:
  explicit FullScreenDialog(int menuBarTemplate);

  // Runs the dialog modally from template `templateId` with the window that
  // is active now as owner; the code given to End.
  int Run(int templateId);

  int menuBarTemplate() const { return menuBarTemplate_; }
  ui::Window menuBar() const { return menuBar_; }
  // A caption that replaces the template's once the dialog's own
  // initialisation is done (empty keeps the template's).
  void SetCaption(std::u16string caption) { caption_ = std::move(caption); }
  // A title a second start of the program finds the dialog by
  // (ui::SetInstanceTitle), whatever its caption; empty gives none.
  void SetInstanceTitle(std::u16string title) { instanceTitle_ = std::move(title); }

  bool OnMessage(const ui::Message& message, ui::LResult& result) final;
  ui::LResult DefaultHandling(const ui::Message& message) override;

 protected:
  // The dialog's own handling; true when it handled the message, with its
  // result in `result`. WM_INITDIALOG comes here once the dialog fills the
  // work area and has its menu bar.
  virtual bool OnDialogMessage(const ui::Message& message, ui::LResult& result);
  // The control that gets the keyboard focus whenever the dialog comes to
  // the front; null leaves the focus where the window system puts it.
  virtual ui::Window MainControl() const { return {}; }

 private:
  int menuBarTemplate_;
  ui::Window menuBar_;
  std::u16string caption_;
  std::u16string instanceTitle_;
};

// Sizes a dialog to the work area, as the phone's full-screen dialog
// initialisation does. False for a window that is not there.
bool InitFullScreen(ui::Window dialog);

}  // namespace common
