// The phone's Start menu ("\Windows\start.exe", started by the home screen's
// left soft key): every shortcut, file and folder of the Start Menu folder
// as a numbered list with the shell's icons and names, in the shell's order.
// A digit or Enter opens the entry through the shell and closes the menu; a
// folder opens as a list of its own; Back goes up, and from the top back to
// the home screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "common/start_menu_order.h"
#include "platform/ui/image_list.h"

namespace phone {

inline constexpr int kStartMenuTemplate = 100;
inline constexpr int kStartMenuBar = 101;
inline constexpr int kStartOpenString = 102;
inline constexpr int kStartBackString = 103;
inline constexpr int kStartCannotOpenString = 104;
inline constexpr int kStartCommandOpen = 1;

inline constexpr std::u16string_view kStartMenuCaption = u"Пуск";
// The home screen hands the order it read when the phone started to each
// Start menu as the command line: this prefix, then the names separated by
// "|", which no file name holds.
inline constexpr std::u16string_view kOrderArgument = u"/order:";

// The command line carrying `order`, and the order a command line carries
// (read from the registry when it carries none).
std::u16string OrderCommandLine(const std::vector<std::u16string>& order);
std::vector<std::u16string> OrderFromCommandLine(std::u16string_view commandLine);

// The dialog's template, menu bar and strings.
void AddStartMenuResources();

class StartMenuDialog : public common::FullScreenDialog {
 public:
  explicit StartMenuDialog(std::vector<std::u16string> savedOrder);

  int Run() { return FullScreenDialog::Run(kStartMenuTemplate); }

  const common::CheckList& list() const { return list_; }
  // The folder shown now and its entries in row order.
  const std::u16string& folder() const { return folders_.back(); }
  const std::vector<common::StartMenuEntry>& entries() const { return entries_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  ui::Window MainControl() const override { return list_.window(); }

 private:
  void Initialise();
  void Show(int selectedRow);
  void Open(int row);
  void GoUp();

  std::vector<std::u16string> savedOrder_;
  // The Start Menu folder first, then each folder opened from it.
  std::vector<std::u16string> folders_;
  std::vector<int> openedRows_;
  std::vector<common::StartMenuEntry> entries_;
  common::CheckList list_;
  ui::ImageList images_;
};

}  // namespace phone
