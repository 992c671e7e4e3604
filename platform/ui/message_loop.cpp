#include "platform/ui/message_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/os/clock.h"
#include "platform/ui/display.h"
#include "platform/ui/window_system.h"

namespace ui {

using internal::PostedMessage;
using internal::WindowRecord;
using internal::WindowSystem;

namespace {

using Lock = std::unique_lock<std::mutex>;

Message ToMessage(const PostedMessage& p) {
  return {Window(p.window), p.id, p.wParam, p.lParam};
}

// One step of the queue: sent messages are handled, then the next posted,
// quit, paint or timer message is taken. False when there is none.
bool Next(WindowSystem& system, Lock& lock, internal::ThreadQueue& queue, Message& out,
          bool remove) {
  system.HandleSent(lock, queue);
  while (!queue.posted.empty()) {
    PostedMessage p = queue.posted.front();
    if (p.window && !system.Find(p.window)) {
      queue.posted.pop_front();  // its window is gone
      continue;
    }
    if (remove) queue.posted.pop_front();
    out = ToMessage(p);
    return true;
  }
  if (queue.quit) {
    if (remove) queue.quit = false;
    out = {Window(), WM_QUIT, static_cast<WParam>(queue.quitCode), 0};
    return true;
  }
  PostedMessage generated;
  if (system.NextGenerated(queue, generated, remove)) {
    out = ToMessage(generated);
    return true;
  }
  return false;
}

int64_t NextTimerDue(const internal::ThreadQueue& queue) {
  int64_t due = os::kNoDeadline;
  for (const internal::Timer& t : queue.timers) due = std::min(due, t.due);
  return due;
}

// Waits in poll for the queue's wake-up or the display's input, until `due`
// at the latest, and reads the input when it came first (the lock is let
// go meanwhile). False when another thread was reading the input: what it
// reads comes through the queue, so the next wait is the queue's own.
bool WaitWithInput(Lock& lock, internal::ThreadQueue& queue, internal::IdleInput& input,
                   int64_t due) {
  if (queue.wakeFd < 0) queue.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (queue.wakeFd < 0) return false;
  queue.polling = true;
  lock.unlock();
  int timeoutMs = -1;
  if (due != os::kNoDeadline) {
    timeoutMs = static_cast<int>(std::clamp<int64_t>(due - os::NowMs(), 0, INT_MAX));
  }
  pollfd fds[2] = {{queue.wakeFd, POLLIN, 0}, {input.InputFd(), POLLIN, 0}};
  input.StartWatching();
  const int ready = ::poll(fds, 2, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(queue.wakeFd, &count, sizeof count);
  }
  bool read = true;
  if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    // Awake now: what the input brings for this thread is queued without
    // waking it through its descriptor.
    lock.lock();
    queue.polling = false;
    lock.unlock();
    read = input.ReadInput();
  }
  input.StopWatching();
  lock.lock();
  queue.polling = false;
  return read;
}

}  // namespace

bool GetMessage(Message& message) {
  WindowSystem& system = WindowSystem::Get();
  Lock lock(system.mutex);
  std::shared_ptr<internal::ThreadQueue> queue = system.CurrentQueue();
  bool inputBusy = false;
  while (true) {
    if (Next(system, lock, *queue, message, true)) return message.id != WM_QUIT;
    // Nothing to do: show the screen as it is now, then sleep until a
    // message comes or the next timer is due.
    lock.unlock();
    PresentScreenIfChanged();
    lock.lock();
    if (!queue->sent.empty() || !queue->posted.empty() || queue->quit) continue;
    PostedMessage generated;
    if (system.NextGenerated(*queue, generated, false)) continue;
    const int64_t due = NextTimerDue(*queue);
    queue->waiting = true;
    system.stateChanged.notify_all();
    // On a phone the thread waits for the display's input as well, and
    // reads it itself.
    std::shared_ptr<internal::IdleInput> input = system.idleInput;
    if (input && !inputBusy) {
      inputBusy = !WaitWithInput(lock, *queue, *input, due);
    } else {
      inputBusy = false;
      if (due == os::kNoDeadline) {
        queue->wake.wait(lock);
      } else {
        os::WaitUntil(lock, queue->wake, due);
      }
    }
    queue->waiting = false;
  }
}

bool PeekMessage(Message& message, bool remove) {
  WindowSystem& system = WindowSystem::Get();
  Lock lock(system.mutex);
  std::shared_ptr<internal::ThreadQueue> queue = system.CurrentQueue();
  return Next(system, lock, *queue, message, remove);
}

LResult DispatchMessage(const Message& message) {
  WindowSystem& system = WindowSystem::Get();
  Lock lock(system.mutex);
  std::shared_ptr<WindowRecord> record = system.FindShared(message.window.id());
  if (!record || record->destroying) return 0;
  lock.unlock();
  return system.Call(record, message.id, message.wParam, message.lParam);
}

void PostQuitMessage(int code) {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  std::shared_ptr<internal::ThreadQueue> queue = system.CurrentQueue();
  queue->quit = true;
  queue->quitCode = code;
  system.stateChanged.notify_all();
}

int RunMessageLoop() {
  Message message;
  while (GetMessage(message)) DispatchMessage(message);
  return static_cast<int>(message.wParam);
}

int RunModal(Window window) {
  WindowSystem& system = WindowSystem::Get();
  std::shared_ptr<WindowRecord> record;
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    record = system.FindShared(window.id());
  }
  if (!record || record->destroying) return IDCANCEL;
  const Window owner = window.Owner();
  const bool disableOwner = owner.IsValid() && owner.IsEnabled();
  if (disableOwner) owner.Enable(false);
  if (!IsModalEnded(window)) window.Show(SW_SHOW);
  Message message;
  while (!IsModalEnded(window) && window.IsValid()) {
    if (!GetMessage(message)) {
      // The enclosing loop must see the quit too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!IsDialogMessage(window, message)) DispatchMessage(message);
  }
  int code = IDCANCEL;
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    if (record->modalEnded) code = record->modalCode;
  }
  if (disableOwner) owner.Enable(true);
  window.Destroy();
  if (disableOwner && owner.IsValid() && !GetActiveWindow().IsValid()) SetForegroundWindow(owner);
  return code;
}

bool EndModal(Window window, int code) {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(window.id());
  if (!record || record->destroying) return false;
  record->modalEnded = true;
  record->modalCode = code;
  // Wakes the run's loop, which may be waiting on another thread.
  record->queue->posted.push_back({0, WM_NULL, 0, 0});
  record->queue->Wake();
  system.stateChanged.notify_all();
  return true;
}

bool IsModalEnded(Window window) {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(window.id());
  return !record || record->modalEnded;
}

}  // namespace ui
