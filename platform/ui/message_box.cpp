/*
 * Shows a modal box and returns the button chosen, and lets tests find and answer the box in
 * front. MessageBox creates the dialog, lists it among the open boxes, and blocks in RunModal
 * until the dialog ends itself from a key or a soft-key command. ButtonsOf is the single source
 * for which button each key gives: the dialog and AnswerMessageBox both use it, so they agree. The
 * text is measured afresh for each scroll and paint; only the first shown line is remembered.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gfx/canvas.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"

namespace ui {
namespace {

constexpr int kMargin = 8;
constexpr int kIconSize = 24;
// The column at the right of a text longer than the box, with its marks.
constexpr int kScrollColumn = 8;
constexpr gfx::Color kScrollMarkColor = gfx::Rgb(0, 82, 204);
// A text wider than the line (a package name) is broken, never dropped.
constexpr unsigned kTextFlags =
    gfx::DT_LEFT | gfx::DT_WORDBREAK | gfx::DT_EDITCONTROL | gfx::DT_NOPREFIX;

// A triangle pointing up or down, `width` wide, its base at `baseY`.
void DrawScrollMark(gfx::Canvas& canvas, int left, int baseY, int width, bool up) {
  // Each row is one pixel shorter at both ends: a width of 7 gives four rows of 7, 5, 3 and 1
  // pixels.
  for (int row = 0; row < (width + 1) / 2; ++row) {
    const int y = up ? baseY - row : baseY + row;
    canvas.FillRect({left + row, y, left + width - row, y + 1}, kScrollMarkColor);
  }
}

// Button ids by the key that gives them; 0 means the key has no button.
struct Buttons {
  int left = 0;
  int right = 0;
  int back = 0;
};

// The mask drops the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 0x04, so Back
// gives IDNO. Types not listed become a plain OK box.
Buttons ButtonsOf(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL, IDCANCEL};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL, IDCANCEL};
    default:
      return {IDOK, 0, IDOK};
  }
}

std::u16string LabelOf(int button) {
  switch (button) {
    case IDOK:
      return std::u16string(kOkLabel);
    case IDCANCEL:
      return std::u16string(kCancelLabel);
    case IDYES:
      return std::u16string(kYesLabel);
    case IDNO:
      return std::u16string(kNoLabel);
    case IDRETRY:
      return std::u16string(kRetryLabel);
    default:
      return {};
  }
}

// The boxes shown now, for ActiveMessageBox.
struct OpenBoxes {
  // Guards `boxes`, since boxes may be shown on one thread and looked up from another.
  std::mutex mutex;
  // Keyed by window id.
  std::map<uint32_t, MessageBoxInfo> boxes;
};

OpenBoxes& Open() {
  // Never deleted, so it can still be used while static objects are destroyed at exit.
  static OpenBoxes* open = new OpenBoxes;
  return *open;
}

// A filled disc of `color` with a white character in the middle.
void DrawIcon(gfx::Canvas& canvas, uint32_t style, int left, int top) {
  gfx::Color color = gfx::Rgb(0, 82, 204);
  std::u16string_view mark = u"i";
  switch (style & MB_ICONMASK) {
    case MB_ICONQUESTION:
      mark = u"?";
      break;
    case MB_ICONEXCLAMATION:
      color = gfx::Rgb(230, 160, 0);
      mark = u"!";
      break;
    case MB_ICONHAND:
      color = gfx::Rgb(204, 0, 0);
      mark = u"X";
      break;
    // MB_ICONINFORMATION, like any other icon value, keeps the blue "i" set above.
    default:
      break;
  }
  const int r = kIconSize / 2;
  // Fills the disc row by row, measuring from each row's centre, hence the 0.5. `half` grows while
  // its edge stays within the radius of 12: the top row gets 3, so 6 pixels, and the rows beside
  // the centre get 11, so 22.
  for (int dy = -r; dy < r; ++dy) {
    int half = 0;
    while ((half + 1) * (half + 1) + (dy + 0.5) * (dy + 0.5) <= r * r) ++half;
    canvas.FillRect({left + r - half, top + r + dy, left + r + half, top + r + dy + 1}, color);
  }
  canvas.SelectFont(&SystemBoldFont());
  canvas.SetTextColor(gfx::kWhite);
  canvas.DrawText(mark, gfx::Rect::FromSize(left, top, kIconSize, kIconSize),
                  gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
}

class MessageBoxDialog : public Dialog {
 public:
  // The text is copied, as the dialog paints it long after the constructor returns.
  MessageBoxDialog(std::u16string_view text, uint32_t style)
      : text_(text), style_(style), buttons_(ButtonsOf(style)) {}

  bool OnMessage(const Message& m, LResult& result) override {
    switch (m.id) {
      case WM_INITDIALOG: {
        m.window.Move(kWorkArea);
        MenuBarKeys keys;
        keys.left = {LabelOf(buttons_.left), buttons_.left, {}};
        // In an OK box this is an empty label with command 0, for which the menu bar posts
        // nothing.
        keys.right = {LabelOf(buttons_.right), buttons_.right, {}};
        CreateMenuBar(m.window, keys);
        result = 1;
        return true;
      }
      case WM_GETDLGCODE:
        // Keeps dialog navigation from taking Enter and the arrows, which WM_KEYDOWN below handles
        // itself.
        result = DLGC_WANTALLKEYS;
        return true;
      case WM_KEYDOWN:
        if (m.wParam == VK_TBACK) End(buttons_.back);
        if (m.wParam == VK_RETURN) End(buttons_.left);
        if (m.wParam == VK_UP || m.wParam == VK_DOWN)
          Scroll(m.window, m.wParam == VK_DOWN ? 1 : -1);
        result = 0;
        return true;
      case WM_COMMAND:
        // The soft keys arrive here, posted by the menu bar. The test for 0 keeps an empty command
        // from matching the missing right button of an OK box; ids the box doesn't offer are
        // ignored.
        if (int id = CommandId(m.wParam);
            id != 0 && (id == buttons_.left || id == buttons_.right || id == buttons_.back)) {
          End(id);
        }
        result = 0;
        return true;
      case WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  // Where the text goes: beside the icon, above the bottom margin, a whole
  // number of lines high; and how many lines the whole text takes.
  struct TextLayout {
    gfx::Rect area;
    int lineHeight = 1;
    int lines = 0;
    int shownLines = 1;
  };
  // Works out the text area from the current client size. Both Scroll and Paint call it, so they
  // agree on how many lines there are and how many fit.
  TextLayout Layout(Window w) const {
    TextLayout layout;
    const gfx::Rect client = w.ClientRect();
    const int left = (style_ & MB_ICONMASK) ? kMargin + kIconSize + kMargin : kMargin;
    // At least 1, because the line counts below are divided by it.
    layout.lineHeight = std::max(1, SystemFont().Height());
    // A one-pixel canvas is enough for measuring, and lets Scroll measure outside a paint.
    gfx::Bitmap probe(1, 1);
    gfx::Canvas canvas(probe);
    canvas.SelectFont(&SystemFont());
    gfx::Rect full{left, kMargin, client.right - kMargin, kMargin};
    layout.lines = canvas.DrawText(text_, full, kTextFlags | gfx::DT_CALCRECT) / layout.lineHeight;
    // With a client height of 268 and lines of 16, (268 - 16) / 16 gives room for 15 whole lines.
    const int room = std::max(1, (client.bottom - 2 * kMargin) / layout.lineHeight);
    if (layout.lines > room) {
      // Too long for the box: the marks take a column at the right.
      full = {left, kMargin, client.right - kMargin - kScrollColumn, kMargin};
      // Measured again because the narrower column can wrap the text into more lines.
      layout.lines =
          canvas.DrawText(text_, full, kTextFlags | gfx::DT_CALCRECT) / layout.lineHeight;
    }
    // An empty text still gets an area one line high.
    layout.shownLines = std::min(room, std::max(1, layout.lines));
    layout.area = {full.left, kMargin, full.right, kMargin + layout.shownLines * layout.lineHeight};
    return layout;
  }

  // Moves the text by one line; nothing past its first or last line.
  void Scroll(Window w, int delta) {
    const TextLayout layout = Layout(w);
    // With 21 lines and 15 shown, the first line can be 0 to 6. A text that fits gives 0 and so
    // doesn't move.
    const int last = std::max(0, layout.lines - layout.shownLines);
    const int scrolled = std::clamp(firstLine_ + delta, 0, last);
    if (scrolled == firstLine_) return;
    firstLine_ = scrolled;
    w.Invalidate();
  }

  void Paint(Window w) {
    PaintScope paint(w);
    gfx::Canvas& canvas = paint.canvas();
    if (style_ & MB_ICONMASK) {
      // DrawIcon changes the font and text colour; the text below must not inherit them.
      gfx::CanvasState keep(canvas);
      DrawIcon(canvas, style_, kMargin, kMargin);
    }
    const TextLayout layout = Layout(w);
    canvas.SetTextColor(kWindowTextColor);
    {
      // The whole text laid out from its first shown line, seen through
      // the text area.
      gfx::CanvasState keep(canvas);
      // Lines scrolled off either end are still drawn, so the clip hides them. It has to end with
      // this block, since the scroll marks lie to the right of the area.
      canvas.IntersectClip(layout.area);
      // Scrolled by 3 lines of 16, the text starts at 8 - 48 = -40, which puts its fourth line at
      // the top of the area.
      const int top = layout.area.top - firstLine_ * layout.lineHeight;
      canvas.DrawText(text_,
                      gfx::Rect{layout.area.left, top, layout.area.right,
                                top + std::max(1, layout.lines) * layout.lineHeight},
                      kTextFlags);
    }
    if (layout.lines > layout.shownLines) {
      const int markLeft = layout.area.right + 1;
      const int width = kScrollColumn - 1;
      if (firstLine_ > 0)
        DrawScrollMark(canvas, markLeft, layout.area.top + width / 2, width, true);
      if (firstLine_ + layout.shownLines < layout.lines) {
        DrawScrollMark(canvas, markLeft, layout.area.bottom - width / 2, width, false);
      }
    }
  }

  // Index of the top line shown; Scroll keeps it between 0 and the last position that still fills
  // the area.
  int firstLine_ = 0;
  std::u16string text_;
  uint32_t style_;
  Buttons buttons_;
};

}  // namespace

// Returns 0 when the dialog cannot be created, which is no button's id.
int MessageBox(Window owner, std::u16string_view text, std::u16string_view caption,
               uint32_t style) {
  MessageBoxDialog dialog(text, style);
  DialogTemplate t;
  t.caption = std::u16string(caption);
  t.style = WS_POPUP;
  const Window window = dialog.Create(t, owner);
  if (window.IsNull()) return 0;
  {
    // Locked only for the insertion: holding the mutex through RunModal would block
    // ActiveMessageBox while the box is up.
    std::lock_guard<std::mutex> lock(Open().mutex);
    Open().boxes[window.id()] = {window, std::u16string(text), std::u16string(caption), style};
  }
  const int result = RunModal(window);
  std::lock_guard<std::mutex> lock(Open().mutex);
  // RunModal has destroyed the window by now, but the handle still carries the id the entry is
  // filed under.
  Open().boxes.erase(window.id());
  return result;
}

// Leaves `out` untouched when it returns false.
bool ActiveMessageBox(MessageBoxInfo& out) {
  const Window active = GetActiveWindow();
  std::lock_guard<std::mutex> lock(Open().mutex);
  auto it = Open().boxes.find(active.id());
  if (it == Open().boxes.end()) return false;
  out = it->second;
  return true;
}

bool AnswerMessageBox(TestDriver& driver, int answer) {
  MessageBoxInfo box;
  // An answer of 0 is refused, as it would otherwise match the missing right button of an OK box.
  if (!ActiveMessageBox(box) || answer == 0) return false;
  const Buttons buttons = ButtonsOf(box.style);
  uint32_t key = 0;
  // Soft keys are tried before Back, so Back is pressed only for IDCANCEL in a Yes/No/Cancel box,
  // where neither soft key gives it.
  if (answer == buttons.left) {
    key = VK_TSOFT1;
  } else if (answer == buttons.right) {
    key = VK_TSOFT2;
  } else if (answer == buttons.back) {
    key = VK_TBACK;
  } else {
    return false;
  }
  return driver.Press(key);
}

}  // namespace ui
