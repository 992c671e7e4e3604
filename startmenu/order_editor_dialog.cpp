/*
 * Shows the Start Menu folder's entries in a list, lets Left and Right move the selected one, and
 * writes the file names of the first rows to the registry. ReadEntries loads the entries into
 * parallel vectors, and an entry's number is its index in all of them. A row carries that number
 * as its parameter, so sorting and swapping reorder rows while the vectors stay as read. Save goes
 * back from row to parameter to file name.
 */
#include "startmenu/order_editor_dialog.h"

#include "common/registry_key.h"
#include "common/start_menu_order.h"
#include "platform/gfx/canvas.h"
#include "platform/os/find_file.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell_file_info.h"
#include "startmenu/resources.h"

namespace startmenu {
namespace {

constexpr int kVisibleRows = 8;
constexpr gfx::Color kBandColour = gfx::Rgb(200, 200, 200);
constexpr gfx::Color kHelpColour = gfx::Rgb(51, 51, 255);

// Rows are compared through their parameters, which index the key vector passed in keys. The
// comparison is textual, so numbers rank rightly only while they have equally many digits:
// "8000-Zoo" comes before "9000-Art" because 8 precedes 9. A parameter outside the vector counts
// as equal to anything.
int CompareKeys(ui::LParam first, ui::LParam second, ui::LParam keys) {
  const auto& sortKeys = *reinterpret_cast<const std::vector<std::u16string>*>(keys);
  const auto size = static_cast<ui::LParam>(sortKeys.size());
  if (first < 0 || second < 0 || first >= size || second >= size) return 0;
  return os::CompareNoCase(sortKeys[first], sortKeys[second]);
}

}  // namespace

// The phone's Start menu places its entries by the same rule.
int OrderNumber(std::u16string_view fileName, bool isFolder,
                const std::vector<std::u16string>& savedOrder) {
  return common::StartMenuOrderNumber(fileName, isFolder, savedOrder);
}

OrderEditorDialog::OrderEditorDialog(int menuBarTemplate) : FullScreenDialog(menuBarTemplate) {}

// Goes through the row's parameter, since a row's position says nothing about its entry once the
// list is sorted. A missing row or an out-of-range parameter gives an empty name.
std::u16string OrderEditorDialog::RowFileName(int row) const {
  if (!list_.HasRow(row)) return {};
  const ui::LParam entry = list_.list().GetItemParam(row);
  if (entry < 0 || entry >= static_cast<ui::LParam>(fileNames_.size())) return {};
  return fileNames_[entry];
}

bool OrderEditorDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      result = 0;
      return true;
    case ui::WM_ACTIVATE:
      result = 0;
      return true;
    case ui::WM_PAINT:
      Paint();
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) == kCommandSaveOrder) {
        Save();
        result = 0;
        return true;
      }
      return false;
    case common::WM_LIST_KEY: {
      const int row = list_.SelectedRow();
      // The list takes every key, Back included, and reports it here.
      if (m.wParam == ui::VK_TBACK) {
        End(ui::IDCANCEL);
      } else if (m.wParam == ui::VK_LEFT && row > 0) {
        // The selection moves with the entry, so pressing again carries the same entry further:
        // from row 3, rows 3 and 2 trade entries and row 2 is selected.
        SwapRows(row, row - 1);
        list_.SelectRow(row - 1);
      } else if (m.wParam == ui::VK_RIGHT && row >= 0 && list_.HasRow(row + 1)) {
        SwapRows(row, row + 1);
        list_.SelectRow(row + 1);
      }
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

void OrderEditorDialog::Initialise() {
  const gfx::Rect client = window().ClientRect();
  list_.Create(window(), {0, kHelpBandHeight, client.right, client.bottom}, false);
  images_ = ui::ImageList(ui::kShellSmallIconSize, ui::kShellSmallIconSize);
  ReadEntries();
  FillList();
  list_.FitTextColumn(kVisibleRows);
  list_.window().SetFocus();
  // Comes after FillList has sorted, so the top entry in menu order is selected, not the first one
  // listed.
  list_.SelectRow(0);
}

void OrderEditorDialog::ReadEntries() {
  fileNames_.clear();
  displayNames_.clear();
  sortKeys_.clear();
  icons_.clear();
  savedOrder_.clear();
  {
    // Read before the listing starts, because OrderNumber looks each name up in it.
    common::RegistryKey key(os::kHkeyCurrentUser, kStartMenuKey);
    key.GetStringList(kOrderValue, savedOrder_);
  }
  const std::u16string folder = os::SpecialFolderPath(os::kFolderStartMenu);
  os::FindFile search(folder + u"\\*.*", os::FindDetail::kAttributes);
  for (os::FindData item; search.Next(item);) {
    const bool isFolder = (item.attributes & os::kAttrDirectory) != 0;
    const int order = OrderNumber(item.name, isFolder, savedOrder_);
    ui::ShellFileInfo info;
    ui::GetShellFileInfo(folder + u"\\" + item.name, info);
    fileNames_.push_back(item.name);
    // Built before the move below takes the display name away. A file numbered 8000 and shown as
    // Calc gets the key "8000-Calc".
    sortKeys_.push_back(os::Format(u"%d-%s", order, info.displayName));
    displayNames_.push_back(std::move(info.displayName));
    icons_.push_back(std::move(info.smallIcon));
  }
}

void OrderEditorDialog::FillList() {
  images_.RemoveAll();
  list_.list().DeleteAllItems();
  for (size_t entry = 0; entry < fileNames_.size(); ++entry) {
    // Image index = entry number, so an icon that cannot be added leaves a
    // blank one in its place.
    if (icons_[entry].IsEmpty() || images_.Add(icons_[entry], ui::kShellIconTransparent) < 0) {
      images_.Add(
          gfx::Bitmap(ui::kShellSmallIconSize, ui::kShellSmallIconSize, ui::kShellIconTransparent),
          ui::kShellIconTransparent);
    }
    const int row = list_.AddRow();
    if (row < 0) break;
    list_.SetLastRowImage(0, static_cast<int>(entry));
    list_.SetLastRowText(1, displayNames_[entry]);
    list_.SetLastRowText(2, sortKeys_[entry]);
    list_.SetRowParam(row, static_cast<ui::LParam>(entry));
  }
  list_.list().SetImageList(&images_, ui::LVSIL_SMALL);
  list_.SetBackgroundBitmap(kBackgroundBitmap, true);
  // Needs the row parameters set above, as the comparison sees those and not the rows.
  list_.list().SortItems(CompareKeys, reinterpret_cast<ui::LParam>(&sortKeys_));
}

// Exchanges the entries of two rows by rewriting parameter, name and image, which are all found by
// entry number. Both parameters are checked before the first write, so a bad row leaves the list
// as it was. If row 2 holds entry 5 and row 3 entry 0, row 2 ends with parameter 0, name 0 and
// image 0.
void OrderEditorDialog::SwapRows(int first, int second) {
  const ui::ListView view = list_.list();
  const ui::LParam a = view.GetItemParam(first), b = view.GetItemParam(second);
  const auto valid = [this](ui::LParam entry) {
    return entry >= 0 && entry < static_cast<ui::LParam>(fileNames_.size());
  };
  if (!valid(a) || !valid(b)) return;
  list_.SetRowParam(first, b);
  list_.SetRowParam(second, a);
  view.SetItemText(first, list_.CellColumn(1), displayNames_[b]);
  view.SetItemText(second, list_.CellColumn(1), displayNames_[a]);
  list_.SetRowImage(first, 0, static_cast<int>(b));
  list_.SetRowImage(second, 0, static_cast<int>(a));
}

void OrderEditorDialog::Paint() {
  ui::PaintScope paint(window());
  gfx::Canvas& canvas = paint.canvas();
  const gfx::Rect band{0, 0, 176, kHelpBandHeight};
  canvas.FillRect(band, kBandColour);
  const gfx::Color previousColour = canvas.SetTextColor(kHelpColour);
  const gfx::BackgroundMode previousMode =
      canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  canvas.DrawText(ui::LoadString(kArrowHelpString), band, gfx::DT_CENTER | gfx::DT_NOPREFIX);
  canvas.SetBackgroundMode(previousMode);
  canvas.SetTextColor(previousColour);
}

void OrderEditorDialog::Save() {
  std::vector<std::u16string> order;
  // A list of five rows saves five names; one of twenty stops after kSavedEntries, that is rows 0
  // to 6.
  for (int row = 0; row < list_.RowCount() && row < kSavedEntries; ++row) {
    order.push_back(RowFileName(row));
  }
  {
    common::RegistryKey key(os::kHkeyCurrentUser, kStartMenuKey);
    key.SetStringList(kOrderValue, order);
  }
  // Shown after the scope above has released the key, so the key is not held while the user reads.
  ui::MessageBox(window(), ui::LoadString(kRebootString), u"Reboot", ui::MB_ICONINFORMATION);
  End(1);
}

}  // namespace startmenu
