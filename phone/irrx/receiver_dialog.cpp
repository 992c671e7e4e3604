/*
 * Shows a dialog while a worker thread waits for a beam and stores it. WM_INITDIALOG fills the
 * shared State and starts Listen, which serves senders until a file arrives, a beam breaks, time
 * runs out or Stop is called, and then posts UM_RECEIVER_ENDED. That message joins the worker,
 * shows the outcome, opens a received file, and ends the dialog at once or after a timer.
 * Cancelling a running worker goes the same way: it is stopped, and its last message closes the
 * dialog.
 */
#include "phone/irrx/receiver_dialog.h"

#include <atomic>

#include "phone/installer/open_arrived.h"
#include "phone/irrx/beam_receiver.h"
#include "platform/os/clock.h"
#include "platform/os/obex.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"

namespace phone {

// Held by both the dialog and the worker, so it outlives whichever ends first. The plain fields
// have no lock: the dialog sets `dialog` and `receiver` before the thread starts, and the worker
// writes `listening`, `received` and `failure` before it sets `ended`.
struct ReceiverDialog::State {
  ui::Window dialog;
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  // Cuts the worker's waits short when the user goes back.
  std::shared_ptr<os::ObexCancel> cancel = os::ObexCancel::Create();
  bool listening = false;
  std::u16string received;  // written by the worker before it ends
  std::u16string failure;   // why a beam that began came to nothing
  std::unique_ptr<BeamReceiver> receiver;

  void Stop() {
    stop = true;
    // Null until WM_INITDIALOG, and the destructor may call this earlier.
    if (receiver) receiver->Stop();
    if (cancel) cancel->Set();
  }
};

namespace {

constexpr uintptr_t kEndTimer = 1;

// The failure line for a beam that began and came to nothing.
std::u16string BrokenBeamText(const os::ObexSessionResult& session) {
  switch (session.failure) {
    case os::ObexFailure::kNone:
      return u"Receiving failed: aborted";
    case os::ObexFailure::kTimedOut:
      return u"Receiving failed: stalled";
    case os::ObexFailure::kMalformed:
      return u"Receiving failed: bad data";
    case os::ObexFailure::kCancelled:
      return u"Cancelled";
    default:
      return u"Receiving failed: sender lost";
  }
}

uint32_t Listen(const std::shared_ptr<ReceiverDialog::State>& state) {
  const ui::Window dialog = state->dialog;
  os::ObexListener listener = os::ObexListener::Listen();
  state->listening = listener.valid() && state->cancel;
  // The deadline is looked at only between senders, so a beam that has begun is not cut off by it.
  const int64_t deadline = os::DeadlineAfter(kListenMs);
  while (state->listening && !state->stop && os::NowMs() < deadline) {
    os::ObexConnection sender = listener.Accept(100, state->cancel);
    if (!sender.valid()) continue;
    const os::ObexSessionResult session = os::ServeObexSession(sender, *state->receiver);
    // Asked before putBroken: a file already stored counts even when its session then breaks.
    if (!state->receiver->received().empty()) break;
    // A sender that only looked (discovery) or was refused before its first
    // byte leaves us listening; a beam that began and broke ends the screen.
    if (session.putBroken) {
      state->failure = BrokenBeamText(session);
      break;
    }
  }
  state->received = state->receiver->received();
  // Set after the results, as received() reads them once it sees this flag, and before the post
  // that makes the dialog read them.
  state->ended = true;
  dialog.Post(UM_RECEIVER_ENDED);
  return 0;
}

}  // namespace

void OpenReceived(const std::u16string& file) {
  OpenArrivedFile(file, kFromInfrared);
}

void AddReceiverResources() {
  auto& resources = ui::Resources::Program();
  resources.AddString(kReceiverCancelString, u"Cancel");
  resources.AddMenuBar(kReceiverMenuBar, {0, {{ui::IDCANCEL, kReceiverCancelString, false, 0}}});
  ui::DialogTemplate t{u"Infrared", 0, {0, 0, 117, 120}, {}};
  const uint32_t text = ui::SS_LEFT | ui::WS_VISIBLE;
  t.items = {
      {kReceiverStatus,
       std::u16string(ui::kStaticClass),
       u"Waiting for a beam...",
       text,
       {4, 4, 113, 24}},
      {kReceiverName, std::u16string(ui::kStaticClass), u"", text, {4, 28, 113, 48}},
      {kReceiverProgress,
       std::u16string(ui::kProgressClass),
       u"",
       ui::WS_VISIBLE,
       {4, 54, 113, 62}},
  };
  resources.AddDialog(kReceiverTemplate, t);
}

ReceiverDialog::ReceiverDialog()
    : FullScreenDialog(kReceiverMenuBar), state_(std::make_shared<State>()) {}

ReceiverDialog::~ReceiverDialog() {
  // Wait returns only when Listen does, so the stop must come first. After UM_RECEIVER_ENDED
  // worker_ is empty and there is nothing to wait for.
  state_->Stop();
  if (window().IsValid() && window().IsOnCurrentThread()) window().Destroy();
  if (worker_.valid()) worker_.Wait();
}

const std::u16string& ReceiverDialog::received() const {
  static const std::u16string kNone;
  return state_->ended ? state_->received : kNone;
}

bool ReceiverDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG: {
      ui::ProgressBar(Item(kReceiverProgress)).SetRange(0, 100);
      RemoveStalePartials();
      state_->dialog = m.window;
      state_->receiver = std::make_unique<BeamReceiver>(
          [dialog = m.window](std::u16string_view name, int64_t received, int64_t length) {
            dialog.Child(kReceiverName).SetText(name);
            dialog.Child(kReceiverStatus)
                .SetText(os::Format(u"Receiving... %.02fK", received / 1024.0));
            // Runs on the worker, so the bar is moved by a posted message: 1536 of 6144 bytes
            // posts 25. With no announced length, -1, or with 0 there is no percentage to compute.
            if (length > 0) {
              dialog.Post(UM_RECEIVER_PROGRESS, static_cast<ui::WParam>(received * 100 / length));
            }
          });
      worker_ = os::Thread::Start([state = state_] { return Listen(state); });
      result = 1;
      return true;
    }
    case ui::WM_KEYDOWN:
      if (m.wParam != ui::VK_TBACK) return false;
      m.window.Post(ui::WM_COMMAND, ui::MakeCommand(ui::IDCANCEL));
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) != ui::IDCANCEL) return false;
      if (state_->ended) {
        End(endCode_);
      } else {
        // The worker may still be inside a session; the dialog stays until UM_RECEIVER_ENDED
        // arrives and finds closing_ set.
        closing_ = true;
        state_->Stop();
      }
      result = 0;
      return true;
    case UM_RECEIVER_PROGRESS:
      ui::ProgressBar(Item(kReceiverProgress)).SetPos(static_cast<int>(m.wParam));
      result = 0;
      return true;
    case UM_RECEIVER_ENDED: {
      worker_.Wait();
      worker_ = {};
      const std::u16string& file = state_->received;
      if (!file.empty()) {
        endCode_ = 0;
        // A beam without an announced length never moved the bar, so it is filled here.
        ui::ProgressBar(Item(kReceiverProgress)).SetPos(100);
        Item(kReceiverStatus).SetText(u"Received");
        Item(kReceiverName).SetText(file);
        // A theme goes on to the package installer, a sound to the player.
        OpenReceived(file);
      } else if (!state_->failure.empty()) {
        Item(kReceiverStatus).SetText(state_->failure);
        ui::ProgressBar(Item(kReceiverProgress)).SetPos(0);
      } else {
        Item(kReceiverStatus)
            .SetText(!state_->listening ? u"Infrared is not available" : u"Nothing received");
      }
      // The user has already asked to leave, so the outcome is not kept on screen; a file that got
      // through before the stop was still opened above.
      if (closing_) {
        End(endCode_);
      } else {
        m.window.SetTimer(kEndTimer, file.empty() ? kFailureShownMs : kReceivedShownMs);
      }
      result = 0;
      return true;
    }
    case ui::WM_TIMER:
      if (m.wParam != kEndTimer) return false;
      m.window.KillTimer(kEndTimer);
      End(endCode_);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace phone
