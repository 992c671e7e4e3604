// The program's first screen: "1 Установить программы" opens the program
// installer, "2 Изм.порядок программ" the Start-menu order editor.
#pragma once

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/ui/image_list.h"

namespace startmenu {

class ChooserDialog : public common::FullScreenDialog {
 public:
  explicit ChooserDialog(int menuBarTemplate);

  const common::CheckList& list() const { return list_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;

 private:
  void Initialise();

  common::CheckList list_;
  ui::ImageList images_;
};

}  // namespace startmenu
