// The please-wait dialog: a full-screen notice with a moving row of marks,
// run modally on a thread of its own while the program's thread does long
// work. The two threads talk only through window messages: the owner is
// told UM_WAIT_CLOSED with wParam 2 when the user cancels (Cancel soft key
// or Back) — it should then stop its work — and with wParam 1 when the
// program closes the dialog itself.
//
// Typical use, on the stack of the routine doing the work:
//   WaitDialog wait;
//   wait.SetAnimation(u"***", 100, 25);
//   wait.Open(owner, message, caption, 0);
//   ... work, watching for UM_WAIT_CLOSED with 2 ...
//   wait.Close(200);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/rect.h"
#include "platform/os/thread.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

namespace common {

inline constexpr uint32_t UM_WAIT_CLOSED = ui::WM_USER + 100;  // 1124
inline constexpr uint32_t UM_WAIT_END = ui::WM_USER + 101;     // 1125, lParam a delay in ms

inline constexpr int kWaitDialogTemplate = 10000;
inline constexpr int kWaitMenuBar = 10001;
inline constexpr int kWaitMenuBarMode16 = 10002;  // mode 16: Cancel on the right soft key
inline constexpr int kWaitCancelString = 10003;
inline constexpr int kWaitModeRightCancel = 16;

// In dialog client pixels.
inline constexpr gfx::Rect kWaitMessageRect{10, 20, 166, 90};
inline constexpr gfx::Rect kWaitAnimationRect{10, 100, 166, 130};
inline constexpr gfx::Color kWaitAnimationColor = gfx::Rgb(0, 0, 255);

// Adds what the dialog needs to a program's resources (template 10000, menu
// bars 10001 and 10002, string 10003 "Отмена"); what is there already stays.
void AddWaitDialogResources(ui::Resources& resources);

class WaitDialog {
 public:
  WaitDialog();
  // Closes a dialog still shown and waits (2 s, then 1 s more) for its
  // thread; a thread that still runs is asked to stop and let go of.
  ~WaitDialog();
  WaitDialog(const WaitDialog&) = delete;
  WaitDialog& operator=(const WaitDialog&) = delete;

  // The marks `text` move right one step every `intervalMs`, `steps` steps
  // across the band, then start again.
  void SetAnimation(std::u16string_view text, uint32_t intervalMs, int steps);

  // Closes a dialog still shown (as Close(10)), then shows a new one on a
  // thread of its own, owned by the window active now. Returns once the
  // dialog is on the screen and half a second more has passed, so that it
  // is seen before the work begins; false when it could not be shown.
  // `owner` is not used: the active window is the owner.
  bool Open(ui::Window owner, std::u16string_view message, std::u16string_view caption, int mode);

  // Tells the owner UM_WAIT_CLOSED (1), then ends the dialog with 1: after
  // `delayMs` (spent by the dialog, which stays on the screen meanwhile), or
  // at once for 0. Nothing happens when no dialog is shown.
  void Close(uint32_t delayMs);

  // The dialog while it is shown, else null.
  ui::Window window() const;

  int stepWidth() const { return stepWidth_; }

  // One showing of the dialog (opaque).
  struct Run;

 private:
  void WaitForThread();

  std::u16string animationText_;
  uint32_t interval_ = 0;
  int steps_ = 0;
  int stepWidth_ = 0;
  bool animated_ = false;
  std::shared_ptr<Run> run_;
  os::Thread thread_;
};

}  // namespace common
