/*
 * Finds theme packages by file pattern, lists them by title and runs the platform's installer on
 * the one the user confirms. The initialization message creates the list and calls Populate, which
 * searches the places location_ names; the menu's location commands change location_ and call
 * Populate again. Enter in the list and the install command both lead to Install through
 * WM_LIST_PICK. Install blocks until the installer ends, then has Populate rebuild the rows from
 * what is on the phone.
 */
#include "themes/install_dialog.h"

#include <string>

#include "common/file_finder.h"
#include "common/storage_places.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "themes/resources.h"

namespace themes {

namespace {

// The answer to WM_GETDLGCODE: keys come to the window instead of being used up by dialog
// navigation.
constexpr uint32_t kWantAllKeys = 4;
// The depth for the card search; My Documents is searched with 0 instead.
constexpr int kAllSubfolders = -1;
constexpr gfx::Color kIconTransparent = gfx::Rgb(255, 0, 255);

}  // namespace

InstallDialog::InstallDialog() : FullScreenDialog(kInstallMenuBar) {}

int InstallDialog::Run() {
  // Set before the dialog opens, because its initialization message already searches by location_.
  location_ = kEverywhere;
  return FullScreenDialog::Run(kInstallDialog);
}

void InstallDialog::Populate() {
  list_.list().DeleteAllItems();
  common::FileFinder finder;
  const std::u16string card = common::StorageCardRoot();
  // Without a card there is nothing to search there: the bare pattern would
  // walk the whole phone.
  if ((location_ == kStorageCard || location_ == kEverywhere) && !card.empty()) {
    finder.Search(card + u"*.hme", kAllSubfolders);
  }
  // Not an else: kEverywhere takes both branches, and the finder gathers the results of both
  // searches before they are counted.
  if (location_ == kMyDocuments || location_ == kEverywhere) {
    finder.Search(common::DocumentsFolder() + u"*.hme", 0);
  }
  const int found = finder.ResultCount();
  for (int i = 0; i < found; ++i) {
    const common::FoundFile& file = finder.Result(i);
    // The title is what the user sees; the full path travels hidden in the row, so it survives
    // sorting and the end of the local finder.
    list_.AddItem(common::FileTitle(file.path), file.path, 0);
  }
  if (found == 0) {
    ui::MessageBox(window(), ui::LoadString(kNoPackageString), u"Install Themes",
                   ui::MB_ICONINFORMATION);
  }
  list_.FillWidth();
  list_.SortByText();
  // Focus is set after the message box above has closed, and row 0 is selected after sorting, so
  // it is the first row in the order shown.
  list_.window().SetFocus();
  list_.SelectRow(0);
  // Selecting a row by code leaves the platform list's selection mark where
  // it was (none after the rows were deleted), and Install reads the mark:
  // the first row has to count as chosen, as a user sees it.
  if (list_.RowCount() > 0 && list_.list().GetSelectionMark() < 0) list_.list().SetSelectionMark(0);
  MarkLocation();
}

void InstallDialog::MarkLocation() {
  ui::Menu popup = ui::MenuBar(menuBar()).SubMenu(1);
  if (popup.IsNull()) return;
  // The offsets are the Location values, so those must stay 0 to 2 in the menu's order:
  // kMyDocuments checks kFirstLocationItem + 1.
  popup.CheckRadioItem(kFirstLocationItem, kFirstLocationItem + 2,
                       kFirstLocationItem + static_cast<int>(location_));
}

void InstallDialog::Install(int pickedRow) {
  list_.window().SetFocus();
  const int mark = list_.list().GetSelectionMark();
  // A negative mark means no row is chosen, as in an empty list.
  if (mark < 0) return;
  const std::u16string name = list_.GetItemText(mark);
  if (name.empty()) return;
  const std::u16string question = os::Format(u"Do you want to install theme \"%s\"", name);
  if (ui::MessageBox(window(), question, u"Install Program", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
      ui::IDNO) {
    list_.window().SetFocus();
    return;
  }
  const std::u16string path = list_.GetItemHidden(pickedRow);
  // The installer may not change the package while it reads it.
  os::SetFileAttributes(path, os::kAttrReadOnly);
  os::Process installer;
  // Waits without a time limit, so the dialog does not go on until the installer has ended; the
  // rows are then searched afresh.
  if (os::ShellOpen({path, {}, {}, os::kShowNormal}, &installer)) installer.Wait(os::kInfinite);
  installer.Close();
  Populate();
  installed_ = true;
}

bool InstallDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG: {
      const ui::Window self = window();
      list_.Create(self, self.ClientRect(), common::kShowIcon | common::kShowText);
      list_.SetBackgroundBitmap(kListBackground, true);
      // The transparent color matches the magenta the icon is painted on. The list receives a
      // pointer to icons_, which is why the images live in a member and not in a local.
      icons_ = ui::ImageList::FromResource(kInstallIcons, kListIconWidth, kIconTransparent);
      if (!icons_.IsEmpty()) list_.list().SetImageList(&icons_, ui::LVSIL_SMALL);
      Populate();
      result = 0;
      return true;
    }
    case ui::WM_GETDLGCODE:
      result = kWantAllKeys;
      return true;
    case common::WM_LIST_PICK:
      // Only Enter installs; a digit only picks the row.
      if (m.wParam == ui::VK_RETURN) Install(static_cast<int>(m.lParam));
      result = 0;
      return true;
    case common::WM_LIST_KEY:
      if (m.wParam == ui::VK_TBACK) End(kCommandCancel);
      result = 0;
      return true;
    case ui::WM_COMMAND:
      switch (ui::CommandId(m.wParam)) {
        case kCommandInstall:
          // Sent as an Enter key rather than calling Install directly, since the row number
          // arrives with WM_LIST_PICK.
          list_.window().Send(ui::WM_KEYDOWN, ui::VK_RETURN, 0);
          break;
        case kCommandRefresh:
          Populate();
          break;
        case kCommandStorageCard:
          location_ = kStorageCard;
          Populate();
          break;
        case kCommandMyDocuments:
          location_ = kMyDocuments;
          Populate();
          break;
        case kCommandEverywhere:
          location_ = kEverywhere;
          Populate();
          break;
        default:
          return false;  // 2 ends the dialog in the shared handling
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace themes
