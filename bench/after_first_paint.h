// A program's dialog that is told once its first screen is out. The message
// posted from the first paint comes once the whole screen is painted: a
// thread paints only when nothing else is queued, all its windows at once.
#pragma once

#include <cstdint>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace bench {

template <class Dialog>
class AfterFirstPaint : public Dialog {
 public:
  using Dialog::Dialog;

 protected:
  // The first screen is painted; `window` is the dialog's.
  virtual void OnFirstScreen(ui::Window window) = 0;

  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == kFirstScreen) {
      OnFirstScreen(m.window);
      result = 0;
      return true;
    }
    const bool handled = Dialog::OnDialogMessage(m, result);
    if (m.id == ui::WM_PAINT && !posted_) {
      posted_ = true;
      m.window.Post(kFirstScreen);
    }
    return handled;
  }

 private:
  static constexpr uint32_t kFirstScreen = ui::WM_USER + 900;
  bool posted_ = false;
};

}  // namespace bench
