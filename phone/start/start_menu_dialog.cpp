/*
 * Runs the Start menu as a list that walks down into folders and back up. Messages from the soft
 * keys and the list lead to Open and GoUp, which move along a stack of folder paths and let Show
 * rebuild the list for the folder on top. A second stack holds the row each subfolder was opened
 * from, so it stays one shorter than the folder stack. The two order functions are a pair: what
 * one writes to a command line, the other reads back.
 */
#include "phone/start/start_menu_dialog.h"

#include "platform/os/shell.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell_file_info.h"

namespace phone {

namespace {

// A CheckList's columns: number, check, icon, text, hidden.
constexpr int kColumnCount = 5;
constexpr char16_t kSeparator = u'|';

}  // namespace

std::u16string OrderCommandLine(const std::vector<std::u16string>& order) {
  std::u16string line(kOrderArgument);
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i].find(kSeparator) != std::u16string::npos) continue;
    // Tested on the line's length, not on i, so a skipped first name leaves no leading separator.
    if (line.size() > kOrderArgument.size()) line += kSeparator;
    line += order[i];
  }
  return line;
}

// The prefix alone gives an empty order and does not fall back to the saved one. "/order:A|B"
// gives A and B.
std::vector<std::u16string> OrderFromCommandLine(std::u16string_view commandLine) {
  if (!commandLine.starts_with(kOrderArgument)) return common::ReadStartMenuOrder();
  std::vector<std::u16string> order;
  std::u16string_view rest = commandLine.substr(kOrderArgument.size());
  while (!rest.empty()) {
    // For the last name find returns npos; the clamp makes it end at the end of the text, and the
    // one below keeps remove_prefix in range.
    const size_t end = std::min(rest.find(kSeparator), rest.size());
    if (end > 0) order.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return order;
}

void AddStartMenuResources() {
  ui::Resources& resources = ui::Resources::Program();
  resources.AddString(kStartOpenString, u"Открыть");
  resources.AddString(kStartBackString, u"Назад");
  resources.AddString(kStartCannotOpenString,
                      u"Не удаётся открыть \"%s\": его программа не найдена.");
  resources.AddMenuBar(kStartMenuBar, {0,
                                       {{kStartCommandOpen, kStartOpenString, false, 0},
                                        {ui::IDCANCEL, kStartBackString, false, 0}}});
  resources.AddDialog(
      kStartMenuTemplate,
      ui::DialogTemplate{std::u16string(kStartMenuCaption), 0, {0, 0, 117, 120}, {}});
}

StartMenuDialog::StartMenuDialog(std::vector<std::u16string> savedOrder)
    : FullScreenDialog(kStartMenuBar), savedOrder_(std::move(savedOrder)) {}

bool StartMenuDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) == kStartCommandOpen) {
        Open(list_.SelectedRow());
      } else if (ui::CommandId(m.wParam) == ui::IDCANCEL) {
        // Back in a subfolder must go up one level, so the cancel command does not end the dialog
        // directly.
        GoUp();
      } else {
        return false;
      }
      result = 0;
      return true;
    case common::WM_LIST_PICK:
      Open(static_cast<int>(m.lParam));
      result = 0;
      return true;
    case common::WM_LIST_KEY:
      // The list takes every key, Back included, and reports it here.
      if (m.wParam == ui::VK_TBACK) GoUp();
      result = 0;
      return true;
    default:
      return false;
  }
}

void StartMenuDialog::Initialise() {
  // Show reads folders_.back() and fills list_, so the folder stack and the list must both exist
  // before it runs.
  folders_ = {os::SpecialFolderPath(os::kFolderStartMenu)};
  list_.Create(window(), window().ClientRect(),
               common::kShowIcon | common::kShowNumber | common::kShowText);
  Show(0);
}

void StartMenuDialog::Show(int selectedRow) {
  // The shell's saved order places the Start menu's own entries; a folder
  // opened from it lists its files, then its folders, by name.
  static const std::vector<std::u16string> kNoOrder;
  entries_ =
      common::ListStartMenuFolder(folders_.back(), folders_.size() == 1 ? savedOrder_ : kNoOrder);
  ui::ListView view = list_.list();
  // The view is given a pointer to images_, so it is detached while that list is replaced and
  // attached again once the icons are in.
  view.SetImageList(nullptr, ui::LVSIL_SMALL);
  view.DeleteAllItems();
  images_ = ui::ImageList(ui::kShellSmallIconSize, ui::kShellSmallIconSize);
  for (const common::StartMenuEntry& entry : entries_) {
    // Image index = row, so an icon that cannot be added leaves a blank one.
    if (entry.icon.IsEmpty() || images_.Add(entry.icon, ui::kShellIconTransparent) < 0) {
      images_.Add(
          gfx::Bitmap(ui::kShellSmallIconSize, ui::kShellSmallIconSize, ui::kShellIconTransparent),
          ui::kShellIconTransparent);
    }
    list_.AddItem(entry.displayName, entry.fileName, images_.Count() - 1);
  }
  view.SetImageList(&images_, ui::LVSIL_SMALL);
  // The texts take the spare width, not the number column.
  const int text = list_.CellColumn(1);
  int others = 0;
  for (int column = 0; column < kColumnCount; ++column) {
    if (column != text) others += view.GetColumnWidth(column);
  }
  const int spare = list_.window().ClientRect().Width() - others;
  // The text column only grows. In a list 170 wide whose other columns take 38, spare is 132: a
  // text column of 100 becomes 132, one of 150 keeps its width.
  if (spare > view.GetColumnWidth(text)) view.SetColumnWidth(text, spare);
  list_.window().SetFocus();
  list_.SelectRow(selectedRow);
  const std::u16string_view folder = folders_.back();
  // Below the top the title is the last part of the path: "\Windows\Start Menu\Games" shows
  // "Games". Without a backslash, npos + 1 wraps to 0 and the whole path is shown.
  window().SetText(folders_.size() == 1 ? std::u16string(kStartMenuCaption)
                                        : std::u16string(folder.substr(folder.rfind(u'\\') + 1)));
  list_.window().Invalidate();
}

void StartMenuDialog::Open(int row) {
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
  const common::StartMenuEntry& entry = entries_[row];
  if (entry.isFolder) {
    // Both stacks grow together so that GoUp can pop them together. Show replaces entries_, so
    // `entry` must not be used after it.
    folders_.push_back(entry.path);
    openedRows_.push_back(row);
    Show(0);
    return;
  }
  if (os::ShellOpen(entry.path)) {
    End(ui::IDOK);
    return;
  }
  ui::MessageBox(window(), os::Format(ui::LoadString(kStartCannotOpenString), entry.displayName),
                 kStartMenuCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  list_.window().SetFocus();
}

void StartMenuDialog::GoUp() {
  if (folders_.size() <= 1) {
    End(ui::IDCANCEL);
    return;
  }
  folders_.pop_back();
  // The row the folder was opened from is selected again, so the user returns to where they left
  // the parent list.
  const int row = openedRows_.back();
  openedRows_.pop_back();
  Show(row);
}

}  // namespace phone
