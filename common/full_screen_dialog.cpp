/*
 * Wraps a dialog's messages in shared behaviour. OnMessage handles initialisation around the
 * derived class's own and passes other messages straight to OnDialogMessage; DefaultHandling
 * supplies the common keys, the cancel command and focus on activation. The captions have to be
 * set before Run, as they are read once during initialisation.
 */
#include "common/full_screen_dialog.h"

#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_navigation.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/screen.h"

namespace common {

bool InitFullScreen(ui::Window dialog) {
  return dialog.IsValid() && !dialog.IsChild() && dialog.Move(ui::kWorkArea);
}

FullScreenDialog::FullScreenDialog(int menuBarTemplate) : menuBarTemplate_(menuBarTemplate) {
  // Templates name the standard controls by class; they exist before any
  // dialog is made, whoever runs it.
  ui::RegisterControlClasses();
}

int FullScreenDialog::Run(int templateId) {
  return RunModal(templateId, ui::GetActiveWindow());
}

bool FullScreenDialog::OnMessage(const ui::Message& m, ui::LResult& result) {
  if (m.id != ui::WM_INITDIALOG) return OnDialogMessage(m, result);
  if (InitFullScreen(m.window)) menuBar_ = ui::CreateMenuBar(m.window, menuBarTemplate_);
  // Also reached when the window could not be sized, because the menu bar is then never created.
  // The derived class does not see WM_INITDIALOG in this case.
  if (menuBar_.IsNull()) {
    End(ui::IDCANCEL);
    result = -1;
    return true;
  }
  // Unhandled, the first tab stop gets the focus.
  if (!OnDialogMessage(m, result)) result = 1;
  // Sized a second time because the derived class's initialisation has just run and may have moved
  // the window; the captions follow for the same reason.
  InitFullScreen(m.window);
  if (!caption_.empty()) m.window.SetText(caption_);
  if (!instanceTitle_.empty()) ui::SetInstanceTitle(m.window, instanceTitle_);
  return true;
}

bool FullScreenDialog::OnDialogMessage(const ui::Message&, ui::LResult&) {
  return false;
}

ui::LResult FullScreenDialog::DefaultHandling(const ui::Message& m) {
  switch (m.id) {
    case ui::WM_GETDLGCODE:
      // Asks for all keys, so that Back and the arrows arrive below as WM_KEYDOWN.
      return ui::DLGC_WANTALLKEYS;
    case ui::WM_KEYDOWN:
      if (m.wParam == ui::VK_TBACK) {
        End(ui::IDCANCEL);
      } else if (m.wParam == ui::VK_UP || m.wParam == ui::VK_DOWN) {
        ui::MoveDialogFocus(m.window, m.wParam == ui::VK_DOWN);
      }
      return 0;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) == ui::IDCANCEL) End(ui::IDCANCEL);
      return 0;
    case ui::WM_ACTIVATE:
      if (m.wParam != ui::WA_INACTIVE) {
        // Without a valid main control, activation falls through to the base class, which places
        // the focus.
        if (const ui::Window main = MainControl(); main.IsValid()) {
          main.SetFocus();
          return 0;
        }
      }
      return Dialog::DefaultHandling(m);
    default:
      return Dialog::DefaultHandling(m);
  }
}

}  // namespace common
