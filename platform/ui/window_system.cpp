#include "platform/ui/window_system.h"

#include <unistd.h>

#include <algorithm>

#include "platform/os/clock.h"
#include "platform/os/heap.h"

namespace ui::internal {

ThreadQueue::~ThreadQueue() {
  if (wakeFd >= 0) ::close(wakeFd);
}

void WindowSystem::ScreenChanged(const gfx::Rect& screenRect) {
  ++screenVersion;
  KeepDirty(screenRect);
}

void WindowSystem::KeepDirty(const gfx::Rect& screenRect) {
  if (screenRect.IsEmpty()) return;
  // Rectangles that overlap or touch become one; past a few, all do.
  constexpr size_t kMostDirtyRects = 8;
  gfx::Rect added = screenRect;
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = screenDirty.begin(); it != screenDirty.end(); ++it) {
      const gfx::Rect grown{it->left - 1, it->top - 1, it->right + 1, it->bottom + 1};
      if (grown.Intersect(added).IsEmpty()) continue;
      added = added.Union(*it);
      screenDirty.erase(it);
      merged = true;
      break;
    }
  }
  screenDirty.push_back(added);
  if (screenDirty.size() > kMostDirtyRects) {
    gfx::Rect all;
    for (const gfx::Rect& r : screenDirty) all = all.Union(r);
    screenDirty = {all};
  }
}

void ThreadQueue::Wake() {
  wake.notify_all();
  // A condition variable cannot end a poll, so a polling thread is woken through its descriptor as
  // well.
  if (polling && wakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
  }
}
namespace {

// Ends the thread's windows when the thread ends: their procedures may
// already be gone, so they are removed without being called.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) WindowSystem::Get().ThreadEnded(*queue);
  }
};

thread_local QueueHolder t_queue;

}  // namespace

WindowSystem& WindowSystem::Get() {
  // Never destroyed: threads may still end (and tidy up) during exit.
  static WindowSystem* system = [] {
    // A process that shows windows fills lists and bitmaps again and again.
    os::KeepFreedMemoryForReuse();
    return new WindowSystem;
  }();
  return *system;
}

WindowRecord* WindowSystem::Find(uint32_t id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<WindowRecord> WindowSystem::FindShared(uint32_t id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second;
}

// Climbs parent links until a window without one; a top-level window gives its own id. An unknown
// id, or a chain with a missing parent, gives 0.
uint32_t WindowSystem::TopLevelOf(uint32_t id) {
  WindowRecord* record = Find(id);
  while (record && record->parent) record = Find(record->parent);
  return record ? record->id : 0;
}

gfx::Point WindowSystem::OffsetInTopLevel(uint32_t id) {
  gfx::Point offset;
  // The top-level window's own position is left out, since it is in screen coordinates. A child at
  // (10, 20) holding a grandchild at (5, 5) gives (15, 25) for the grandchild.
  for (WindowRecord* r = Find(id); r && r->parent; r = Find(r->parent)) {
    offset.x += r->rect.left;
    offset.y += r->rect.top;
  }
  return offset;
}

gfx::Rect WindowSystem::VisibleInTopLevel(uint32_t id) {
  WindowRecord* record = Find(id);
  if (!record) return {};
  const gfx::Point offset = OffsetInTopLevel(id);
  gfx::Rect visible =
      gfx::Rect::FromSize(offset.x, offset.y, record->rect.Width(), record->rect.Height());
  // Every ancestor clips in turn, each placed in top-level coordinates first. A child spanning 150
  // to 200 in a top-level window 176 wide keeps 150 to 176. Styles and overlapping siblings play
  // no part here.
  for (WindowRecord* r = record; r && r->parent; r = Find(r->parent)) {
    WindowRecord* parent = Find(r->parent);
    if (!parent) break;
    const gfx::Point p = OffsetInTopLevel(parent->id);
    visible = visible.Intersect(
        gfx::Rect::FromSize(p.x, p.y, parent->rect.Width(), parent->rect.Height()));
  }
  return visible;
}

bool WindowSystem::IsVisibleLocked(uint32_t id) {
  // One hidden ancestor hides the window, and a chain broken by a missing parent counts as hidden.
  for (WindowRecord* r = Find(id); r; r = r->parent ? Find(r->parent) : nullptr) {
    if (!(r->style & WS_VISIBLE) || r->destroyed) return false;
    if (!r->parent) return true;
  }
  return false;
}

void WindowSystem::InvalidateLocked(uint32_t id, const gfx::Rect& clientRect, bool erase) {
  WindowRecord* record = Find(id);
  if (!record || record->destroying) return;
  const gfx::Rect area = clientRect.Intersect({0, 0, record->rect.Width(), record->rect.Height()});
  if (area.IsEmpty()) return;
  // Only one rectangle is kept per window, so separate areas grow into their common bounds.
  record->invalid = record->invalid.Union(area);
  record->erase = record->erase || erase;
  // A parent paints over its children's places, so they paint again after it.
  for (uint32_t child : record->children) {
    WindowRecord* c = Find(child);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    // Child rectangles are in this window's client coordinates, so the overlap is shifted into the
    // child's own. With area (0, 0, 50, 50) and a child at (40, 40, 80, 80), the child gets (0, 0,
    // 10, 10).
    const gfx::Rect overlap = area.Intersect(c->rect);
    if (!overlap.IsEmpty())
      InvalidateLocked(child, overlap.Offset(-c->rect.left, -c->rect.top), erase);
  }
  record->queue->Wake();
  stateChanged.notify_all();
}

std::shared_ptr<ThreadQueue> WindowSystem::CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<ThreadQueue>();
    t_queue.queue->thread = std::this_thread::get_id();
    // The list holds weak pointers and does not keep queues alive; entries of ended threads are
    // dropped when a new thread registers.
    std::erase_if(queues, [](const std::weak_ptr<ThreadQueue>& q) { return q.expired(); });
    queues.push_back(t_queue.queue);
  }
  return t_queue.queue;
}

LResult WindowSystem::Call(const std::shared_ptr<WindowRecord>& record, uint32_t message,
                           WParam wParam, LParam lParam) {
  if (!record || record->destroyed) return 0;
  // Not the procedure's to refuse.
  if (message == kDestroyRequest) return Window(record->id).Destroy();
  const Message m{Window(record->id), message, wParam, lParam};
  WindowProcedure* procedure = record->procedure;
  if (!procedure) return DefWindowProc(m);
  LResult result = 0;
  // A false return from OnMessage means unhandled, and the default handling then supplies the
  // result.
  if (!procedure->OnMessage(m, result)) result = procedure->DefaultHandling(m);
  return result;
}

void WindowSystem::HandleSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
  while (!queue.sent.empty()) {
    std::shared_ptr<SentMessage> sent = queue.sent.front();
    // Taken off before the call, so a procedure that comes back here while handling it cannot run
    // the same message twice.
    queue.sent.pop_front();
    std::shared_ptr<WindowRecord> record = FindShared(sent->window);
    lock.unlock();
    const LResult result = Call(record, sent->id, sent->wParam, sent->lParam);
    lock.lock();
    sent->result = result;
    sent->done = true;
    // The sender has work again from this moment, before it even wakes, so
    // that nobody watching the queues takes it for idle meanwhile.
    if (sent->sender) {
      sent->sender->waiting = false;
      sent->sender->Wake();
    }
  }
}

namespace {

// The first window of the tree (parents before children) with a paint due.
uint32_t FindPaint(WindowSystem& system, uint32_t id, const ThreadQueue& queue) {
  WindowRecord* record = system.Find(id);
  // A hidden or dying window ends the search for its whole branch. One belonging to another queue
  // is only passed over, and its children are still searched.
  if (!record || !(record->style & WS_VISIBLE) || record->destroying) return 0;
  if (record->queue.get() == &queue && !record->invalid.IsEmpty()) return id;
  for (uint32_t child : record->children) {
    if (uint32_t found = FindPaint(system, child, queue)) return found;
  }
  return 0;
}

}  // namespace

bool WindowSystem::NextGenerated(ThreadQueue& queue, PostedMessage& out, bool remove) {
  for (auto it = zOrder.rbegin(); it != zOrder.rend(); ++it) {
    if (uint32_t id = FindPaint(*this, *it, queue)) {
      out = {id, WM_PAINT, 0, 0};
      if (remove) {
        WindowRecord* record = Find(id);
        // Moving the area out lets anything invalidated during the paint gather afresh and cause
        // another one. Left in place, it would produce the same message again.
        record->painting = record->invalid;
        record->paintingErase = record->erase;
        record->invalid = {};
        record->erase = false;
      }
      return true;
    }
  }
  const int64_t now = os::NowMs();
  Timer* due = nullptr;
  for (Timer& timer : queue.timers) {
    if (timer.due <= now && (!due || timer.due < due->due)) due = &timer;
  }
  if (!due) return false;
  out = {due->window, WM_TIMER, due->id, 0};
  // Counted from now, not from the missed time, so a late timer fires once instead of catching up.
  // With period 100 and due 1000, taking it at 1350 sets 1450.
  if (remove) due->due = now + due->period;
  return true;
}

void WindowSystem::ActivateLocked(uint32_t id, std::vector<Notice>& notices) {
  if (active == id) return;
  const uint32_t previous = active;
  active = id;
  if (Find(previous))
    notices.push_back({previous, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(id)});
  ScreenChanged();
  WindowRecord* record = Find(id);
  if (!record) {
    SetFocusLocked(0, notices);
    return;
  }
  notices.push_back({id, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(previous)});
  // Keys must reach the new window at once, even before it has handled its
  // activation (which may move the focus again).
  uint32_t focusTo = id;
  // The remembered window may be gone or sit under another top-level window by now; then the
  // activated window itself takes the focus.
  if (Find(record->lastFocus) && TopLevelOf(record->lastFocus) == id) focusTo = record->lastFocus;
  SetFocusLocked(focusTo, notices);
}

void WindowSystem::SetFocusLocked(uint32_t id, std::vector<Notice>& notices) {
  if (focus == id) return;
  const uint32_t previous = focus;
  focus = id;
  if (Find(previous)) notices.push_back({previous, WM_KILLFOCUS, static_cast<WParam>(id), 0});
  if (WindowRecord* record = Find(id)) {
    notices.push_back({id, WM_SETFOCUS, static_cast<WParam>(previous), 0});
    // Remembered for ActivateLocked, which returns the focus here when this top-level window is
    // next activated.
    if (WindowRecord* top = Find(TopLevelOf(id))) top->lastFocus = id;
    (void)record;
  }
}

uint32_t WindowSystem::NextActiveAfter(uint32_t leaving) {
  auto usable = [&](WindowRecord* r) {
    return r && r->id != leaving && !r->destroying && !r->parent && (r->style & WS_VISIBLE) &&
           !(r->style & WS_DISABLED) && !(r->exStyle & WS_EX_NOACTIVATE);
  };
  if (WindowRecord* left = Find(leaving)) {
    // A usable owner comes before the z-order, which is then searched from the top.
    if (WindowRecord* owner = Find(left->owner); usable(owner)) return owner->id;
  }
  for (auto it = zOrder.rbegin(); it != zOrder.rend(); ++it) {
    if (WindowRecord* r = Find(*it); usable(r)) return r->id;
  }
  return 0;
}

void WindowSystem::Deliver(const std::vector<Notice>& notices) {
  for (const Notice& notice : notices) {
    std::unique_lock<std::mutex> lock(mutex);
    // Looked up anew for each notice, because a procedure called for an earlier one may have
    // destroyed this window.
    std::shared_ptr<WindowRecord> record = FindShared(notice.window);
    if (!record) continue;
    if (record->queue->thread == std::this_thread::get_id()) {
      lock.unlock();
      Call(record, notice.id, notice.wParam, notice.lParam);
    } else {
      // Another thread may be busy for long; it learns of the change when it
      // comes back to its queue rather than holding this one up.
      record->queue->posted.push_back({notice.window, notice.id, notice.wParam, notice.lParam});
      record->queue->Wake();
      stateChanged.notify_all();
    }
  }
}

void WindowSystem::ThreadEnded(ThreadQueue& queue) {
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.alive = false;
    for (auto& sent : queue.sent) {
      // These messages will never be handled; their senders are released with the result still at
      // its initial 0.
      sent->done = true;
      if (sent->sender) sent->sender->Wake();
    }
    queue.sent.clear();
    queue.timers.clear();
    std::vector<uint32_t> gone;
    for (auto& [id, record] : windows) {
      if (record->queue.get() == &queue) gone.push_back(id);
    }
    // All are marked before any is removed: a record still held elsewhere then makes Call return 0
    // without reaching its procedure. The ids were collected first because erasing while iterating
    // the map would invalidate the loop.
    for (uint32_t id : gone) {
      std::shared_ptr<WindowRecord> record = windows[id];
      record->destroying = true;
      record->destroyed = true;
      record->procedure = nullptr;
    }
    for (uint32_t id : gone) {
      std::shared_ptr<WindowRecord> record = windows[id];
      if (WindowRecord* parent = Find(record->parent)) std::erase(parent->children, id);
      std::erase(zOrder, id);
      windows.erase(id);
    }
    if (!Find(focus)) focus = 0;
    if (!Find(active)) {
      active = 0;
      ActivateLocked(NextActiveAfter(0), notices);
    }
    ScreenChanged();
    stateChanged.notify_all();
  }
  // Deliver locks the mutex itself, so it must come after the block above has released it.
  Deliver(notices);
}

}  // namespace ui::internal
