/*
 * Builds a dialog window and its controls from a template, runs it, and gives keys and focus their
 * meaning inside it. Create makes the window with Host as its procedure, then the controls, then
 * sends WM_INITDIALOG, and only after that shows the window. Host passes messages on to the
 * Dialog's virtual methods, whose default handling ends the run with IDCANCEL on Back, close or
 * cancel. IsDialogMessage turns keys into focus moves and commands, which come back to the dialog
 * as WM_COMMAND.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"

namespace ui {

// Learns the window before the subclass sees its first message.
class Dialog::Host : public WindowProcedure {
 public:
  explicit Host(Dialog* dialog) : dialog_(dialog) {}
  bool OnMessage(const Message& message, LResult& result) override {
    // Set on each message, so a subclass can already use window() and Item() during messages sent
    // before CreateWindow returns and Create stores the handle.
    dialog_->window_ = message.window;
    return dialog_->OnMessage(message, result);
  }
  LResult DefaultHandling(const Message& message) override {
    return dialog_->DefaultHandling(message);
  }

 private:
  Dialog* dialog_;
};

Dialog::Dialog() : host_(std::make_unique<Host>(this)) {}

Dialog::~Dialog() {
  // Runs while host_ is still alive, since members go after this body. The subclass part is
  // already gone, so messages sent by Destroy reach Dialog's own handlers, not the overrides.
  if (window_.IsValid()) window_.Destroy();
}

int Dialog::RunModal(int templateId, Window owner) {
  DialogTemplate dialogTemplate;
  if (!Resources::Program().Dialog(templateId, dialogTemplate)) return IDCANCEL;
  return RunModal(dialogTemplate, owner);
}

int Dialog::RunModal(const DialogTemplate& dialogTemplate, Window owner) {
  const Window window = Create(dialogTemplate, owner);
  if (window.IsNull()) return IDCANCEL;
  return ui::RunModal(window);
}

Window Dialog::Create(int templateId, Window owner) {
  DialogTemplate dialogTemplate;
  if (!Resources::Program().Dialog(templateId, dialogTemplate)) return {};
  return Create(dialogTemplate, owner);
}

Window Dialog::Create(const DialogTemplate& t, Window owner) {
  CreateParams params;
  params.className = std::u16string(kDialogClass);
  params.text = t.caption;
  // Kept hidden whatever the template says, so the user does not see it before its controls exist
  // and WM_INITDIALOG has run.
  params.style = t.style & ~(WS_VISIBLE | WS_CHILD);
  // Template positions count from the work area's corner, not the screen's.
  params.rect = DialogUnitsToPixels(t.rect).Offset(kWorkArea.left, kWorkArea.top);
  params.parent = owner;
  params.procedure = host_.get();
  const Window window = CreateWindow(params);
  if (window.IsNull()) return {};
  window_ = window;
  for (const DialogItemTemplate& item : t.items) {
    CreateParams control;
    control.className = item.className;
    control.text = item.text;
    control.style = item.style | WS_CHILD;
    control.rect = DialogUnitsToPixels(item.rect);
    control.parent = window;
    control.controlId = item.id;
    const Window made = CreateWindow(control);
    if (made.IsNull()) {
      // One control that cannot be made fails the whole dialog.
      window.Destroy();
      return {};
    }
    // The message carries the font's address, not a copy of the font.
    made.Send(WM_SETFONT, reinterpret_cast<WParam>(&SystemFont()), 0);
  }
  const Window first = NextTabStop(window, Window());
  // A zero answer leaves the focus as the handler set it; any other answer gives it to the first
  // tab stop.
  if (window.Send(WM_INITDIALOG, first.id(), 0) != 0 && !first.IsNull()) first.SetFocus();
  // The WM_INITDIALOG handler may have ended the run or destroyed the window; neither is then
  // shown.
  if ((t.style & WS_VISIBLE) && window.IsValid() && !IsModalEnded(window)) window.Show(SW_SHOW);
  return window.IsValid() ? window : Window();
}

bool Dialog::End(int code) {
  return EndModal(window_, code);
}

bool Dialog::OnMessage(const Message&, LResult&) {
  return false;
}

LResult Dialog::DefaultHandling(const Message& m) {
  switch (m.id) {
    case WM_COMMAND:
      // Other commands, IDOK among them, are dropped here, so a dialog that should close on Enter
      // must handle IDOK itself.
      if (CommandId(m.wParam) == IDCANCEL) End(IDCANCEL);
      return 0;
    case WM_KEYDOWN:
      // Reached when the dialog claims all keys but leaves Back unhandled: IsDialogMessage then
      // dispatches the key here instead of sending IDCANCEL.
      if (m.wParam == VK_TBACK) End(IDCANCEL);
      return 0;
    case WM_CLOSE:
      End(IDCANCEL);
      return 0;
    case WM_GETDLGCODE:
      return 0;
    case WM_ACTIVATE:
      // Back in front: a focus left on the dialog itself goes to its first
      // control that takes it.
      if (m.wParam != WA_INACTIVE && GetFocus() == m.window) {
        if (Window first = NextTabStop(m.window, Window()); !first.IsNull()) first.SetFocus();
      }
      return 0;
    default:
      return DefWindowProc(m);
  }
}

int DialogBox(int templateId, Window owner) {
  Dialog dialog;
  return dialog.RunModal(templateId, owner);
}

Window NextTabStop(Window dialog, Window from, bool forward) {
  std::vector<Window> stops;
  for (Window child : dialog.Children()) {
    const uint32_t style = child.Style();
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
      stops.push_back(child);
    }
  }
  if (stops.empty()) return {};
  int at = -1;
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == from) at = static_cast<int>(i);
  }
  const int n = static_cast<int>(stops.size());
  // With the focus on the dialog itself or on no tab stop, going forward starts at the first stop
  // and going back at the last.
  if (at < 0) return forward ? stops.front() : stops.back();
  // Adding n - 1 steps back without going negative: with three stops, back from 0 gives (0 + 2) %
  // 3 = 2.
  return stops[(at + (forward ? 1 : n - 1)) % n];
}

namespace {

bool Wants(LResult code, uint32_t key) {
  if (code & DLGC_WANTALLKEYS) return true;
  if (IsArrowKey(key) && (code & DLGC_WANTARROWS)) return true;
  if (IsDigitKey(key) && (code & DLGC_WANTCHARS)) return true;
  return false;
}

}  // namespace

bool IsDialogMessage(Window dialog, const Message& m) {
  if (m.id != WM_KEYDOWN && m.id != WM_KEYUP && m.id != WM_CHAR) return false;
  if (!m.window.IsValid() || !m.window.IsDescendantOf(dialog)) return false;
  const auto key = static_cast<uint32_t>(m.wParam);
  // A key aimed at the dialog itself skips this question; the dialog is asked just below.
  if (m.window != dialog && Wants(m.window.Send(WM_GETDLGCODE, key), key)) return false;
  if (Wants(dialog.Send(WM_GETDLGCODE, key), key)) {
    DispatchMessage({dialog, m.id, m.wParam, m.lParam});
    return true;
  }
  // Navigation acts on the press alone; releases and characters are left to the caller.
  if (m.id != WM_KEYDOWN) return false;
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      const Window next = NextTabStop(dialog, GetFocus(), key == VK_DOWN);
      if (!next.IsNull()) next.SetFocus();
      return true;
    }
    case VK_RETURN:
      dialog.Send(WM_COMMAND, MakeCommand(IDOK), 0);
      return true;
    case VK_TBACK:
      dialog.Send(WM_COMMAND, MakeCommand(IDCANCEL), 0);
      return true;
    default:
      return false;
  }
}

}  // namespace ui
