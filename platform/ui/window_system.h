// The window system's own state, shared by window.cpp, message_loop.cpp,
// paint_scope.cpp and screen.cpp; not for programs.
//
// One mutex guards every window and every queue. It is never held while a
// window procedure runs, so procedures may call anything; each call takes it
// briefly. Window records are shared pointers: a procedure that destroys its
// own window keeps the record (and its procedure object) alive until it
// returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rect.h"
#include "platform/ui/window.h"

namespace ui::internal {

// The screen's size, for the parts of it that change (as screen.h has it).
inline constexpr gfx::Size kWholeScreen{176, 220};

// Asks a window's own thread to destroy it (a window is destroyed where it
// lives, so its procedure never runs on two threads at once).
inline constexpr uint32_t kDestroyRequest = 0x7FFF0001;

struct ThreadQueue;

// The pixels of one top-level window and its children. Only the window's
// thread paints them, between a PaintScope's start and end, each counted in
// `painters` under the system's lock; the screen composes from them under
// the lock while no paint is under way, so it never shows a paint half done.
struct Surface {
  gfx::Bitmap pixels;
  int painters = 0;
};

struct WindowRecord {
  uint32_t id = 0;
  std::u16string className;
  std::u16string text;
  // A second title FindWindow answers to (SetInstanceTitle).
  std::u16string instanceTitle;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  gfx::Rect rect;  // in the parent's client area; screen for a top-level window
  uint32_t parent = 0;
  uint32_t owner = 0;
  std::vector<uint32_t> children;
  int controlId = 0;
  intptr_t userData = 0;
  const gfx::Font* font = nullptr;
  gfx::Color background = kWindowColor;
  std::shared_ptr<ThreadQueue> queue;
  WindowProcedure* procedure = nullptr;
  std::unique_ptr<WindowProcedure> ownedProcedure;
  bool destroying = false;
  bool destroyed = false;
  // Paint state: the invalid rectangle (client coordinates) and whether it
  // is to be erased first.
  gfx::Rect invalid;
  bool erase = false;
  // What the current WM_PAINT is to paint: moved here from `invalid` when
  // the paint message is made, taken by PaintScope.
  gfx::Rect painting;
  bool paintingErase = false;
  // Modal run state.
  bool modalEnded = false;
  int modalCode = IDCANCEL;
  // Top-level windows only.
  std::shared_ptr<Surface> surface;
  uint32_t lastFocus = 0;
  uint32_t menuBar = 0;
};

struct PostedMessage {
  uint32_t window = 0;
  uint32_t id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// A message sent from another thread, waiting to be handled on the
// receiver's thread while the sender waits for `done`.
struct SentMessage {
  uint32_t window = 0;
  uint32_t id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  LResult result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  uint32_t window = 0;
  uintptr_t id = 0;
  uint32_t period = 0;
  int64_t due = 0;
};

struct ThreadQueue {
  std::thread::id thread;
  bool alive = true;
  std::deque<PostedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  // Windows of this thread (for paints and for ending the thread).
  int windowCount = 0;
  // True while the thread is blocked in GetMessage or waiting for a send.
  bool waiting = false;
  // A thread the test driver runs: it counts as busy until it waits in its
  // queue or ends, windows or not.
  bool watched = false;
  std::condition_variable_any wake;
  // While the thread waits in poll for its display's input too (see
  // IdleInput), it waits for this descriptor rather than for `wake`.
  int wakeFd = -1;
  bool polling = false;

  ThreadQueue() = default;
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;
  // Wakes the thread from either wait; with the system's lock held.
  void Wake();
};

// A display whose input an idle UI thread may read itself: the thread then
// waits in poll on the display's descriptor and its own wake-up descriptor
// at once, so that a key reaches it without another thread having to wake
// it. The display's reader thread reads whatever an idle UI thread does not.
class IdleInput {
 public:
  virtual ~IdleInput() = default;
  // Readable when input came.
  virtual int InputFd() const = 0;
  // Reads and handles what came, without blocking; false when another
  // thread is at it (what it reads comes through the queues).
  virtual bool ReadInput() = 0;
  // The calling thread is about to wait on InputFd() and will read what
  // comes: the reader thread stops waiting on it meanwhile, so that input
  // wakes one thread, not two.
  virtual void StartWatching() = 0;
  // The thread waits on InputFd() no longer.
  virtual void StopWatching() = 0;
};

class WindowSystem {
 public:
  static WindowSystem& Get();

  std::mutex mutex;
  std::unordered_map<uint32_t, std::shared_ptr<WindowRecord>> windows;
  // Top-level windows, bottom of the z-order first.
  std::vector<uint32_t> zOrder;
  struct ClassInfo {
    ClassFactory factory;
    gfx::Color background = kWindowColor;
  };
  std::map<std::u16string, ClassInfo> classes;
  std::vector<std::weak_ptr<ThreadQueue>> queues;
  uint32_t nextId = 1;
  uint32_t active = 0;
  uint32_t focus = 0;
  // Bumped whenever what the screen shows may have changed; `screenDirty`
  // is where it may have changed since the screen was last composed, in a
  // few rectangles (the list's rows and a preview below them stay apart).
  uint64_t screenVersion = 1;
  std::vector<gfx::Rect> screenDirty{{0, 0, kWholeScreen.width, kWholeScreen.height}};
  int cursor = IDC_ARROW;
  // Notified whenever a queue starts waiting or gets work (test driver).
  std::condition_variable_any stateChanged;
  // The display's input, for idle UI threads to read (null: none).
  std::shared_ptr<IdleInput> idleInput;

  // With the lock held.
  WindowRecord* Find(uint32_t id);
  std::shared_ptr<WindowRecord> FindShared(uint32_t id);
  uint32_t TopLevelOf(uint32_t id);
  // Offset of a window's client area from its top-level window's corner,
  // and its visible rectangle there (clipped by every ancestor).
  gfx::Point OffsetInTopLevel(uint32_t id);
  gfx::Rect VisibleInTopLevel(uint32_t id);
  bool IsVisibleLocked(uint32_t id);
  void InvalidateLocked(uint32_t id, const gfx::Rect& clientRect, bool erase);
  void ScreenChanged() { ScreenChanged({0, 0, kWholeScreen.width, kWholeScreen.height}); }
  // Only `screenRect` (screen pixels) may have changed.
  void ScreenChanged(const gfx::Rect& screenRect);
  // `screenRect` is still to be composed, at the next change of the screen.
  void KeepDirty(const gfx::Rect& screenRect);

  // The calling thread's queue, made on first use.
  std::shared_ptr<ThreadQueue> CurrentQueue();
  // Without the lock.
  LResult Call(const std::shared_ptr<WindowRecord>& record, uint32_t message, WParam wParam,
               LParam lParam);
  // Handles the messages other threads sent to this one (takes and
  // releases the lock given).
  void HandleSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue);
  // The next paint or timer message of the queue, with the lock held.
  bool NextGenerated(ThreadQueue& queue, PostedMessage& out, bool remove);
  // Activation with the lock held; returns the messages to deliver.
  struct Notice {
    uint32_t window;
    uint32_t id;
    WParam wParam;
    LParam lParam;
  };
  void ActivateLocked(uint32_t id, std::vector<Notice>& notices);
  void SetFocusLocked(uint32_t id, std::vector<Notice>& notices);
  // The window to activate when `leaving` stops being active.
  uint32_t NextActiveAfter(uint32_t leaving);
  // Sends or posts the notices (without the lock).
  void Deliver(const std::vector<Notice>& notices);
  // Removes the windows of a thread that ends, without calling them.
  void ThreadEnded(ThreadQueue& queue);
};

}  // namespace ui::internal
