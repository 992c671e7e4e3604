/*
 * Runs the About dialog: setup fills the work area, adds the menu bar and decodes the picture,
 * which painting then draws at the top left. Back and the soft key end it with 1, while a failed
 * setup ends it with 2.
 */
#include "launcher/about_dialog.h"

#include "launcher/resources.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"

namespace launcher {

bool AboutDialog::OnMessage(const ui::Message& message, ui::LResult& result) {
  switch (message.id) {
    case ui::WM_INITDIALOG:
      if (!OnInitDialog()) {
        End(2);
        result = -1;
        return true;
      }
      result = 0;
      return true;
    case ui::WM_GETDLGCODE:
      result = ui::DLGC_WANTALLKEYS;
      return true;
    case ui::WM_KEYDOWN:
      if (message.wParam == ui::VK_TBACK) End(1);
      result = 0;
      return true;
    case ui::WM_COMMAND:
      // Other commands are reported as unhandled, so they do not close the dialog.
      if (ui::CommandId(message.wParam) != kCommandOk) return false;
      End(1);
      result = 0;
      return true;
    case ui::WM_PAINT: {
      ui::PaintScope paint(message.window);
      picture_.Draw(paint.canvas(), 0, 0, -1, -1);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

bool AboutDialog::OnInitDialog() {
  if (!window().Move(ui::kWorkArea)) return false;
  menuBar_ = ui::CreateMenuBar(window(), kAboutMenuBar);
  if (menuBar_.IsNull()) return false;
  window().SetText(ui::LoadString(kTitleString));
  // The canvas exists just to give LoadResource something to decode for; nothing is drawn on it.
  gfx::Bitmap screenLike(1, 1);
  gfx::Canvas dc(screenLike);
  std::span<const uint8_t> data = ui::Resources::Program().Data(kPictureType, kAboutPicture);
  // The result is not checked: the dialog still opens when the picture cannot be decoded.
  picture_.LoadResource(dc, {reinterpret_cast<const char*>(data.data()), data.size()});
  return true;
}

}  // namespace launcher
