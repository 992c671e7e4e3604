// Display back ends: where the composed screen goes and where keys and the
// windows of other processes come from. The in-process headless display is
// the default; the emulator's server back end plugs in through the same
// interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/ui/messages.h"

namespace ui {

// A top-level window of another process, as the back end names it.
struct ForeignWindow {
  uint64_t id = 0;
  bool IsNull() const { return id == 0; }
};

class Display {
 public:
  virtual ~Display() = default;
  // A new picture of the whole screen (176 x 220); it differs from the one
  // presented before only inside the `changed` rectangles.
  virtual void Present(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& changed) = 0;
  // A display that keeps the screen in memory of its own gives it here: the
  // screen is then composed there in place (the whole of it the first time)
  // and shown with PresentInPlace instead of Present. Null: it keeps none.
  virtual gfx::Bitmap* ScreenInPlace() { return nullptr; }
  // The screen in ScreenInPlace() is new, inside `changed` only.
  virtual void PresentInPlace(const std::vector<gfx::Rect>& changed) { (void)changed; }
  // Windows of other processes; the headless display knows none.
  virtual ForeignWindow FindForeignWindow(std::optional<std::u16string_view> className,
                                          std::optional<std::u16string_view> title) = 0;
  virtual bool RaiseForeignWindow(ForeignWindow window) = 0;
  virtual bool CloseForeignWindow(ForeignWindow window) = 0;
  virtual bool PostToForeignWindow(ForeignWindow window, uint32_t message, WParam wParam,
                                   LParam lParam) = 0;
  // Keys come the other way: a back end calls ui::DeliverKey (window.h).
};

// Keeps the last presented screen for tests and screenshots.
class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay();
  ~HeadlessDisplay() override;
  void Present(const gfx::Bitmap& screen, const std::vector<gfx::Rect>& changed) override;
  ForeignWindow FindForeignWindow(std::optional<std::u16string_view>,
                                  std::optional<std::u16string_view>) override {
    return {};
  }
  bool RaiseForeignWindow(ForeignWindow) override { return false; }
  bool CloseForeignWindow(ForeignWindow) override { return false; }
  bool PostToForeignWindow(ForeignWindow, uint32_t, WParam, LParam) override { return false; }

  // A copy of the last presented screen (empty before the first).
  gfx::Bitmap LastScreen() const;
  uint64_t presentCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Installs the process's display (a headless one when none is given);
// returns the one it replaces.
std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display);
// The process's display; a headless one until another is installed.
Display& CurrentDisplay();

// Composes and presents the screen if it changed since it was last
// presented. The message loop calls it when a thread goes idle.
void PresentScreenIfChanged();

}  // namespace ui
