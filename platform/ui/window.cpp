/*
 * Implements windows as handles that hold just an id, while the state lives in records of the
 * shared WindowSystem, looked up under its mutex. A change to a window edits the record under the
 * lock, collects notices, unlocks and only then delivers them, because window procedures call back
 * into these same functions and the mutex is not recursive. A message sent from the window's own
 * thread calls the procedure directly; from another thread it goes through the owning thread's
 * queue while the sender blocks. DefWindowProc holds the default behaviour, and DeliverKey turns
 * key input into posted messages.
 */
#include "platform/ui/window.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/ui/foreign_windows.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/window_system.h"

namespace ui {

using internal::WindowRecord;
using internal::WindowSystem;

namespace {

using Lock = std::unique_lock<std::mutex>;

WindowSystem& System() {
  return WindowSystem::Get();
}

// Runs `read` on the window's record under the lock; `fallback` when gone.
template <typename T, typename F>
T Read(uint32_t id, T fallback, F read) {
  // The result is copied out before the lock is released. The callback must not call a Window
  // method, which would lock the same mutex again.
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id);
  return record ? read(*record) : fallback;
}

// Leaves out WS_DISABLED, so callers that care about it test it themselves.
bool IsActivatable(const WindowRecord& r) {
  return !r.parent && (r.style & WS_VISIBLE) && !(r.exStyle & WS_EX_NOACTIVATE);
}

// Child windows have no surface and return at once. A new size replaces the bitmap with one filled
// with the background, so the old pixels are lost and the caller must have the window painted
// again.
void ResizeSurface(WindowRecord& record) {
  if (!record.surface) return;
  const int w = record.rect.Width(), h = record.rect.Height();
  gfx::Bitmap& pixels = record.surface->pixels;
  if (pixels.width() == w && pixels.height() == h) return;
  pixels = gfx::Bitmap(w, h, record.background);
}

}  // namespace

bool Window::IsValid() const {
  return Read(id_, false, [](const WindowRecord& r) { return !r.destroyed; });
}

std::u16string Window::ClassName() const {
  return Read(id_, std::u16string(), [](const WindowRecord& r) { return r.className; });
}

std::u16string Window::Text() const {
  return Read(id_, std::u16string(), [](const WindowRecord& r) { return r.text; });
}

bool Window::SetText(std::u16string_view text) const {
  // The message carries a pointer to this string. It may live on the stack because Send returns
  // only after the receiver has handled the message.
  const std::u16string copy(text);
  return IsValid() && Send(WM_SETTEXT, 0, reinterpret_cast<LParam>(&copy)) != 0;
}

uint32_t Window::Style() const {
  return Read(id_, 0u, [](const WindowRecord& r) { return r.style; });
}

uint32_t Window::ExStyle() const {
  return Read(id_, 0u, [](const WindowRecord& r) { return r.exStyle; });
}

// Only swaps the bits: no message is sent, nothing is invalidated and activation stays put.
// Changing WS_VISIBLE or WS_DISABLED this way skips the work that Show and Enable do.
void Window::SetStyle(uint32_t style) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  if (WindowRecord* record = system.Find(id_)) {
    record->style = style;
    system.ScreenChanged();
  }
}

int Window::ControlId() const {
  return Read(id_, 0, [](const WindowRecord& r) { return r.controlId; });
}

intptr_t Window::UserData() const {
  return Read(id_, intptr_t{0}, [](const WindowRecord& r) { return r.userData; });
}

void Window::SetUserData(intptr_t value) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  if (WindowRecord* record = system.Find(id_)) record->userData = value;
}

const gfx::Font* Window::Font() const {
  return Read(id_, static_cast<const gfx::Font*>(nullptr),
              [](const WindowRecord& r) { return r.font; });
}

gfx::Rect Window::Rect() const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return {};
  gfx::Rect rect = record->rect;
  // Each rectangle is relative to its parent, so the offsets add up: a child at left 10, in a
  // parent at left 20, in a top-level window at left 5, is at 35 on the screen.
  for (WindowRecord* p = system.Find(record->parent); p; p = system.Find(p->parent)) {
    rect = rect.Offset(p->rect.left, p->rect.top);
  }
  return rect;
}

gfx::Rect Window::RectInParent() const {
  return Read(id_, gfx::Rect(), [](const WindowRecord& r) { return r.rect; });
}

gfx::Rect Window::ClientRect() const {
  return Read(id_, gfx::Rect(), [](const WindowRecord& r) {
    return gfx::Rect{0, 0, r.rect.Width(), r.rect.Height()};
  });
}

gfx::Point Window::ClientToScreen(gfx::Point p) const {
  const gfx::Rect r = Rect();
  return {p.x + r.left, p.y + r.top};
}

gfx::Point Window::ScreenToClient(gfx::Point p) const {
  const gfx::Rect r = Rect();
  return {p.x - r.left, p.y - r.top};
}

bool Window::Move(const gfx::Rect& rectInParent) const {
  WindowSystem& system = System();
  Lock lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return false;
  const gfx::Rect old = record->rect;
  if (old == rectInParent) return true;
  record->rect = rectInParent;
  ResizeSurface(*record);
  // The union covers both the place the window left and the one it now takes, in the parent's
  // coordinates.
  if (record->parent) {
    system.InvalidateLocked(record->parent, old.Union(rectInParent), true);
  }
  system.InvalidateLocked(id_, {0, 0, rectInParent.Width(), rectInParent.Height()}, true);
  system.ScreenChanged();
  const bool resized = old.Width() != rectInParent.Width() || old.Height() != rectInParent.Height();
  lock.unlock();
  if (resized) {
    // Sent after unlocking, as Send takes the lock itself, and not for a plain move. Height goes
    // in the high word: 240 by 320 gives 0x014000F0.
    Send(WM_SIZE, 0,
         static_cast<LParam>((rectInParent.Height() << 16) | (rectInParent.Width() & 0xFFFF)));
  }
  return true;
}

Window Window::Parent() const {
  return Window(Read(id_, 0u, [](const WindowRecord& r) { return r.parent; }));
}

Window Window::Owner() const {
  return Window(Read(id_, 0u, [](const WindowRecord& r) { return r.owner; }));
}

Window Window::TopLevel() const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return Window(system.TopLevelOf(id_));
}

bool Window::IsChild() const {
  return Read(id_, false, [](const WindowRecord& r) { return r.parent != 0; });
}

// Gives a snapshot of ids. Children made later are missing from it, and those destroyed later
// leave handles that are no longer valid.
std::vector<Window> Window::Children() const {
  return Read(id_, std::vector<Window>(), [](const WindowRecord& r) {
    std::vector<Window> children;
    for (uint32_t c : r.children) children.emplace_back(c);
    return children;
  });
}

// Looks at direct children only; with repeated ids the earliest in the child list wins.
Window Window::Child(int controlId) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return {};
  for (uint32_t c : record->children) {
    WindowRecord* child = system.Find(c);
    if (child && child->controlId == controlId) return Window(c);
  }
  return {};
}

// A window counts as its own descendant. The walk follows parents, not owners, so an owned dialog
// is not a descendant of its owner.
bool Window::IsDescendantOf(Window ancestor) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  for (WindowRecord* r = system.Find(id_); r; r = system.Find(r->parent)) {
    if (r->id == ancestor.id_) return true;
  }
  return false;
}

bool Window::Show(int command) const {
  WindowSystem& system = System();
  std::vector<WindowSystem::Notice> notices;
  Lock lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return false;
  const bool wasVisible = record->style & WS_VISIBLE;
  const bool show = command != SW_HIDE;
  // Showing a window that is already visible does nothing, so it does not activate it either.
  if (show == wasVisible) return wasVisible;
  if (show) {
    record->style |= WS_VISIBLE;
    system.InvalidateLocked(id_, {0, 0, record->rect.Width(), record->rect.Height()}, true);
    // Tested after WS_VISIBLE is set, because IsActivatable requires that bit.
    if (IsActivatable(*record) && !(record->style & WS_DISABLED)) {
      system.ActivateLocked(id_, notices);
    }
  } else {
    record->style &= ~WS_VISIBLE;
    if (record->parent) system.InvalidateLocked(record->parent, record->rect, true);
    // A hidden window may not stay active, so activation passes to the next candidate.
    if (system.active == id_) system.ActivateLocked(system.NextActiveAfter(id_), notices);
  }
  system.ScreenChanged();
  // Put ahead of the activation notices, so that a window hears it is shown before it hears it is
  // active.
  notices.insert(notices.begin(), {id_, WM_SHOWWINDOW, show ? 1u : 0u, 0});
  lock.unlock();
  system.Deliver(notices);
  return wasVisible;
}

bool Window::IsVisible() const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return system.IsVisibleLocked(id_);
}

bool Window::Enable(bool enable) const {
  WindowSystem& system = System();
  Lock lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return false;
  const bool wasDisabled = record->style & WS_DISABLED;
  // Nothing changes when the state already fits: disabling a disabled window compares true with
  // true and returns true. The result tells whether the window was disabled before the call.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    record->style &= ~WS_DISABLED;
  } else {
    record->style |= WS_DISABLED;
  }
  system.InvalidateLocked(id_, {0, 0, record->rect.Width(), record->rect.Height()}, true);
  lock.unlock();
  system.Deliver({{id_, WM_ENABLE, enable ? 1u : 0u, 0}});
  return wasDisabled;
}

bool Window::IsEnabled() const {
  return Read(id_, false, [](const WindowRecord& r) { return !(r.style & WS_DISABLED); });
}

Window Window::SetFocus() const {
  WindowSystem& system = System();
  std::vector<WindowSystem::Notice> notices;
  Lock lock(system.mutex);
  const Window previous(system.focus);
  WindowRecord* record = system.Find(id_);
  if (!record) return previous;
  const uint32_t top = system.TopLevelOf(id_);
  // Only the active window's tree has the keyboard; another window keeps
  // the choice until it is activated.
  if (top == system.active) {
    system.SetFocusLocked(id_, notices);
  } else if (WindowRecord* topRecord = system.Find(top)) {
    topRecord->lastFocus = id_;
  }
  lock.unlock();
  system.Deliver(notices);
  return previous;
}

LResult Window::Send(uint32_t message, WParam wParam, LParam lParam) const {
  WindowSystem& system = System();
  Lock lock(system.mutex);
  // The shared pointer keeps the record alive through the call, even if the handler destroys the
  // window.
  std::shared_ptr<WindowRecord> record = system.FindShared(id_);
  if (!record || record->destroyed) return 0;
  // On its own thread the procedure runs at once, ahead of anything posted, and without the lock
  // so that it can use the window system.
  if (record->queue->thread == std::this_thread::get_id()) {
    lock.unlock();
    return system.Call(record, message, wParam, lParam);
  }
  // A thread whose queue has ended would never answer, and the wait below would not end.
  if (!record->queue->alive) return 0;
  std::shared_ptr<internal::ThreadQueue> self = system.CurrentQueue();
  auto sent = std::make_shared<internal::SentMessage>();
  *sent = {id_, message, wParam, lParam, 0, false, self};
  record->queue->sent.push_back(sent);
  record->queue->Wake();
  system.stateChanged.notify_all();
  while (!sent->done) {
    // Sends to this thread are handled while it waits, so two threads that
    // send to each other never lock up.
    if (!self->sent.empty()) {
      system.HandleSent(lock, *self);
      continue;
    }
    // The lock is held from the test of done up to the wait, which releases it atomically, so an
    // answer cannot slip in unnoticed. The notification tells a test driver that this thread now
    // blocks.
    self->waiting = true;
    system.stateChanged.notify_all();
    self->wake.wait(lock);
    self->waiting = false;
  }
  return sent->result;
}

bool Window::Post(uint32_t message, WParam wParam, LParam lParam) const {
  if (internal::IsForeignWindowId(id_)) {
    return internal::PostToForeignWindowHandle(id_, message, wParam, lParam);
  }
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  // Messages are refused from the start of destruction. True means queued, not yet handled.
  if (!record || record->destroying || !record->queue->alive) return false;
  record->queue->posted.push_back({id_, message, wParam, lParam});
  record->queue->Wake();
  system.stateChanged.notify_all();
  return true;
}

bool Window::Invalidate(bool erase) const {
  // A rectangle of 1048576 by 1048576 stands for the whole window, so its size need not be looked
  // up first.
  return Invalidate(gfx::Rect{0, 0, 1 << 20, 1 << 20}, erase);
}

bool Window::Invalidate(const gfx::Rect& rect, bool erase) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  if (!system.Find(id_)) return false;
  system.InvalidateLocked(id_, rect, erase);
  return true;
}

bool Window::Update() const {
  WindowSystem& system = System();
  Lock lock(system.mutex);
  if (!system.Find(id_)) return false;
  // Parents before children: a parent's paint covers its children's places.
  std::vector<uint32_t> order{id_};
  // The list grows while it is scanned, giving breadth-first order: window 1 with children 2 and
  // 3, where 2 has child 4, gives 1, 2, 3, 4. An index is used because inserting may move the
  // storage.
  for (size_t i = 0; i < order.size(); ++i) {
    if (WindowRecord* r = system.Find(order[i])) {
      order.insert(order.end(), r->children.begin(), r->children.end());
    }
  }
  for (uint32_t id : order) {
    // Looked up afresh each time, since an earlier paint handler ran without the lock and may have
    // destroyed this window.
    WindowRecord* record = system.Find(id);
    if (!record || record->invalid.IsEmpty() || !system.IsVisibleLocked(id)) continue;
    // The invalid area moves to painting before the message goes out, so whatever is invalidated
    // during the paint collects in an empty invalid and is not lost. The union keeps any area
    // already waiting in painting.
    record->painting = record->painting.Union(record->invalid);
    record->paintingErase = record->paintingErase || record->erase;
    record->invalid = {};
    record->erase = false;
    lock.unlock();
    Window(id).Send(WM_PAINT);
    lock.lock();
  }
  return true;
}

gfx::Rect Window::InvalidRect() const {
  return Read(id_, gfx::Rect(), [](const WindowRecord& r) { return r.invalid; });
}

bool Window::SetTimer(uintptr_t timerId, uint32_t periodMs) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record || record->destroying) return false;
  // As on the phone, a timer never ticks more often than every 10 ms.
  const uint32_t period = std::max<uint32_t>(periodMs, 10);
  auto& timers = record->queue->timers;
  // Setting an id again replaces its timer and restarts the period. A request for 3 ms is stored
  // as 10 and first falls due 10 ms from now.
  std::erase_if(timers,
                [&](const internal::Timer& t) { return t.window == id_ && t.id == timerId; });
  timers.push_back({id_, timerId, period, os::NowMs() + period});
  record->queue->Wake();
  return true;
}

bool Window::KillTimer(uintptr_t timerId) const {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(id_);
  if (!record) return false;
  return std::erase_if(record->queue->timers, [&](const internal::Timer& t) {
           return t.window == id_ && t.id == timerId;
         }) > 0;
}

bool Window::Destroy() const {
  if (internal::IsForeignWindowId(id_)) return internal::DestroyForeignWindowHandle(id_);
  WindowSystem& system = System();
  Lock lock(system.mutex);
  std::shared_ptr<WindowRecord> record = system.FindShared(id_);
  // Stops re-entry: a WM_DESTROY handler that calls Destroy again gets false instead of starting a
  // second teardown.
  if (!record || record->destroying) return false;
  // Only the owning thread takes a window down. Another thread sends it a request, blocks until
  // that is handled, and then checks whether the window is gone.
  if (record->queue->thread != std::this_thread::get_id()) {
    lock.unlock();
    Send(internal::kDestroyRequest);
    return !IsValid();
  }
  record->destroying = true;
  std::vector<WindowSystem::Notice> notices;
  // Activation moves on first, so the window can still receive the notices before its WM_DESTROY.
  if (system.active == id_) system.ActivateLocked(system.NextActiveAfter(id_), notices);
  // Ids are copied because each nested Destroy changes the z-order and child lists. Owned windows
  // go first, then children, all of them before this window's own WM_DESTROY.
  std::vector<uint32_t> first;
  for (uint32_t top : system.zOrder) {
    if (WindowRecord* r = system.Find(top); r && r->owner == id_) first.push_back(top);
  }
  first.insert(first.end(), record->children.begin(), record->children.end());
  lock.unlock();
  system.Deliver(notices);
  notices.clear();
  for (uint32_t id : first) Window(id).Destroy();
  system.Call(record, WM_DESTROY, 0, 0);
  lock.lock();
  std::erase_if(record->queue->timers, [&](const internal::Timer& t) { return t.window == id_; });
  if (WindowRecord* parent = system.Find(record->parent)) {
    std::erase(parent->children, id_);
    if (record->style & WS_VISIBLE) system.InvalidateLocked(parent->id, record->rect, true);
  }
  std::erase(system.zOrder, id_);
  // Other records refer to this window by id, so those links are cleared before it leaves the
  // table.
  for (auto& [id, other] : system.windows) {
    if (other->menuBar == id_) other->menuBar = 0;
    if (other->lastFocus == id_) other->lastFocus = 0;
  }
  if (system.focus == id_) system.SetFocusLocked(0, notices);
  system.ScreenChanged();
  lock.unlock();
  system.Deliver(notices);
  // The last message. The record is still in the table, so the handler can still read the window's
  // user data and text.
  system.Call(record, WM_NCDESTROY, 0, 0);
  lock.lock();
  record->destroyed = true;
  record->procedure = nullptr;
  // Balances the increment in CreateWindow. The count is also what lets a thread without windows
  // drop out of the test driver's idle check.
  --record->queue->windowCount;
  system.windows.erase(id_);
  // A handler run since the first check may have made this window active again. Its record is gone
  // by now, so active is cleared before a successor is chosen.
  if (system.active == id_) {
    notices.clear();
    system.active = 0;
    system.ActivateLocked(system.NextActiveAfter(id_), notices);
    lock.unlock();
    system.Deliver(notices);
  }
  return true;
}

bool Window::IsOnCurrentThread() const {
  return Read(id_, false,
              [](const WindowRecord& r) { return r.queue->thread == std::this_thread::get_id(); });
}

LResult WindowProcedure::DefaultHandling(const Message& message) {
  return DefWindowProc(message);
}

// Locks inside the cases rather than once at the top, because several go through Window methods
// that take the same mutex. An unknown message gives 0.
LResult DefWindowProc(const Message& m) {
  WindowSystem& system = System();
  switch (m.id) {
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const std::u16string*>(m.lParam);
      std::lock_guard<std::mutex> lock(system.mutex);
      WindowRecord* record = system.Find(m.window.id());
      if (!record) return 0;
      record->text = text ? *text : std::u16string();
      // Only a child is repainted for new text; for a top-level window the change is just reported
      // to the screen.
      if (record->parent) {
        system.InvalidateLocked(record->id, {0, 0, record->rect.Width(), record->rect.Height()},
                                true);
      }
      system.ScreenChanged();
      return 1;
    }
    // Here lParam points to a string object, not a character buffer. With a null pointer only the
    // length in UTF-16 units is returned.
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<std::u16string*>(m.lParam);
      const std::u16string text = m.window.Text();
      if (out) *out = text;
      return static_cast<LResult>(text.size());
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LResult>(m.window.Text().size());
    case WM_SETFONT: {
      std::lock_guard<std::mutex> lock(system.mutex);
      WindowRecord* record = system.Find(m.window.id());
      if (!record) return 0;
      // Only the pointer is kept, so the font must outlive its use by the window.
      record->font = reinterpret_cast<const gfx::Font*>(m.wParam);
      if (m.lParam) {
        system.InvalidateLocked(record->id, {0, 0, record->rect.Width(), record->rect.Height()},
                                true);
      }
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LResult>(m.window.Font());
    case WM_PAINT: {
      PaintScope paint(m.window);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto* canvas = reinterpret_cast<gfx::Canvas*>(m.wParam);
      if (!canvas) return 0;
      gfx::Color background = kWindowColor;
      {
        // The inner block ends the lock before ClientRect below takes it again.
        std::lock_guard<std::mutex> lock(system.mutex);
        if (WindowRecord* record = system.Find(m.window.id())) background = record->background;
      }
      canvas->FillRect(m.window.ClientRect(), background);
      return 1;
    }
    // A procedure that wants to keep its window open has to handle WM_CLOSE without passing it on.
    case WM_CLOSE:
      m.window.Destroy();
      return 0;
    default:
      return 0;
  }
}

bool RegisterClass(std::u16string_view className, ClassFactory factory, gfx::Color background) {
  if (className.empty() || !factory) return false;
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  // Keys are in lower case, so lookups ignore case. Registering a name again replaces the entry
  // for later windows; existing ones keep the procedure and background they were made with.
  system.classes[os::ToLowerCase(className)] = {std::move(factory), background};
  return true;
}

bool IsClassRegistered(std::u16string_view className) {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return system.classes.count(os::ToLowerCase(className)) != 0;
}

Window CreateWindow(const CreateParams& params) {
  WindowSystem& system = System();
  Lock lock(system.mutex);
  auto record = std::make_shared<WindowRecord>();
  auto cls = system.classes.find(os::ToLowerCase(params.className));
  if (cls != system.classes.end()) {
    record->background = cls->second.background;
    if (!params.procedure) {
      // The factory is user code: make the procedure without the lock.
      ClassFactory factory = cls->second.factory;
      // The factory was copied first, because the class entry may be replaced by another thread
      // while the lock is open.
      lock.unlock();
      record->ownedProcedure = factory();
      lock.lock();
      if (!record->ownedProcedure) return {};
    }
  } else if (!params.procedure) {
    return {};
  }
  // A procedure passed in wins over the class factory and needs no registered class. It is
  // borrowed, so the caller must keep it alive as long as the window uses it.
  record->procedure = params.procedure ? params.procedure : record->ownedProcedure.get();
  const bool child = params.style & WS_CHILD;
  // Looked up only now, since the parent may have gone while the factory ran unlocked.
  WindowRecord* parent = system.Find(params.parent.id());
  if (child && (!parent || parent->destroying)) return {};
  record->id = system.nextId++;
  record->className = params.className;
  record->text = params.text;
  // WS_VISIBLE is held back until WM_CREATE has succeeded. Were it set here, the Show at the end
  // would see no change and skip the invalidation and activation.
  record->style = params.style & ~WS_VISIBLE;
  record->exStyle = params.exStyle;
  record->rect = params.rect;
  record->controlId = params.controlId;
  // The creating thread becomes the owner: its queue receives the window's messages and its
  // timers.
  record->queue = system.CurrentQueue();
  ++record->queue->windowCount;
  if (child) {
    record->parent = parent->id;
    parent->children.push_back(record->id);
  } else {
    // A child needs a living parent, but a top-level window whose parent is missing or being
    // destroyed is simply made without an owner.
    record->owner = parent && !parent->destroying ? parent->id : 0;
    record->surface = std::make_shared<internal::Surface>();
    ResizeSurface(*record);
    system.zOrder.push_back(record->id);
  }
  system.windows[record->id] = record;
  const Window window(record->id);
  lock.unlock();
  // A result of -1 refuses the creation. The window is already registered by then, so it goes
  // through the full Destroy, with WM_DESTROY and WM_NCDESTROY.
  if (system.Call(record, WM_CREATE, 0, params.createParam) == -1) {
    window.Destroy();
    return {};
  }
  // The WM_CREATE handler may have destroyed the window itself, hence the second check.
  if ((params.style & WS_VISIBLE) && window.IsValid()) window.Show(SW_SHOW);
  return window;
}

std::vector<Window> TopLevelWindows() {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  std::vector<Window> result;
  // The z-order list runs from bottom to top, so the reverse walk gives the topmost window first.
  for (auto it = system.zOrder.rbegin(); it != system.zOrder.rend(); ++it) {
    WindowRecord* r = system.Find(*it);
    if (r && !r->destroying) result.emplace_back(*it);
  }
  return result;
}

Window FindWindow(std::optional<std::u16string_view> className,
                  std::optional<std::u16string_view> title) {
  {
    WindowSystem& system = System();
    std::lock_guard<std::mutex> lock(system.mutex);
    for (auto it = system.zOrder.rbegin(); it != system.zOrder.rend(); ++it) {
      WindowRecord* r = system.Find(*it);
      if (!r || r->destroying) continue;
      if (className && !os::EqualsNoCase(*className, r->className)) continue;
      // An absent filter matches everything. A title must equal the text or the instance title
      // exactly, while the class name above ignores case.
      if (title && *title != r->text && *title != r->instanceTitle) continue;
      return Window(r->id);
    }
  }
  // The other programs of the phone, through the display back end.
  return internal::FindForeignWindowHandle(className, title);
}

bool SetInstanceTitle(Window window, std::u16string_view title) {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(window.id());
  if (!record || record->destroyed) return false;
  record->instanceTitle = std::u16string(title);
  return true;
}

std::u16string InstanceTitle(Window window) {
  return Read(window.id(), std::u16string(), [](const WindowRecord& r) { return r.instanceTitle; });
}

bool SetForegroundWindow(Window window) {
  if (internal::IsForeignWindowId(window.id())) {
    return internal::RaiseForeignWindowHandle(window.id());
  }
  WindowSystem& system = System();
  std::vector<WindowSystem::Notice> notices;
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    const uint32_t top = system.TopLevelOf(window.id());
    WindowRecord* record = system.Find(top);
    if (!record || record->destroying) return false;
    // The window and everything it owns go to the top, in their order.
    auto ownedBy = [&](uint32_t id) {
      for (WindowRecord* r = system.Find(id); r; r = system.Find(r->owner)) {
        if (r->id == top) return true;
      }
      return false;
    };
    // Windows outside the group move to the front of the list, which is the bottom. With 1, 2, 3,
    // 4 from bottom to top and 3 owned by 1, raising 1 gives 2, 4, 1, 3.
    std::stable_partition(system.zOrder.begin(), system.zOrder.end(),
                          [&](uint32_t id) { return !ownedBy(id); });
    uint32_t target = top;
    // Picks the topmost window of the group that can take activation, so raising a window disabled
    // behind its dialog activates the dialog. If none qualifies, the window itself stays the
    // target.
    for (auto it = system.zOrder.rbegin(); it != system.zOrder.rend(); ++it) {
      WindowRecord* r = system.Find(*it);
      if (r && ownedBy(*it) && IsActivatable(*r) && !(r->style & WS_DISABLED)) {
        target = *it;
        break;
      }
    }
    system.ActivateLocked(target, notices);
    system.ScreenChanged();
  }
  system.Deliver(notices);
  return true;
}

Window GetActiveWindow() {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return Window(system.active);
}

Window GetFocus() {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  return Window(system.focus);
}

void SetMenuBar(Window owner, Window menuBar) {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  if (WindowRecord* record = system.Find(owner.id())) {
    record->menuBar = menuBar.id();
    system.ScreenChanged();
  }
}

Window MenuBarOf(Window owner) {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* record = system.Find(owner.id());
  // The bar's id is looked up as well, so a bar that no longer exists gives a null window.
  return record && system.Find(record->menuBar) ? Window(record->menuBar) : Window();
}

bool DeliverKey(uint32_t key, bool down) {
  WindowSystem& system = System();
  std::lock_guard<std::mutex> lock(system.mutex);
  WindowRecord* active = system.Find(system.active);
  if (!active) return false;
  WindowRecord* target = nullptr;
  // A soft key goes to the active window's menu bar if there is one. Other keys, and soft keys
  // without a bar, go to the focused window when it is enabled and inside the active window, else
  // to the active window itself.
  if (IsSoftKey(key)) target = system.Find(active->menuBar);
  if (!target) {
    WindowRecord* focus = system.Find(system.focus);
    if (focus && system.TopLevelOf(focus->id) == active->id && !(focus->style & WS_DISABLED)) {
      target = focus;
    }
  }
  if (!target) target = active;
  // There is no further fallback: a soft key for a disabled menu bar is refused rather than passed
  // to the focus.
  if ((target->style & WS_DISABLED) || !target->queue->alive) return false;
  const LParam flags = down ? 1 : static_cast<LParam>(0xC0000001u);
  // Posted, not sent, so true means only that the key is queued; its effect comes when the
  // target's thread dispatches it.
  target->queue->posted.push_back({target->id, down ? WM_KEYDOWN : WM_KEYUP, key, flags});
  target->queue->Wake();
  system.stateChanged.notify_all();
  return true;
}

}  // namespace ui
