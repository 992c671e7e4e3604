/*
 * Shows a two-row list and runs the screen that belongs to the picked row. The list has the focus
 * and reports its picks and keys to the dialog as messages; OnDialogMessage turns a pick into a
 * child dialog, and Back or the accept command into the end of this one. A child dialog is built
 * anew for each pick, so it keeps nothing from an earlier visit.
 */
#include "startmenu/chooser_dialog.h"

#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "startmenu/installer_dialog.h"
#include "startmenu/order_editor_dialog.h"
#include "startmenu/resources.h"

namespace startmenu {
namespace {

constexpr gfx::Color kStripTransparent = gfx::Rgb(255, 0, 255);
// Picks are matched against these numbers, so they must follow the order of the AddItem calls in
// Initialise.
constexpr int kInstallRow = 0;
constexpr int kOrderRow = 1;
// A CheckList's columns: number, check, icon, text, hidden.

}  // namespace

ChooserDialog::ChooserDialog(int menuBarTemplate) : FullScreenDialog(menuBarTemplate) {}

bool ChooserDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      result = 0;
      return true;
    case ui::WM_ACTIVATE:
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) == kCommandAccept) {
        End(kCommandAccept);
        result = 0;
        return true;
      }
      return false;
    case common::WM_LIST_PICK:
      if (m.lParam == kInstallRow) {
        InstallerDialog installer(kInstallerMenuBar);
        installer.Run(kInstallerDialog);
      } else if (m.lParam == kOrderRow) {
        OrderEditorDialog editor(kOrderMenuBar);
        editor.Run(kOrderDialog);
      }
      // The child screen had the focus; until the list has it back, no key reaches it and Back is
      // not reported here.
      list_.window().SetFocus();
      result = 0;
      return true;
    case common::WM_LIST_KEY:
      // The list takes every key, Back included, and reports it here.
      if (m.wParam == ui::VK_TBACK) End(ui::IDCANCEL);
      result = 0;
      return true;
    default:
      return false;
  }
}

void ChooserDialog::Initialise() {
  // A point smaller than the lists' default, so that both rows show whole
  // beside their numbers.
  list_.SetFontSize(10);
  list_.Create(window(), window().ClientRect(), common::kShowNumber | common::kShowText);
  // Held in a member because the list is given its address and still needs the images after this
  // method returns.
  images_ = ui::ImageList::FromResource(kImageStrip, 16, kStripTransparent);
  list_.list().SetImageList(&images_, ui::LVSIL_SMALL);
  list_.AddItem(ui::LoadString(kInstallProgramsString), u"", 1);
  list_.AddItem(ui::LoadString(kChangeOrderString), u"", 0);
  list_.SetBackgroundBitmap(kBackgroundBitmap, true);
  list_.FillWidth();
  list_.window().SetFocus();
  list_.SelectRow(0);
}

}  // namespace startmenu
