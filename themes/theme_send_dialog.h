// The infrared sender as the themes program shows it: its texts stay hidden
// while the sender scans, and appear — the caption line in bold — once the
// exchange with the other phone begins.
#pragma once

#include <string_view>

#include "common/infrared_send_dialog.h"
#include "platform/gfx/font.h"

namespace themes {

class ThemeSendDialog : public common::InfraredSendDialog {
 public:
  explicit ThemeSendDialog(std::u16string_view packagePath);

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  void OnExchangeBegun() override;

 private:
  gfx::Font captionFont_;
};

}  // namespace themes
