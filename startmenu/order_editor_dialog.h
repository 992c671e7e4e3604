// The Start-menu order editor: every entry of the Start Menu folder with its
// icon and name, in the order the shell shows them (the entries named in the
// registry's "Order" first, as saved, then the other files, then the
// folders, each by name). Left moves the selected entry up, Right down;
// Accept saves the first seven as the new "Order".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/ui/image_list.h"

namespace startmenu {

inline constexpr std::u16string_view kStartMenuKey = u"\\Software\\Microsoft\\Shell\\StartMenu";
inline constexpr char16_t kOrderValue[] = u"Order";
// The shell takes the order of this many entries from the registry.
inline constexpr int kSavedEntries = 7;
// The band above the list that tells which arrow does what.
inline constexpr int kHelpBandHeight = 36;

// An entry's place in the initial order: saved entries by their position
// (1000 + p below 1000), then files (8000), then folders (9000). The saved
// names are compared exactly, letter case included.
int OrderNumber(std::u16string_view fileName, bool isFolder,
                const std::vector<std::u16string>& savedOrder);

class OrderEditorDialog : public common::FullScreenDialog {
 public:
  explicit OrderEditorDialog(int menuBarTemplate);
  const common::IconList& list() const { return list_; }
  // The file name of the entry a row shows.
  std::u16string RowFileName(int row) const;

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;

 private:
  void Initialise();
  void ReadEntries();
  void FillList();
  void SwapRows(int first, int second);
  void Paint();
  void Save();

  common::IconList list_;
  ui::ImageList images_;
  // Per entry, in the order the folder listing gave them.
  std::vector<std::u16string> fileNames_;
  std::vector<std::u16string> displayNames_;
  std::vector<std::u16string> sortKeys_;
  std::vector<gfx::Bitmap> icons_;
  std::vector<std::u16string> savedOrder_;
};

}  // namespace startmenu
