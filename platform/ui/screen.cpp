#include "platform/ui/screen.h"

#include <array>

#include "platform/gfx/canvas.h"
#include "platform/ui/window_system.h"

namespace ui {

using internal::WindowRecord;
using internal::WindowSystem;

const gfx::Font& SystemFont() {
  // Made once and never deleted, so the reference stays valid even while static objects are
  // destroyed at exit.
  static const gfx::Font* font = new gfx::Font(-13);
  return *font;
}

const gfx::Font& SystemBoldFont() {
  static const gfx::Font* font = new gfx::Font(-13, gfx::kFontWeightBold);
  return *font;
}

namespace {

constexpr int kCaptionInset = 4;
constexpr int kIndicatorWidth = 10;

// An hourglass at the right end of the title band.
void DrawWaitIndicator(gfx::Canvas& canvas) {
  const int right = kTitleBand.right - kCaptionInset;
  const int left = right - kIndicatorWidth;
  // The rows run from 4 to 15 with the middle at 10. The inset grows from 0 at row 4 to 5 * 10 / 2
  // / 6 = 4 at row 9, so the figure narrows from 10 pixels to 2, and the lower half mirrors it.
  const int top = 4, bottom = kTitleBand.bottom - 4, middle = (top + bottom) / 2;
  for (int y = top; y < bottom; ++y) {
    const int inset = y < middle ? (y - top) * kIndicatorWidth / 2 / (middle - top)
                                 : (bottom - 1 - y) * kIndicatorWidth / 2 / (middle - top);
    canvas.FillRect({left + inset, y, right - inset, y + 1}, kWaitIndicatorColor);
  }
}

bool Composed(const WindowRecord* r) {
  return r && !r->destroying && (r->style & WS_VISIBLE) && r->surface;
}

// Whether a window's picture covers all of `area`: the desktop under it
// then needs no painting first.
bool CoveredByWindow(WindowSystem& system, const gfx::Rect& area) {
  for (uint32_t id : system.zOrder) {
    const WindowRecord* r = system.Find(id);
    if (!Composed(r)) continue;
    const gfx::Bitmap& picture = r->surface->pixels;
    if (picture.width() == r->rect.Width() && picture.height() == r->rect.Height() &&
        r->rect.Intersect(area) == area) {
      return true;
    }
  }
  return false;
}

// Whether a window showing in `area` is being painted, so that its pixels
// are not to be read now.
bool PaintUnderWay(WindowSystem& system, const gfx::Rect& area) {
  for (uint32_t id : system.zOrder) {
    const WindowRecord* r = system.Find(id);
    if (Composed(r) && r->surface->painters > 0 && !r->rect.Intersect(area).IsEmpty()) return true;
  }
  return false;
}

// Draws the screen over `screen` inside `area`, with the system's lock held.
void DrawScreen(WindowSystem& system, gfx::Bitmap& screen, const gfx::Rect& area) {
  gfx::Canvas canvas(screen);
  canvas.SetClip(area);
  if (!CoveredByWindow(system, area)) canvas.FillRect(kScreenRect, kDesktopColor);
  // The caption is the active window's, or that of the first owner with one
  // (a pop-up menu shows its dialog's caption).
  std::u16string caption;
  for (WindowRecord* r = system.Find(system.active); r; r = system.Find(r->owner)) {
    if (!r->text.empty()) {
      caption = r->text;
      break;
    }
  }
  canvas.FillRect(kTitleBand, kTitleBandColor);
  canvas.FillRect(kSoftKeyBand, kSoftKeyBandColor);
  if (!area.Intersect(kTitleBand).IsEmpty()) {
    canvas.SelectFont(&SystemBoldFont());
    canvas.SetTextColor(kTitleTextColor);
    canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
    const int captionRight =
        kTitleBand.right - kCaptionInset - (system.cursor == IDC_WAIT ? kIndicatorWidth + 4 : 0);
    canvas.DrawText(caption, gfx::Rect{kCaptionInset, 0, captionRight, kTitleBand.bottom},
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX |
                        gfx::DT_END_ELLIPSIS);
  }
  for (uint32_t id : system.zOrder) {
    WindowRecord* r = system.Find(id);
    if (!Composed(r)) continue;
    canvas.Copy(r->rect, r->surface->pixels, {0, 0});
  }
  if (system.cursor == IDC_WAIT) DrawWaitIndicator(canvas);
}

}  // namespace

gfx::Bitmap ComposeScreen() {
  gfx::Bitmap screen(kScreenWidth, kScreenHeight, kDesktopColor);
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  DrawScreen(system, screen, kScreenRect);
  return screen;
}

void ComposeScreen(gfx::Bitmap& screen, std::vector<gfx::Rect>& changed, bool whole) {
  if (screen.width() != kScreenWidth || screen.height() != kScreenHeight) {
    screen = gfx::Bitmap(kScreenWidth, kScreenHeight);
    whole = true;
  }
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  changed.clear();
  if (whole) {
    changed.push_back(kScreenRect);
  } else {
    for (const gfx::Rect& r : system.screenDirty) {
      const gfx::Rect inside = r.Intersect(kScreenRect);
      if (!inside.IsEmpty()) changed.push_back(inside);
    }
  }
  system.screenDirty.clear();
  // What did not change is left as it was. So is, for now, a part where
  // another thread is painting a window: it is composed once the paint ends.
  for (auto r = changed.begin(); r != changed.end();) {
    if (!whole && PaintUnderWay(system, *r)) {
      system.KeepDirty(*r);
      r = changed.erase(r);
      continue;
    }
    DrawScreen(system, screen, *r);
    ++r;
  }
}

uint64_t ScreenVersion() {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  return system.screenVersion;
}

int SetCursor(int cursor) {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  const int previous = system.cursor;
  if (previous != cursor) {
    system.cursor = cursor;
    // The wait indicator and the caption beside it are in the title band.
    system.ScreenChanged(kTitleBand);
  }
  return previous;
}

int GetCursor() {
  WindowSystem& system = WindowSystem::Get();
  std::lock_guard<std::mutex> lock(system.mutex);
  return system.cursor;
}

}  // namespace ui
