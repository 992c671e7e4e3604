// The infrared sender as the themes program shows it: its six texts are
// transparent labels, drawn straight over the dialog's background, hidden
// while the sender scans and shown — the caption line in bold — once the
// exchange with the other phone begins.
#pragma once

#include <array>
#include <string_view>

#include "common/infrared_send_dialog.h"
#include "themes/transparent_label.h"

namespace themes {

class ThemeSendDialog : public common::InfraredSendDialog {
 public:
  explicit ThemeSendDialog(std::u16string_view packagePath);

  // The label on control `id`, or null.
  const TransparentLabel* Label(int id) const;

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  void OnExchangeBegun() override;

 private:
  static constexpr std::array<int, 6> kTexts = {
      common::kInfraredCaptionLine, common::kInfraredFileLabel, common::kInfraredPath,
      common::kInfraredSizeLabel,   common::kInfraredSize,      common::kInfraredStatus};
  std::array<TransparentLabel, 6> labels_;
};

}  // namespace themes
