/*
 * Shows a modal notice on a second thread while the program's thread works. Open copies the
 * settings into a Run shared by both threads, starts the thread and waits on the Run's event until
 * the window is up or could not be made. The window publishes its id in the Run and clears it when
 * destroyed; Close and window() find the dialog through that id. SetAnimation must come before
 * Open, because a running dialog keeps its own copy.
 */
#include "common/wait_dialog.h"

#include <atomic>

#include "common/full_screen_dialog.h"
#include "platform/gfx/canvas.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace common {

namespace {

constexpr uintptr_t kAnimationTimer = 1;
// Posted to itself once made: handled after the modal run has shown it.
constexpr uint32_t kShownNotice = ui::WM_USER + 0x3E0;
constexpr uint32_t kOpenPauseMs = 500;
constexpr uint32_t kCloseDelayMs = 10;
constexpr uint32_t kThreadGraceMs = 2000;
constexpr uint32_t kLastGraceMs = 1000;

}  // namespace

// What one showing of the dialog needs: the dialog's thread has its own copy
// (texts are set before the thread starts and never changed after), and the
// window it made, for Close on the program's thread.
struct WaitDialog::Run {
  std::u16string message;
  std::u16string caption;
  int mode = 0;
  bool animated = false;
  std::u16string animationText;
  uint32_t interval = 0;
  int steps = 0;
  int stepWidth = 0;
  // Written by the dialog's thread and read by the program's, hence atomic; 0 means no window.
  std::atomic<uint32_t> window{0};
  os::Event shown;
};

namespace {

class WaitWindow : public FullScreenDialog {
 public:
  explicit WaitWindow(WaitDialog::Run& run)
      : FullScreenDialog(run.mode == kWaitModeRightCancel ? kWaitMenuBarMode16 : kWaitMenuBar),
        run_(run) {}

 protected:
  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_INITDIALOG:
        m.window.SetText(run_.caption);
        if (run_.animated) {
          step_ = 0;
          m.window.SetTimer(kAnimationTimer, run_.interval);
        }
        // Stored before the notice is posted, so that Open finds the id when the event wakes it.
        run_.window = m.window.id();
        m.window.Post(kShownNotice);
        result = 0;
        return true;
      case kShownNotice:
        m.window.Update();
        run_.shown.Set();
        return true;
      case ui::WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      case ui::WM_TIMER:
        if (m.wParam != kAnimationTimer || !run_.animated) return false;
        // Runs from 1 to steps and round again: with 25 steps, 24 gives 25 and 25 gives 1; 0 is
        // seen only before the first tick.
        step_ = step_ % run_.steps + 1;
        m.window.Invalidate(kWaitAnimationRect, true);
        m.window.Update();
        result = 0;
        return true;
      case ui::WM_COMMAND:
        if (ui::CommandId(m.wParam) != ui::IDCANCEL) return false;
        Cancel(m.window);
        result = 0;
        return true;
      case ui::WM_KEYDOWN:
        // Backing out is cancelling too: the owner must learn of it.
        if (m.wParam != ui::VK_TBACK) return false;
        Cancel(m.window);
        result = 0;
        return true;
      case UM_WAIT_END:
        // Close sends this message rather than posting it, so its caller waits through the sleep
        // too.
        if (m.lParam > 0) os::Sleep(static_cast<uint32_t>(m.lParam));
        End(ui::IDOK);
        result = 0;
        return true;
      case ui::WM_DESTROY:
        if (run_.animated) m.window.KillTimer(kAnimationTimer);
        run_.window = 0;
        return false;
      default:
        return false;
    }
  }

 private:
  void Cancel(ui::Window self) {
    // A second key press after the end must not tell the owner twice.
    if (ui::IsModalEnded(self)) return;
    self.Owner().Send(UM_WAIT_CLOSED, ui::IDCANCEL, 0);
    End(ui::IDCANCEL);
  }

  void Paint(ui::Window self) {
    ui::PaintScope paint(self);
    gfx::Canvas& canvas = paint.canvas();
    canvas.SetTextColor(ui::kWindowTextColor);
    canvas.DrawText(run_.message, kWaitMessageRect,
                    gfx::DT_LEFT | gfx::DT_TOP | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    if (!run_.animated) return;
    canvas.SetTextColor(kWaitAnimationColor);
    // The rectangle moves right with the step; the intersection cuts off what would pass the
    // band's right edge.
    canvas.DrawText(
        run_.animationText,
        kWaitAnimationRect.Offset(run_.stepWidth * step_, 0).Intersect(kWaitAnimationRect),
        gfx::DT_LEFT | gfx::DT_TOP | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
  }

  WaitDialog::Run& run_;
  int step_ = 0;
};

}  // namespace

void AddWaitDialogResources(ui::Resources& resources) {
  if (!resources.HasString(kWaitCancelString)) resources.AddString(kWaitCancelString, u"Отмена");
  ui::DialogTemplate dialog;
  if (!resources.Dialog(kWaitDialogTemplate, dialog)) {
    resources.AddDialog(kWaitDialogTemplate, {u"", ui::WS_POPUP, {0, 0, 117, 110}, {}});
  }
  ui::MenuBarTemplate bar;
  if (!resources.MenuBar(kWaitMenuBar, bar)) {
    resources.AddMenuBar(kWaitMenuBar, {0, {{ui::IDCANCEL, kWaitCancelString, false, 0}}});
  }
  if (!resources.MenuBar(kWaitMenuBarMode16, bar)) {
    // The empty first item keeps the left place, which moves Cancel to the right soft key.
    resources.AddMenuBar(kWaitMenuBarMode16,
                         {0, {{0, 0, false, 0}, {ui::IDCANCEL, kWaitCancelString, false, 0}}});
  }
}

WaitDialog::WaitDialog() = default;

WaitDialog::~WaitDialog() {
  Close(kCloseDelayMs);
  if (!thread_.valid() || thread_.Wait(kThreadGraceMs)) return;
  Close(kCloseDelayMs);
  os::Sleep(kLastGraceMs);
  if (thread_.Wait(0)) return;
  // Threads are never killed: ask this one to end its run where it stands,
  // from its own queue, and let it go. It owns everything it still uses.
  thread_.RequestCancel();
  if (run_) ui::EndModal(ui::Window(run_->window.load()), -1);
  thread_.Close();
}

void WaitDialog::SetAnimation(std::u16string_view text, uint32_t intervalMs, int steps) {
  animated_ = steps > 0;
  animationText_ = std::u16string(text);
  interval_ = intervalMs;
  steps_ = steps;
  // Whole pixels: a band 156 wide in 25 steps moves 6 each time. Without steps the division is
  // skipped.
  stepWidth_ = steps > 0 ? kWaitAnimationRect.Width() / steps : 0;
}

bool WaitDialog::Open(ui::Window, std::u16string_view message, std::u16string_view caption,
                      int mode) {
  // The old showing is finished first, since thread_ and run_ hold one showing at a time.
  Close(kCloseDelayMs);
  WaitForThread();
  auto run = std::make_shared<Run>();
  run->message = std::u16string(message);
  run->caption = std::u16string(caption);
  run->mode = mode;
  run->animated = animated_;
  run->animationText = animationText_;
  run->interval = interval_;
  run->steps = steps_;
  run->stepWidth = stepWidth_;
  // Asked on the caller's thread, before the new thread makes a window of its own.
  const ui::Window owner = ui::GetActiveWindow();
  // The thread holds its own reference to the Run, so it can outlive this object when the
  // destructor lets it go.
  thread_ = os::Thread::Start([run, owner]() -> uint32_t {
    WaitWindow dialog(*run);
    const int code = dialog.RunModal(kWaitDialogTemplate, owner);
    run->window = 0;
    // A dialog that could not be made must not leave Open waiting.
    run->shown.Set();
    return static_cast<uint32_t>(code);
  });
  if (!thread_.valid()) return false;
  run_ = run;
  run->shown.Wait();
  // A dialog cancelled and destroyed before this line counts as not shown.
  const bool shown = run->window.load() != 0;
  if (shown) os::Sleep(kOpenPauseMs);
  return shown;
}

void WaitDialog::Close(uint32_t delayMs) {
  if (!run_) return;
  const ui::Window dialog(run_->window.load());
  // Repeated calls stop here, so the owner is not told again for a dialog that has ended.
  if (!dialog.IsValid() || ui::IsModalEnded(dialog)) return;
  dialog.Owner().Send(UM_WAIT_CLOSED, ui::IDOK, 0);
  if (delayMs != 0) {
    dialog.Send(UM_WAIT_END, 0, static_cast<ui::LParam>(delayMs));
  } else {
    ui::EndModal(dialog, ui::IDOK);
  }
}

ui::Window WaitDialog::window() const {
  if (!run_) return {};
  const ui::Window dialog(run_->window.load());
  return dialog.IsValid() ? dialog : ui::Window();
}

void WaitDialog::WaitForThread() {
  if (!thread_.valid()) return;
  // A thread that outlasts the wait is asked to stop and then let go; its Run stays alive through
  // its own reference.
  if (!thread_.Wait(kThreadGraceMs)) {
    thread_.RequestCancel();
    if (run_) ui::EndModal(ui::Window(run_->window.load()), -1);
  }
  thread_.Close();
  thread_ = os::Thread();
}

}  // namespace common
