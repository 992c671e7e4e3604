#include "themes/theme_send_dialog.h"

#include "platform/ui/messages.h"

namespace themes {

namespace {

constexpr int kTexts[] = {common::kInfraredCaptionLine, common::kInfraredFileLabel,
                          common::kInfraredPath,        common::kInfraredSizeLabel,
                          common::kInfraredSize,        common::kInfraredStatus};

}  // namespace

ThemeSendDialog::ThemeSendDialog(std::u16string_view packagePath)
    : InfraredSendDialog(packagePath, common::kThemesInfraredStyle),
      captionFont_(16, gfx::kFontWeightBold) {}

bool ThemeSendDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  const bool handled = InfraredSendDialog::OnDialogMessage(m, result);
  if (m.id == ui::WM_INITDIALOG) {
    Item(common::kInfraredCaptionLine)
        .Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&captionFont_), 1);
  }
  return handled;
}

void ThemeSendDialog::OnExchangeBegun() {
  for (int id : kTexts) Item(id).Show(ui::SW_SHOW);
}

}  // namespace themes
