// Windows: cheap handles over the window system's windows, their procedures
// and classes, and the system-wide state the phone has one of (the active
// window, the keyboard focus, the foreground).
//
// A Window is a small value. A handle to a window that was destroyed (or was
// never made) is harmless: every query on it gives an empty result and every
// message to it is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"
#include "platform/ui/messages.h"

namespace gfx {
class Font;
}

namespace ui {

class WindowProcedure;

class Window {
 public:
  Window() = default;
  explicit Window(uint32_t id) : id_(id) {}

  uint32_t id() const { return id_; }
  bool IsNull() const { return id_ == 0; }
  // True while the window exists.
  bool IsValid() const;
  bool operator==(const Window&) const = default;

  std::u16string ClassName() const;
  std::u16string Text() const;
  // Sends WM_SETTEXT (the default handling stores the text and repaints), so
  // it may be called from any thread.
  bool SetText(std::u16string_view text) const;
  uint32_t Style() const;
  uint32_t ExStyle() const;
  void SetStyle(uint32_t style) const;
  int ControlId() const;
  intptr_t UserData() const;
  void SetUserData(intptr_t value) const;
  // The font given by WM_SETFONT, or null (draw with the system font).
  const gfx::Font* Font() const;

  // Rectangle in screen coordinates; relative to the parent's client area;
  // the client area itself (0, 0, width, height).
  gfx::Rect Rect() const;
  gfx::Rect RectInParent() const;
  gfx::Rect ClientRect() const;
  gfx::Point ClientToScreen(gfx::Point p) const;
  gfx::Point ScreenToClient(gfx::Point p) const;
  // Moves and resizes (rect relative to the parent's client area; screen
  // coordinates for a top-level window); repaints what changed.
  bool Move(const gfx::Rect& rectInParent) const;

  Window Parent() const;
  // The owner of a top-level window (null for a child).
  Window Owner() const;
  // The top-level window this window belongs to (itself when top-level).
  Window TopLevel() const;
  bool IsChild() const;
  // Children in creation order (bottom of the z-order first).
  std::vector<Window> Children() const;
  // The child with this control id (a dialog item), or null.
  Window Child(int controlId) const;
  bool IsDescendantOf(Window ancestor) const;

  // SW_HIDE or SW_SHOW...; returns whether it was visible before.
  bool Show(int command = SW_SHOW) const;
  // Visible itself and every ancestor.
  bool IsVisible() const;
  // Returns whether it was disabled before.
  bool Enable(bool enable) const;
  bool IsEnabled() const;
  // Gives this window the keyboard focus; returns the window that had it.
  Window SetFocus() const;

  // Calls the window procedure on the window's thread, waiting for the
  // result (0 when the window is gone).
  LResult Send(uint32_t message, WParam wParam = 0, LParam lParam = 0) const;
  // Queues the message on the window's thread; false when it is gone.
  bool Post(uint32_t message, WParam wParam = 0, LParam lParam = 0) const;

  // Adds to the area to repaint (client coordinates; the whole client area
  // without a rectangle). The paint comes when the thread's queue is empty.
  bool Invalidate(bool erase = true) const;
  bool Invalidate(const gfx::Rect& rect, bool erase = true) const;
  // Paints now what is invalid (the window and its children).
  bool Update() const;
  // The area waiting to be painted, client coordinates (empty when none).
  gfx::Rect InvalidRect() const;

  // WM_TIMER with `timerId` every `periodMs` of the clock, served from the
  // message loop; setting an existing id restarts it.
  bool SetTimer(uintptr_t timerId, uint32_t periodMs) const;
  bool KillTimer(uintptr_t timerId) const;

  // Destroys owned windows and children first, each getting WM_DESTROY.
  bool Destroy() const;

  bool IsOnCurrentThread() const;

 private:
  uint32_t id_ = 0;
};

// A message as the window procedure receives it.
struct Message {
  Window window;
  uint32_t id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// What a window does with its messages. Procedures of windows made from a
// registered class are owned by the window; a procedure passed at creation
// is the caller's and must outlive the window (or destroy it first).
class WindowProcedure {
 public:
  virtual ~WindowProcedure() = default;
  // Returns true when the message was handled, with its result in `result`;
  // anything not handled goes to DefaultHandling.
  virtual bool OnMessage(const Message& message, LResult& result) = 0;
  virtual LResult DefaultHandling(const Message& message);
};

// The default handling of every window: stores texts and fonts, erases the
// background, validates paints, destroys on WM_CLOSE.
LResult DefWindowProc(const Message& message);

using ClassFactory = std::function<std::unique_ptr<WindowProcedure>()>;

// Registers (or replaces) a window class: each window of the class gets its
// own procedure from `factory`. `background` erases its windows.
bool RegisterClass(std::u16string_view className, ClassFactory factory,
                   gfx::Color background = gfx::kWhite);
bool IsClassRegistered(std::u16string_view className);

// The background colour windows are erased with unless their class says.
inline constexpr gfx::Color kWindowColor = gfx::kWhite;

struct CreateParams {
  std::u16string className;
  std::u16string text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  // Relative to the parent's client area; screen coordinates for a
  // top-level window.
  gfx::Rect rect;
  // The parent of a WS_CHILD window, else the owner.
  Window parent;
  int controlId = 0;
  // Overrides the class's procedure; not owned.
  WindowProcedure* procedure = nullptr;
  // Reaches WM_CREATE as lParam.
  LParam createParam = 0;
};

// Null when the class is unknown and no procedure is given, when a child
// has no valid parent, or when WM_CREATE answers -1. A visible top-level
// window becomes the active window (unless WS_EX_NOACTIVATE).
Window CreateWindow(const CreateParams& params);

// Top-level windows of this platform, topmost first.
std::vector<Window> TopLevelWindows();
// The top-level window with this class and this exact title (its text, or
// its instance title); a missing argument matches any.
Window FindWindow(std::optional<std::u16string_view> className,
                  std::optional<std::u16string_view> title);
// Gives a window a second title that FindWindow matches as well as its
// text, for any process of the phone. The application frame gives a
// program's main dialog its instance title, so that a second start of the
// program finds it whatever caption it shows. False when there is no such
// window.
bool SetInstanceTitle(Window window, std::u16string_view title);
std::u16string InstanceTitle(Window window);
// Raises the window and makes it active; a window with an open modal run
// passes that on to the topmost window it owns.
bool SetForegroundWindow(Window window);
Window GetActiveWindow();
Window GetFocus();

// The menu bar of a top-level window: F1 and F2 pressed while `owner` is
// active go to it, and it is drawn in the soft-key band.
void SetMenuBar(Window owner, Window menuBar);
Window MenuBarOf(Window owner);

// A key from the keypad: WM_KEYDOWN / WM_KEYUP to the focused window of the
// active window (soft keys to its menu bar). False when nothing takes keys.
bool DeliverKey(uint32_t key, bool down);

}  // namespace ui
