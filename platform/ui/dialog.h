// Dialogs made from templates of the program's resources.
//
// A dialog is a top-level window of class "Dialog" whose procedure is a
// Dialog object (usually a subclass on the caller's stack). Its controls are
// child windows of the classes the template names, given the system font.
//
// Keys aimed at a dialog or its controls go through IsDialogMessage: the
// focused control keeps a key it asks for in its WM_GETDLGCODE answer;
// otherwise the dialog is asked, and takes the key as WM_KEYDOWN / WM_KEYUP
// when it answers DLGC_WANTALLKEYS; otherwise the dialog's navigation
// applies: Up and Down move the focus between the tab-stop controls, Enter
// issues IDOK and Back issues IDCANCEL. A dialog that leaves Back or IDCANCEL
// (or WM_CLOSE) to the default handling ends with IDCANCEL (2).
#pragma once

#include <string_view>

#include "platform/ui/resources.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kDialogClass = u"Dialog";

class Dialog : public WindowProcedure {
 public:
  Dialog();
  ~Dialog() override;  // destroys the dialog's window if it is still there
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the template modally with `owner` (see RunModal in message_loop.h)
  // and returns the code given to End. A dialog that cannot be made — no
  // such template, a control of an unknown class, WM_CREATE refused — ends
  // with IDCANCEL at once.
  int RunModal(int templateId, Window owner);
  int RunModal(const DialogTemplate& dialogTemplate, Window owner);
  // Makes the dialog and its controls and sends WM_INITDIALOG, without a
  // modal run; it is shown only when its template style has WS_VISIBLE.
  // Null when it cannot be made.
  Window Create(int templateId, Window owner);
  Window Create(const DialogTemplate& dialogTemplate, Window owner);
  // Ends the modal run with `code` (from any thread).
  bool End(int code);

  Window window() const { return window_; }
  Window Item(int controlId) const { return window_.Child(controlId); }

  bool OnMessage(const Message& message, LResult& result) override;
  // The dialog's default handling (see above), then the window's.
  LResult DefaultHandling(const Message& message) override;

 private:
  class Host;
  std::unique_ptr<Host> host_;
  Window window_;
};

// A modal run of a template with no behaviour of its own.
int DialogBox(int templateId, Window owner);

// The tab-stop control after (or before) `from` among the dialog's visible,
// enabled controls, wrapping around; null when there is none.
Window NextTabStop(Window dialog, Window from, bool forward = true);

}  // namespace ui
