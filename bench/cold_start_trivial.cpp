// The trivial phone program cold_start measures the suite's programs
// against: linked with the phone platform only, it shows one plain window.
#include "platform/gfx/canvas.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

class Plain : public ui::WindowProcedure {
 public:
  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::WM_PAINT) {
      ui::PaintScope paint(m.window);
      paint.canvas().FillRect(m.window.ClientRect(), gfx::kWhite);
      result = 0;
      return true;
    }
    if (m.id == ui::WM_DESTROY) {
      ui::PostQuitMessage(0);
      result = 0;
      return true;
    }
    return false;
  }
};

}  // namespace

int main() {
  ui::RegisterClass(u"Trivial", [] { return std::make_unique<Plain>(); });
  ui::CreateParams params;
  params.className = u"Trivial";
  params.text = u"Trivial";
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  if (ui::CreateWindow(params).IsNull()) return 1;
  return ui::RunMessageLoop();
}
