// The phone's screen: 176 x 220 pixels, a 20-pixel title band with the
// active window's caption, the 176 x 180 work area and a 20-pixel soft-key
// band where the active window's menu bar is drawn. The screen is composed
// from the windows' painted pixels whenever it is asked for and shown on the
// display back end when a UI thread has nothing else to do.
#pragma once

#include <cstdint>

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr int kScreenWidth = 176;
inline constexpr int kScreenHeight = 220;
inline constexpr int kTitleBandHeight = 20;
inline constexpr int kSoftKeyBandHeight = 20;

inline constexpr gfx::Rect kScreenRect{0, 0, kScreenWidth, kScreenHeight};
inline constexpr gfx::Rect kTitleBand{0, 0, kScreenWidth, kTitleBandHeight};
inline constexpr gfx::Rect kWorkArea{0, kTitleBandHeight, kScreenWidth,
                                     kScreenHeight - kSoftKeyBandHeight};
inline constexpr gfx::Rect kSoftKeyBand{0, kScreenHeight - kSoftKeyBandHeight, kScreenWidth,
                                        kScreenHeight};

// The look of the screen's own parts.
inline constexpr gfx::Color kTitleBandColor = gfx::Rgb(0, 51, 153);
inline constexpr gfx::Color kTitleTextColor = gfx::kWhite;
inline constexpr gfx::Color kSoftKeyBandColor = gfx::Rgb(32, 32, 32);
inline constexpr gfx::Color kSoftKeyTextColor = gfx::kWhite;
inline constexpr gfx::Color kDesktopColor = gfx::Rgb(192, 192, 192);
inline constexpr gfx::Color kWaitIndicatorColor = gfx::Rgb(255, 204, 0);
// System colours for window text, highlight and highlight text.
inline constexpr gfx::Color kWindowTextColor = gfx::kBlack;
inline constexpr gfx::Color kHighlightColor = gfx::Rgb(0, 102, 204);
inline constexpr gfx::Color kHighlightTextColor = gfx::kWhite;

// The system font: sans-serif at 10 points on the phone's 96 pixels per
// inch (13-pixel characters), and its bold form for captions and soft keys.
const gfx::Font& SystemFont();
const gfx::Font& SystemBoldFont();

// The whole screen as it looks now (a window another thread is painting
// shows as far as it is painted).
gfx::Bitmap ComposeScreen();
// The same, drawn over `screen` (made 176 x 220 when it is not), which a
// caller composing again and again keeps: only where the screen may have
// changed since the last time (all of it with `whole`, or when the bitmap
// was new) is drawn again, and those rectangles are left in `changed`. A
// part where another thread is painting a window waits for a later time,
// once that paint has ended (unless all is drawn).
void ComposeScreen(gfx::Bitmap& screen, std::vector<gfx::Rect>& changed, bool whole);
// Bumped whenever something the screen shows may have changed.
uint64_t ScreenVersion();

// The cursor: IDC_WAIT shows the wait indicator in the title band. Returns
// the previous cursor.
int SetCursor(int cursor);
int GetCursor();

}  // namespace ui
