/*
 * Ties a transparent label to each text control once the base class has handled dialog
 * initialization, and shows those controls when the base reports that the exchange has begun.
 */
#include "themes/theme_send_dialog.h"

#include "platform/ui/messages.h"

namespace themes {

// labels_ and kTexts run in parallel, so the label with its own settings must stay first to fall
// on the caption line.
ThemeSendDialog::ThemeSendDialog(std::u16string_view packagePath)
    : InfraredSendDialog(packagePath, common::kThemesInfraredStyle),
      labels_{TransparentLabel({16, true}), TransparentLabel(), TransparentLabel(),
              TransparentLabel(),           TransparentLabel(), TransparentLabel()} {}

const TransparentLabel* ThemeSendDialog::Label(int id) const {
  for (size_t i = 0; i < kTexts.size(); ++i) {
    if (kTexts[i] == id) return &labels_[i];
  }
  return nullptr;
}

bool ThemeSendDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  const bool handled = InfraredSendDialog::OnDialogMessage(m, result);
  if (m.id == ui::WM_INITDIALOG) {
    for (size_t i = 0; i < kTexts.size(); ++i) {
      labels_[i].Attach(Item(kTexts[i]));
      labels_[i].SetTransparent(true);
    }
  }
  return handled;
}

void ThemeSendDialog::OnExchangeBegun() {
  for (int id : kTexts) Item(id).Show(ui::SW_SHOW);
}

}  // namespace themes
