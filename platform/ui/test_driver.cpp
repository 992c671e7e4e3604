/*
 * Runs UI code on threads of its own and steps it from the calling thread. Start launches a body
 * and registers its queue; a key or clock step then changes something, and PumpUntilIdle
 * dispatches the caller's own messages and waits for the other queues to run dry before the step
 * returns. The window system's mutex guards the queues, and its stateChanged condition wakes the
 * waiting driver, while each Run has a mutex of its own for the body's result.
 */
#include "platform/ui/test_driver.h"

#include <chrono>
#include <future>
#include <mutex>

#include "platform/gfx/png.h"
#include "platform/ui/display.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_system.h"

namespace ui {

using internal::WindowSystem;

// The thread writes done and code together under mutex, so a reader that sees done also sees the
// final code.
struct TestDriver::Run {
  std::thread thread;
  // The thread's queue, set under the system's lock before Start returns.
  std::weak_ptr<internal::ThreadQueue> queue;
  std::mutex mutex;
  bool done = false;
  int code = 0;
};

TestDriver::TestDriver() : clock_(std::make_unique<os::ManualClock>()) {
  auto display = std::make_unique<HeadlessDisplay>();
  // The pointer is taken before the move, which empties the unique_ptr; from then on it is only
  // borrowed.
  display_ = display.get();
  SetDisplay(std::move(display));
}

TestDriver::~TestDriver() {
  // A test that stopped early (a failed assertion) leaves its dialogs open:
  // their threads are told to quit, so that the test ends with its failure
  // rather than waiting for ever.
  {
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::mutex> lock(system.mutex);
    for (auto& run : runs_) {
      std::shared_ptr<internal::ThreadQueue> queue = run->queue.lock();
      // Taken inside the system's lock. The started thread never holds both at once, so this order
      // cannot deadlock with it.
      std::lock_guard<std::mutex> own(run->mutex);
      if (!queue || run->done) continue;
      queue->quit = true;
      queue->Wake();
    }
    system.stateChanged.notify_all();
  }
  // Joined only after the system's lock is released, because the bodies need that lock to leave
  // their window calls.
  for (auto& run : runs_) {
    if (run->thread.joinable()) run->thread.join();
  }
  SetDisplay(nullptr);
}

int TestDriver::Start(std::function<int()> body) {
  runs_.push_back(std::make_unique<Run>());
  Run* run = runs_.back().get();
  std::promise<void> registered;
  std::future<void> ready = registered.get_future();
  run->thread = std::thread([body = std::move(body), run, &registered] {
    {
      WindowSystem& system = WindowSystem::Get();
      std::lock_guard<std::mutex> lock(system.mutex);
      std::shared_ptr<internal::ThreadQueue> queue = system.CurrentQueue();
      // Without this mark OthersIdle would skip the thread until it had a window or waited in its
      // queue, and Start could return too early.
      queue->watched = true;
      run->queue = queue;
    }
    registered.set_value();
    const int code = body();
    std::lock_guard<std::mutex> lock(run->mutex);
    run->done = true;
    run->code = code;
  });
  // Until the queue is registered, PumpUntilIdle could find nothing to wait for and return before
  // the body had begun.
  ready.wait();
  PumpUntilIdle();
  return static_cast<int>(runs_.size()) - 1;
}

int TestDriver::Finish(int index) {
  if (index < 0 || index >= static_cast<int>(runs_.size())) return 0;
  Run& run = *runs_[index];
  // Blocks without pumping the caller's windows, so the body must be able to end by itself. A
  // second call skips the join and gives the stored code again.
  if (run.thread.joinable()) run.thread.join();
  std::lock_guard<std::mutex> lock(run.mutex);
  return run.code;
}

bool TestDriver::Finished(int index) const {
  if (index < 0 || index >= static_cast<int>(runs_.size())) return true;
  Run& run = *runs_[index];
  std::lock_guard<std::mutex> lock(run.mutex);
  return run.done;
}

namespace {

// Every other thread with windows (or waiting in its queue) is blocked
// there with nothing to do.
bool OthersIdle(WindowSystem& system) {
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& weak : system.queues) {
    std::shared_ptr<internal::ThreadQueue> queue = weak.lock();
    // The caller's own queue is left out, as PumpOwn empties that one.
    if (!queue || !queue->alive || queue->thread == self) continue;
    if (queue->windowCount == 0 && !queue->waiting && !queue->watched) continue;
    // A blocked thread that has just been given a message counts as busy, even though it has not
    // woken yet.
    if (!queue->waiting || !queue->posted.empty() || !queue->sent.empty() || queue->quit) {
      return false;
    }
    internal::PostedMessage generated;
    if (system.NextGenerated(*queue, generated, false)) return false;
  }
  return true;
}

// Dispatches what the calling thread has queued; true when it had anything.
bool PumpOwn() {
  bool any = false;
  Message message;
  while (PeekMessage(message)) {
    any = true;
    if (message.id == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessage(message);
  }
  return any;
}

}  // namespace

bool TestDriver::PumpUntilIdle() {
  WindowSystem& system = WindowSystem::Get();
  // Fixed once for all rounds, and in real time: the manual clock stands still while this waits.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    const bool pumped = PumpOwn();
    {
      std::unique_lock<std::mutex> lock(system.mutex);
      while (!OthersIdle(system)) {
        // The second look after a timeout lets threads that became idle just at the limit still
        // count.
        if (system.stateChanged.wait_until(lock, limit) == std::cv_status::timeout &&
            !OthersIdle(system)) {
          return false;
        }
      }
    }
    // After a round that dispatched something another follows, since a handler may have given
    // other threads work. After an empty round the peek catches what they queued here during the
    // wait.
    if (!pumped) {
      Message message;
      if (!PeekMessage(message, false) || message.id == WM_QUIT) break;
    }
  }
  PresentScreenIfChanged();
  return true;
}

bool TestDriver::KeyDown(uint32_t key) {
  const bool delivered = DeliverKey(key, true);
  // The pump stands first so that it runs even when the key found no window.
  return PumpUntilIdle() && delivered;
}

bool TestDriver::KeyUp(uint32_t key) {
  const bool delivered = DeliverKey(key, false);
  return PumpUntilIdle() && delivered;
}

bool TestDriver::Press(uint32_t key) {
  const bool down = KeyDown(key);
  // The key down may have closed the window it went to (a message box
  // answered); its key up then has nowhere to go, and that is no failure.
  DeliverKey(key, false);
  return PumpUntilIdle() && down;
}

bool TestDriver::Advance(int64_t ms) {
  clock_->Advance(ms);
  return PumpUntilIdle();
}

Window TestDriver::ActiveWindow() const {
  return GetActiveWindow();
}
Window TestDriver::FocusedWindow() const {
  return GetFocus();
}

Window TestDriver::Find(std::optional<std::u16string_view> className,
                        std::optional<std::u16string_view> title) const {
  return FindWindow(className, title);
}

Window TestDriver::Control(int controlId) const {
  return Control(GetActiveWindow(), controlId);
}

// Searches depth first, each child before its own subtree, so the first match in that order wins
// when ids repeat. The root itself is not compared.
Window TestDriver::Control(Window root, int controlId) const {
  for (Window child : root.Children()) {
    if (child.ControlId() == controlId) return child;
    if (Window found = Control(child, controlId); !found.IsNull()) return found;
  }
  return {};
}

std::u16string TestDriver::Caption() const {
  return GetActiveWindow().Text();
}

gfx::Bitmap TestDriver::Screen() const {
  return ComposeScreen();
}

gfx::Color TestDriver::Pixel(int x, int y) const {
  return ComposeScreen().GetPixel(x, y);
}

bool TestDriver::SaveScreen(const std::string& hostPath) const {
  return gfx::SavePng(ComposeScreen(), hostPath);
}

gfx::Bitmap TestDriver::PresentedScreen() const {
  return display_->LastScreen();
}

}  // namespace ui
