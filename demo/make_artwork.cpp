// Makes the demo phone's launcher content: the menu document and its
// pictures (background and one focus picture per action), drawn here so that
// every pixel of the demo is our own. Also makes the launcher's built-in
// pictures (the About picture and the program icon) on request; those are
// checked in under launcher/resources/ and remade with
//
//   make_artwork launcher-resources launcher/resources
//
// Usage: make_artwork demo CONTENT_DIR [PREVIEW_DIR]
// writes CONTENT_DIR/Program Files/Stylekit/{menu.xml, menu_*.bmp}; PNG copies
// of the pictures go to PREVIEW_DIR when given.
#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/png.h"
#include "platform/os/text.h"

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Rgb;

// The launcher's client area: the screen's work area.
constexpr int kWidth = 176;
constexpr int kHeight = 180;

struct Entry {
  const char* file;        // focus picture
  const char* program;     // the suite's program it starts
  const char16_t* name;    // shown in the row
  const char16_t* detail;  // the smaller line under it
};

// The position in this table ties the parts together: it sets the row, the digit, the picture that
// Icon draws and the idx in the menu document. A fifth entry would get the speaker picture from
// Icon's default case, and its row would run from 178 to 210, past the height of 180.
constexpr std::array<Entry, 4> kEntries = {{
    {"menu_themes.bmp", "themes.exe", u"Темы", u"оформление экрана"},
    {"menu_wallpaper.bmp", "wallpaper.exe", u"Обои", u"фон и слайд-шоу"},
    {"menu_startmenu.bmp", "startmenu.exe", u"Программы", u"меню «Пуск»"},
    {"menu_sounds.bmp", "sounds.exe", u"Звуки", u"сигналы событий"},
}};

constexpr int kRowLeft = 6;
constexpr int kRowRight = kWidth - 6;
constexpr int kFirstRowTop = 38;
constexpr int kRowHeight = 32;
constexpr int kRowGap = 3;

// Both the drawing and the menu document take their coordinates from here, so the focus pictures
// land exactly on their rows. Rows are 35 pixels apart: index 3 starts at 38 + 3 * 35 = 143 and
// ends at 175. Right and bottom lie just outside the row.
gfx::Rect RowRect(int index) {
  int top = kFirstRowTop + index * (kRowHeight + kRowGap);
  return {kRowLeft, top, kRowRight, top + kRowHeight};
}

// --- painting with coverage -------------------------------------------------

Color Mix(Color under, Color over, double alpha) {
  // The clamp keeps each channel between its two ends, so the cast to eight bits cannot wrap.
  // Halfway from 18 to 66 gives 18 + 48 * 0.5 = 42; a falling channel works too, because b - a is
  // computed as a signed int.
  alpha = std::clamp(alpha, 0.0, 1.0);
  auto channel = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * alpha));
  };
  return Rgb(channel(gfx::RedOf(under), gfx::RedOf(over)),
             channel(gfx::GreenOf(under), gfx::GreenOf(over)),
             channel(gfx::BlueOf(under), gfx::BlueOf(over)));
}

Color Lerp(Color a, Color b, double t) {
  return Mix(a, b, t);
}

// Fills where `inside(x, y)` holds, 4 x 4 samples a pixel, with `color(x, y)`
// at `alpha`.
void FillShape(Bitmap& bitmap, const gfx::Rect& bounds,
               const std::function<bool(double, double)>& inside,
               const std::function<Color(int, int)>& color, double alpha = 1.0) {
  // Clipped to the bitmap, so the bounds may stick out, as those of the background discs do. The
  // bounds must cover the shape, since nothing outside them is sampled.
  for (int y = std::max(bounds.top, 0); y < std::min(bounds.bottom, bitmap.height()); ++y) {
    for (int x = std::max(bounds.left, 0); x < std::min(bounds.right, bitmap.width()); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction,
          // evenly spread about its centre.
          if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
        }
      }
      // Coverage scales the opacity: 8 hits of 16 at alpha 0.5 blend a quarter of the new colour
      // in. The blend starts from what the bitmap already holds, so the order of the calls decides
      // what lies on top, and repeated fills add up.
      if (hits) bitmap.SetPixel(x, y, Mix(bitmap.GetPixel(x, y), color(x, y), alpha * hits / 16));
    }
  }
}

void FillShape(Bitmap& bitmap, const gfx::Rect& bounds,
               const std::function<bool(double, double)>& inside, Color color, double alpha = 1.0) {
  // The lambda selects the overload above, so this does not call itself.
  FillShape(
      bitmap, bounds, inside, [color](int, int) { return color; }, alpha);
}

// The radius must not exceed half the width or half the height, or the clamps below would get a
// lower limit above the upper one.
std::function<bool(double, double)> RoundRect(double l, double t, double r, double b,
                                              double radius) {
  return [=](double x, double y) {
    if (x < l || x > r || y < t || y > b) return false;
    // The nearest point of the rectangle shrunk by the radius: along the straight sides the
    // distance stays within the radius, and only the corners are cut. With l = t = 0 and radius 2,
    // the point (1, 1) is measured from (2, 2) and is inside with 2 <= 4, while (0.2, 0.2) is
    // outside with 6.48.
    double cx = std::clamp(x, l + radius, r - radius);
    double cy = std::clamp(y, t + radius, b - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

std::function<bool(double, double)> Circle(double cx, double cy, double radius) {
  return [=](double x, double y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

// The corners may come in either turning direction, and points on an edge count as inside.
std::function<bool(double, double)> Triangle(double ax, double ay, double bx, double by, double cx,
                                             double cy) {
  return [=](double x, double y) {
    auto side = [](double x0, double y0, double x1, double y1, double px, double py) {
      // The sign of this cross product tells on which side of the line the point lies.
      return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y),
           d3 = side(cx, cy, ax, ay, x, y);
    // A point outside sees at least one edge from the other side, so both signs occur. Zeros count
    // for neither.
    bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
  };
}

// Leaves a spare pixel on each side, as the casts cut the fraction off and right and bottom are
// exclusive: centre 19 with radius 9 gives 9 to 30. The result may be negative near the edges,
// which FillShape clips.
gfx::Rect Around(double cx, double cy, double radius) {
  return {static_cast<int>(cx - radius) - 1, static_cast<int>(cy - radius) - 1,
          static_cast<int>(cx + radius) + 2, static_cast<int>(cy + radius) + 2};
}

void Text(Bitmap& bitmap, const gfx::Font& font, Color color, const gfx::Rect& rect,
          std::u16string_view text, unsigned flags) {
  gfx::Canvas canvas(bitmap);
  canvas.SelectFont(&font);
  // Keeps the picture visible between the letters.
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  canvas.SetTextColor(color);
  // DT_NOPREFIX draws an ampersand as itself instead of underlining the letter after it.
  canvas.DrawText(text, rect, flags | gfx::DT_NOPREFIX);
}

// Text with a soft dark shadow one pixel down and right, for legibility over
// pictures.
void ShadowedText(Bitmap& bitmap, const gfx::Font& font, Color color, Color shadow,
                  const gfx::Rect& rect, std::u16string_view text, unsigned flags) {
  // The shadow goes first, so that the text covers it where they overlap.
  Text(bitmap, font, shadow, rect.Offset(1, 1), text, flags);
  Text(bitmap, font, color, rect, text, flags);
}

// --- the pictures -----------------------------------------------------------

constexpr Color kSkyTop = Rgb(18, 24, 66);
constexpr Color kSkyBottom = Rgb(66, 26, 92);
constexpr Color kAccent = Rgb(255, 170, 60);
constexpr Color kFocusLeft = Rgb(255, 150, 50);
constexpr Color kFocusRight = Rgb(236, 72, 120);

Bitmap Background() {
  Bitmap bitmap(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Counts 0.35 of x along with y, which slants the gradient. Dividing by the same sum for the
      // full size keeps t between 0 in the top left corner and just under 1 in the bottom right.
      double t = (y + x * 0.35) / (kHeight + kWidth * 0.35);
      bitmap.SetPixel(x, y, Lerp(kSkyTop, kSkyBottom, t));
    }
  }
  // Soft light discs for depth.
  struct Disc {
    double x, y, r, alpha;
    Color color;
  };
  const Disc discs[] = {
      {150, 20, 46, 0.10, Rgb(120, 160, 255)},
      {20, 160, 60, 0.08, Rgb(255, 120, 200)},
      {140, 150, 30, 0.07, Rgb(255, 200, 120)},
      {40, 60, 18, 0.06, Rgb(160, 220, 255)},
  };
  for (const Disc& d : discs) {
    // Six discs on one centre, from the full radius down to 0.4 of it, make a stepped glow. The
    // layers add up towards the middle: the first disc paints 0.05 each time, so its centre ends
    // at 1 - 0.95^6, about 26 percent.
    for (int step = 0; step < 6; ++step) {
      double r = d.r * (1.0 - step * 0.12);
      FillShape(bitmap, Around(d.x, d.y, r), Circle(d.x, d.y, r), d.color, d.alpha * 0.5);
    }
  }
  // The title.
  gfx::Font title(-17, gfx::kFontWeightBold);
  gfx::Font subtitle(-10);
  ShadowedText(bitmap, title, gfx::kWhite, Rgb(8, 10, 30), {10, 5, 170, 26}, u"Stylekit",
               gfx::DT_LEFT | gfx::DT_SINGLELINE);
  Text(bitmap, subtitle, Rgb(190, 196, 235), {90, 11, 166, 26}, u"Norvane",
       gfx::DT_RIGHT | gfx::DT_SINGLELINE);
  // The bar from 28.5 to 30 fills pixel row 29 and half of row 28, which softens its upper edge.
  FillShape(bitmap, {10, 28, 166, 31}, RoundRect(10, 28.5, 166, 30, 0.75),
            [](int x, int) { return Lerp(kAccent, kFocusRight, (x - 10) / 156.0); });
  return bitmap;
}

// The small pictures in the rows, 20 x 20 around (cx, cy).
void Icon(Bitmap& bitmap, int which, double cx, double cy, bool focused) {
  Color ink = focused ? gfx::kWhite : Rgb(230, 232, 255);
  // The cases follow the order of kEntries, so moving an entry there means moving its case here.
  switch (which) {
    case 0: {  // themes: three overlapping cards
      const Color cards[] = {Rgb(80, 200, 255), Rgb(140, 255, 140), Rgb(255, 210, 90)};
      for (int i = 0; i < 3; ++i) {
        double x = cx - 9 + i * 4, y = cy - 8 + i * 3;
        // A half-dark plate under each card, half a pixel larger on every side, sets it off from
        // the card before it.
        FillShape(bitmap, {int(x) - 1, int(y) - 1, int(x) + 13, int(y) + 12},
                  RoundRect(x, y, x + 11, y + 9, 2), Rgb(20, 20, 40), 0.5);
        FillShape(bitmap, {int(x) - 1, int(y) - 1, int(x) + 13, int(y) + 12},
                  RoundRect(x + 0.5, y + 0.5, x + 10.5, y + 8.5, 1.5), cards[i]);
      }
      break;
    }
    case 1: {  // wallpaper: a framed landscape with a sun
      gfx::Rect box{int(cx) - 11, int(cy) - 9, int(cx) + 11, int(cy) + 10};
      FillShape(bitmap, box, RoundRect(cx - 10, cy - 8, cx + 10, cy + 8, 2), ink);
      // Inset by 1.5, so the ink below stays visible as the frame.
      FillShape(bitmap, box, RoundRect(cx - 8.5, cy - 6.5, cx + 8.5, cy + 6.5, 1), [&](int, int y) {
        return Lerp(Rgb(90, 170, 255), Rgb(190, 230, 255), (y - cy + 7) / 14);
      });
      FillShape(bitmap, box, Circle(cx + 4, cy - 2.5, 2.5), Rgb(255, 200, 60));
      // Both hills stand on the lower inner edge of the frame at cy + 6.5. The second is painted
      // later and overlaps the first.
      FillShape(bitmap, box, Triangle(cx - 8.5, cy + 6.5, cx - 3, cy - 2, cx + 3, cy + 6.5),
                Rgb(60, 150, 80));
      FillShape(bitmap, box, Triangle(cx - 2, cy + 6.5, cx + 3.5, cy + 1, cx + 8.5, cy + 6.5),
                Rgb(40, 120, 70));
      break;
    }
    case 2: {  // programs: a grid of tiles
      const Color tiles[] = {Rgb(255, 120, 120), Rgb(120, 200, 255), Rgb(150, 230, 120),
                             Rgb(255, 200, 90)};
      for (int i = 0; i < 4; ++i) {
        // Counts across, then down: tile 3 is column 1, row 1, and starts at (cx + 1, cy + 1).
        const int column = i % 2, row = i / 2;
        double x = cx - 9 + column * 10, y = cy - 9 + row * 10;
        FillShape(bitmap, {int(x) - 1, int(y) - 1, int(x) + 10, int(y) + 10},
                  RoundRect(x, y, x + 8, y + 8, 2), tiles[i]);
      }
      break;
    }
    default: {  // sounds: a speaker with waves
      gfx::Rect box{int(cx) - 11, int(cy) - 11, int(cx) + 12, int(cy) + 12};
      FillShape(bitmap, box, RoundRect(cx - 9, cy - 3.5, cx - 4, cy + 3.5, 1), ink);
      // The cone has four corners, so it is painted as two triangles that share the diagonal from
      // (cx - 5, cy - 3.5) to (cx + 1, cy + 8.5).
      FillShape(bitmap, box, Triangle(cx - 5, cy - 3.5, cx + 1, cy - 8.5, cx + 1, cy + 8.5), ink);
      FillShape(bitmap, box, Triangle(cx - 5, cy - 3.5, cx + 1, cy + 8.5, cx - 5, cy + 3.5), ink);
      auto arc = [&](double r) {
        // Copies r, cx and cy, because the returned test is called after arc has returned and its
        // r is gone.
        return [=](double x, double y) {
          double dx = x - (cx + 1), dy = y - cy;
          double d = std::sqrt(dx * dx + dy * dy);
          // A ring 1.8 wide, cut to the part right of the speaker where the height is under 1.3
          // times the distance across, about 52 degrees up and down.
          return dx > 0 && std::fabs(dy) < dx * 1.3 && d <= r + 0.9 && d >= r - 0.9;
        };
      };
      FillShape(bitmap, box, arc(4.5), ink);
      FillShape(bitmap, box, arc(8.5), ink, 0.8);
      break;
    }
  }
}

// One row of the menu, plain on the background or with the focus.
void Row(Bitmap& bitmap, int index, bool focused) {
  gfx::Rect r = RowRect(index);
  // The half-pixel inset puts the outline through the middle of the edge pixels, which are then
  // half covered and look smooth.
  double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
  if (focused) {
    // Opaque on purpose: MakeDemo draws the focus over a copy that already has the plain row,
    // whose text and icon must disappear. The next fill is inset by 1.5 and leaves this white as a
    // rim.
    FillShape(bitmap, r, RoundRect(l, t, rr, b, 7), gfx::kWhite);
    FillShape(bitmap, r, RoundRect(l + 1.5, t + 1.5, rr - 1.5, b - 1.5, 5.5), [&](int x, int y) {
      Color c = Lerp(kFocusLeft, kFocusRight, (x - r.left) / double(r.Width()));
      // A sheen that fades downwards: 22 percent white at the top, 11 percent halfway down the 32
      // pixels.
      return Mix(c, gfx::kWhite, 0.22 * (1.0 - (y - r.top) / double(r.Height())));
    });
  } else {
    // Both fills are translucent, so the background shows through the plain rows. The darker one,
    // a pixel smaller, leaves the lighter one as an outline.
    FillShape(bitmap, r, RoundRect(l, t, rr, b, 7), Rgb(200, 210, 255), 0.28);
    FillShape(bitmap, r, RoundRect(l + 1, t + 1, rr - 1, b - 1, 6), Rgb(16, 18, 48), 0.55);
  }
  // The digit that starts the action.
  double bx = r.left + 13, by = r.top + r.Height() / 2.0;
  FillShape(bitmap, Around(bx, by, 9), Circle(bx, by, 8.5),
            focused ? Rgb(255, 255, 255) : Rgb(255, 170, 60));
  gfx::Font digit(-12, gfx::kFontWeightBold);
  // The digit is index + 1, while the idx in the menu document counts from 0: the first row shows
  // 1 and has idx 0.
  Text(bitmap, digit, focused ? kFocusRight : Rgb(40, 24, 60),
       {int(bx) - 8, int(by) - 8, int(bx) + 9, int(by) + 9},
       os::FromUtf8(std::to_string(index + 1)),
       gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);

  // Measured from the row's left edge, the disc ends at 21.5, the icon spans at most 12 to either
  // side of 38, and the text starts at 54, so the three do not touch.
  Icon(bitmap, index, r.left + 38, by, focused);

  gfx::Font name(-14, gfx::kFontWeightBold);
  gfx::Font detail(-10);
  int textLeft = r.left + 54;
  Color shadow = focused ? Rgb(150, 40, 60) : Rgb(0, 0, 20);
  ShadowedText(bitmap, name, gfx::kWhite, shadow, {textLeft, r.top + 2, r.right - 4, r.top + 19},
               kEntries[index].name, gfx::DT_LEFT | gfx::DT_SINGLELINE);
  Text(bitmap, detail, focused ? Rgb(255, 244, 236) : Rgb(180, 188, 230),
       {textLeft, r.top + 18, r.right - 4, r.bottom - 1}, kEntries[index].detail,
       gfx::DT_LEFT | gfx::DT_SINGLELINE);
}

// The rectangle must lie within the source. Its top left corner becomes (0, 0) of the result.
Bitmap Crop(const Bitmap& from, const gfx::Rect& r) {
  Bitmap out(r.Width(), r.Height());
  for (int y = 0; y < r.Height(); ++y) {
    for (int x = 0; x < r.Width(); ++x) out.SetPixel(x, y, from.GetPixel(r.left + x, r.top + y));
  }
  return out;
}

// The launcher's About picture: the suite's mark and name.
Bitmap AboutPicture() {
  Bitmap bitmap(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bitmap.SetPixel(x, y, Lerp(kSkyTop, kSkyBottom, y / double(kHeight)));
    }
  }
  double cx = kWidth / 2.0, cy = 58;
  FillShape(bitmap, Around(cx, cy, 36), Circle(cx, cy, 34), Rgb(255, 255, 255), 0.08);
  FillShape(bitmap, Around(cx, cy, 30), Circle(cx, cy, 28), [&](int x, int y) {
    // The sum x + y runs the gradient along the diagonal. The centre gives 40 / 80 = 0.5, and the
    // disc's radius of 28 moves the sum by less than 40 either way, so the ends are barely
    // reached.
    return Lerp(kFocusLeft, kFocusRight, (x + y - cx - cy + 40) / 80.0);
  });
  // A stylised phone in the disc.
  FillShape(bitmap, Around(cx, cy, 22), RoundRect(cx - 11, cy - 19, cx + 11, cy + 19, 4),
            gfx::kWhite);
  FillShape(
      bitmap, Around(cx, cy, 22), RoundRect(cx - 8, cy - 14, cx + 8, cy + 9, 1.5),
      [&](int, int y) { return Lerp(Rgb(60, 90, 200), Rgb(120, 60, 170), (y - cy + 14) / 23); });
  FillShape(bitmap, Around(cx, cy, 22), Circle(cx, cy + 14, 2.2), kFocusRight);
  for (int i = 0; i < 3; ++i) {
    // The bars start at cy - 10, cy - 4 and cy + 2; the last ends at cy + 5.5, inside the screen's
    // lower edge at cy + 9.
    double y = cy - 10 + i * 6;
    FillShape(bitmap, Around(cx, cy, 22), RoundRect(cx - 5, y, cx + 5, y + 3.5, 1.2),
              i == 1 ? kAccent : Rgb(200, 210, 255));
  }
  gfx::Font big(-20, gfx::kFontWeightBold);
  gfx::Font small(-11);
  ShadowedText(bitmap, big, gfx::kWhite, Rgb(8, 10, 30), {0, 96, kWidth, 122}, u"Stylekit +",
               gfx::DT_CENTER | gfx::DT_SINGLELINE);
  Text(bitmap, small, Rgb(200, 204, 240), {0, 124, kWidth, 140}, u"Norvane",
       gfx::DT_CENTER | gfx::DT_SINGLELINE);
  FillShape(bitmap, {40, 146, 136, 148}, RoundRect(40, 146, 136, 147.5, 0.7), kAccent);
  Text(bitmap, small, Rgb(220, 222, 250), {0, 152, kWidth, 168}, u"Версия 1.0",
       gfx::DT_CENTER | gfx::DT_SINGLELINE);
  return bitmap;
}

// The program icon: the mark alone, 32 x 32.
Bitmap IconPicture() {
  // The fill colour stays visible in the corners outside the circle.
  Bitmap bitmap(32, 32, kSkyTop);
  FillShape(bitmap, {0, 0, 32, 32}, Circle(16, 16, 15.5),
            [](int x, int y) { return Lerp(kFocusLeft, kFocusRight, (x + y) / 62.0); });
  FillShape(bitmap, {0, 0, 32, 32}, RoundRect(10, 5, 22, 27, 2.5), gfx::kWhite);
  FillShape(bitmap, {0, 0, 32, 32}, RoundRect(12, 8, 20, 21, 1), Rgb(60, 90, 200));
  FillShape(bitmap, {0, 0, 32, 32}, Circle(16, 24, 1.4), kFocusRight);
  return bitmap;
}

// Three times the size, for looking at the pictures closely.
Bitmap Enlarged(const Bitmap& from) {
  Bitmap out(from.width() * 3, from.height() * 3);
  for (int y = 0; y < out.height(); ++y) {
    // Integer division repeats each source pixel in a 3 x 3 block, so single pixels stay sharp
    // instead of being smoothed.
    for (int x = 0; x < out.width(); ++x) out.SetPixel(x, y, from.GetPixel(x / 3, y / 3));
  }
  return out;
}

// --- files ------------------------------------------------------------------

void MakeFolders(const std::string& path) {
  // Makes each parent before its child: "a/b" makes "a" and then "a/b". Starting at 1 skips a
  // leading slash, which would give an empty name. Results of mkdir are not looked at, since a
  // folder that exists also reports an error; a folder that is really missing shows when a file is
  // written into it.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

// Writes beside the target and renames at the end, so a failed write leaves an earlier file at
// that path as it was.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the test, so the file is closed even after a short write. Its result
  // counts because buffered bytes may reach the disk only then.
  if (std::fclose(out) != 0 || !written) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WriteBmp(const Bitmap& bitmap, const std::string& path) {
  const std::vector<uint8_t> file = gfx::EncodeBmp(bitmap);
  return WriteFile(path, std::string(file.begin(), file.end()));
}

// A GIF with the picture's 256 most used colours; every other colour takes
// the nearest of them.
bool WriteGif(const Bitmap& bitmap, const std::string& path) {
  std::map<Color, int> uses;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) ++uses[bitmap.GetPixel(x, y)];
  }
  std::vector<std::pair<int, Color>> ranked;
  // Negated counts make the ascending sort put the most used colour first: 9 uses sort as -9,
  // ahead of -5. Equal counts are ordered by colour value, so the same picture gives the same
  // palette on each run.
  for (auto [color, count] : uses) ranked.push_back({-count, color});
  std::sort(ranked.begin(), ranked.end());
  if (ranked.size() > 256) ranked.resize(256);
  std::vector<Color> palette;
  for (auto& entry : ranked) palette.push_back(entry.second);
  std::map<Color, int> index;
  auto nearest = [&](Color c) {
    // Each colour is searched for once and then remembered, as pictures repeat their colours a
    // lot. With 256 colours or fewer every colour finds itself at distance 0, and nothing is lost.
    auto found = index.find(c);
    if (found != index.end()) return found->second;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      long dr = gfx::RedOf(c) - gfx::RedOf(palette[i]);
      long dg = gfx::GreenOf(c) - gfx::GreenOf(palette[i]);
      long db = gfx::BlueOf(c) - gfx::BlueOf(palette[i]);
      // Weighted so that a difference in green counts most and one in blue least.
      long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      // The strict comparison keeps the earlier entry on a tie, which is the more used colour.
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<int>(i);
      }
    }
    index[c] = best;
    return best;
  };

  // A GIF colour table has a power of two entries, at least two. This finds the smallest that
  // fits: 3 colours take 2 bits, 200 take 8. Entries past the palette stay zero and no pixel
  // refers to them.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
  std::vector<GifColorType> colors(1u << bits);
  for (size_t i = 0; i < palette.size(); ++i) {
    colors[i] = {gfx::RedOf(palette[i]), gfx::GreenOf(palette[i]), gfx::BlueOf(palette[i])};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName((path + ".tmp").c_str(), false, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
  // Stops at the first step that fails, a missing map included; the loop below then writes no
  // lines.
  bool ok = map &&
            EGifPutScreenDesc(gif, bitmap.width(), bitmap.height(), bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, bitmap.width(), bitmap.height(), false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(bitmap.width());
  for (int y = 0; ok && y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) line[x] = nearest(bitmap.GetPixel(x, y));
    ok = EGifPutLine(gif, line.data(), bitmap.width()) == GIF_OK;
  }
  // The library keeps its own copy of the map, so this one is freed here, whether the steps worked
  // or not.
  GifFreeMapObject(map);
  // The close stands before ok, so it runs after a failure too and frees the encoder.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  // The library creates files that only the owner can read, so the mode is widened before the
  // rename puts the file in place.
  return ok && chmod((path + ".tmp").c_str(), 0644) == 0 &&
         std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

std::string MenuDocument() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The launcher's menu: made by demo/make_artwork with its pictures. -->\n"
      "<menu>\n"
      "  <image normal=\"menu_back.bmp\"/>\n";
  for (size_t i = 0; i < kEntries.size(); ++i) {
    // The first row gives "6,38,170,70": left, top, right, bottom, the same rectangle its focus
    // picture is cut from.
    gfx::Rect r = RowRect(static_cast<int>(i));
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    // The texts go in as they are, so files, programs and names in kEntries must hold no
    // ampersand, less-than sign or double quote.
    xml += "  <action idx=\"" + std::to_string(i) + "\" rect=\"" + rect + "\" focusimage=\"" +
           kEntries[i].file + "\" hint=\"" + os::ToUtf8(kEntries[i].name) +
           "\" param=\"R:" + kEntries[i].program + "\"/>\n";
  }
  return xml + "</menu>\n";
}

int MakeDemo(const std::string& content, const std::string& preview) {
  std::string folder = content + "/Program Files/Stylekit";
  MakeFolders(folder);
  if (!preview.empty()) MakeFolders(preview);
  Bitmap back = Background();
  // Must come before the background is saved and copied: both the saved picture and the focus
  // pictures need the plain rows.
  for (size_t i = 0; i < kEntries.size(); ++i) Row(back, static_cast<int>(i), false);
  bool ok = WriteBmp(back, folder + "/menu_back.bmp");
  // The call stands before ok here and below, so one failure does not keep the other files from
  // being made, yet still sets the exit status.
  if (!preview.empty()) ok = gfx::SavePng(Enlarged(back), preview + "/menu_back.png") && ok;
  for (size_t i = 0; i < kEntries.size(); ++i) {
    // A fresh copy per entry, or the focus of the earlier rows would stay in the later previews.
    Bitmap focused = back.Clone();
    Row(focused, static_cast<int>(i), true);
    Bitmap picture = Crop(focused, RowRect(static_cast<int>(i)));
    std::string name = kEntries[i].file;
    ok = WriteBmp(picture, folder + "/" + name) && ok;
    if (!preview.empty()) {
      // Shows the whole screen with this row focused, not just the cut-out. Dropping four
      // characters removes ".bmp", so menu_themes.bmp becomes menu_themes.png.
      ok = gfx::SavePng(Enlarged(focused),
                        preview + "/" + name.substr(0, name.size() - 4) + ".png") &&
           ok;
    }
  }
  // Written after the pictures it names.
  ok = WriteFile(folder + "/menu.xml", MenuDocument()) && ok;
  return ok ? 0 : 1;
}

int MakeLauncherResources(const std::string& folder) {
  MakeFolders(folder);
  bool ok = WriteGif(AboutPicture(), folder + "/about.gif");
  ok = WriteGif(IconPicture(), folder + "/icon.gif") && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "demo" && (argc == 3 || argc == 4)) {
    // An empty preview folder means that no PNG copies are made.
    return MakeDemo(argv[2], argc == 4 ? argv[3] : "");
  }
  if (command == "launcher-resources" && argc == 3) return MakeLauncherResources(argv[2]);
  std::fprintf(stderr,
               "usage: make_artwork demo CONTENT_DIR [PREVIEW_DIR]\n"
               "       make_artwork launcher-resources FOLDER\n");
  // Wrong arguments end with 2, a file that could not be made with 1.
  return 2;
}
