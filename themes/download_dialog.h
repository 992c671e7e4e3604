// The download dialog: the download links listed in theme.xml beside the
// program, one row each; the chosen one opens in the phone's web browser.
#pragma once

#include <string_view>

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/ui/image_list.h"

namespace themes {

inline constexpr std::u16string_view kWebBrowser = u"\\Windows\\iexplore.exe";

class DownloadDialog : public common::FullScreenDialog {
 public:
  DownloadDialog();

  // Runs template 111 modally over the active window; always 2.
  int Run();

  const common::ThemeList& list() const { return list_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  ui::Window MainControl() const override { return list_.window(); }

 private:
  void Fill();
  void Open(int row);

  common::ThemeList list_;
  ui::ImageList icons_;
};

}  // namespace themes
