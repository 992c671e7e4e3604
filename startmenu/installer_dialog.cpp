/*
 * Lists the cabinet files found on the storage card, in the documents folder or in both, and
 * launches the one picked. The place commands set place_ and call ListPackages, which rebuilds the
 * list from a fresh search; Install asks first, runs the package, waits for it and lists again. A
 * row carries its own data: the title in column 1, the path in column 2 and the search index as
 * its parameter.
 */
#include "startmenu/installer_dialog.h"

#include <map>

#include "common/file_finder.h"
#include "common/storage_places.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "startmenu/resources.h"

namespace startmenu {
namespace {

constexpr int kVisibleRows = 10;
constexpr int kPackageImage = 1;
constexpr gfx::Color kStripTransparent = gfx::Rgb(255, 0, 255);
// Positions of the location items in the pop-up.
constexpr int kFirstPlaceItem = 2;
constexpr int kLastPlaceItem = 4;

using TextsByParam = std::map<ui::LParam, std::u16string>;

// Gets the parameters of two rows, not their positions, and the address of the title map as the
// third value. A parameter without a title compares as equal. The map has to live only until
// SortItems returns.
int CompareTexts(ui::LParam first, ui::LParam second, ui::LParam texts) {
  const auto& byParam = *reinterpret_cast<const TextsByParam*>(texts);
  const auto a = byParam.find(first), b = byParam.find(second);
  if (a == byParam.end() || b == byParam.end()) return 0;
  return os::CompareNoCase(a->second, b->second);
}

// Everything before the last ".".
std::u16string WithoutExtension(const std::u16string& name) {
  // Only the last dot counts: "Tool.1.2.cab" gives "Tool.1.2", and ".cab" gives an empty title.
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace

InstallerDialog::InstallerDialog(int menuBarTemplate) : FullScreenDialog(menuBarTemplate) {}

bool InstallerDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      list_.Create(window(), window().ClientRect(), false);
      images_ = ui::ImageList::FromResource(kImageStrip, 16, kStripTransparent);
      list_.list().SetImageList(&images_, ui::LVSIL_SMALL);
      ListPackages();
      result = 0;
      return true;
    case ui::WM_ACTIVATE:
      result = 0;
      return true;
    case ui::WM_COMMAND:
      switch (ui::CommandId(m.wParam)) {
        case kCommandInstall:
          // Sent as if Return were pressed in the list, so the menu command and the key both reach
          // Install through WM_LIST_PICK.
          list_.window().Send(ui::WM_KEYDOWN, ui::VK_RETURN, 0);
          break;
        case kCommandRefresh:
          ListPackages();
          break;
        case kCommandCard:
          place_ = PackagePlace::kStorageCard;
          ListPackages();
          break;
        case kCommandDocuments:
          place_ = PackagePlace::kMyDocuments;
          ListPackages();
          break;
        case kCommandAll:
          place_ = PackagePlace::kAll;
          ListPackages();
          break;
        default:
          return false;
      }
      result = 0;
      return true;
    case common::WM_LIST_PICK:
      if (m.wParam == ui::VK_RETURN) Install();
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

void InstallerDialog::ListPackages() {
  list_.list().DeleteAllItems();
  common::FileFinder finder;
  // The two tests exclude a place rather than select one, so kAll passes both and the finder
  // gathers the results of both searches.
  if (place_ != PackagePlace::kMyDocuments) {
    const std::u16string card = common::StorageCardRoot();
    if (!card.empty()) finder.Search(card + u"*.cab", -1);
  }
  if (place_ != PackagePlace::kStorageCard) {
    finder.Search(common::DocumentsFolder() + u"*.cab", 0);
  }
  TextsByParam titles;
  for (int i = 0; i < finder.ResultCount(); ++i) {
    const common::FoundFile& found = finder.Result(i);
    const int row = list_.AddRow();
    if (row < 0) break;
    // Sorting moves the rows but not their parameters, so this index still finds the row's title
    // in the map.
    list_.SetRowParam(row, i);
    list_.SetLastRowImage(0, kPackageImage);
    titles[i] = WithoutExtension(found.name);
    list_.SetLastRowText(1, titles[i]);
    list_.SetLastRowText(2, found.path);
  }
  if (finder.ResultCount() == 0) {
    ui::MessageBox(window(), ui::LoadString(kNoPackageString), u"Install Programs",
                   ui::MB_ICONINFORMATION);
  }
  list_.SetBackgroundBitmap(kBackgroundBitmap, true);
  list_.FitTextColumn(kVisibleRows);
  list_.list().SortItems(CompareTexts, reinterpret_cast<ui::LParam>(&titles));
  list_.window().SetFocus();
  list_.SelectRow(0);
  // Relies on the places being numbered 0 to 2 in the menu's order: a place_ of 1 marks position
  // 3.
  ui::MenuBar(menuBar()).SubMenu(1).CheckRadioItem(kFirstPlaceItem, kLastPlaceItem,
                                                   kFirstPlaceItem + static_cast<int>(place_));
}

void InstallerDialog::Install() {
  list_.window().SetFocus();
  const int row = list_.SelectedRow();
  if (row < 0) return;
  const std::u16string question =
      os::Format(ui::LoadString(kInstallQuestionString), list_.GetRowText(row, 1));
  if (ui::MessageBox(window(), question, u"Install Program", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
      ui::IDNO) {
    list_.window().SetFocus();
    return;
  }
  const std::u16string path = list_.GetRowText(row, 2);
  // Has to come before the launch: the Windows Mobile installer deletes a package it has installed
  // unless the file is read-only.
  os::SetFileAttributes(path, os::kAttrReadOnly);
  os::Process installer;
  // The wait holds back the new listing until the installer has ended; if the launch fails, the
  // listing follows at once.
  if (os::ShellOpen({path, u"", u"", os::kShowNormal}, &installer)) installer.Wait();
  installer.Close();
  ListPackages();
}

}  // namespace startmenu
