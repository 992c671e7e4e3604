#include "platform/gfx/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gfx/coverage_blend.h"
#include "platform/gfx/text_log.h"

namespace gfx {
namespace {

// Colour keys are compared without the top byte, so whatever it holds cannot spoil a match.
constexpr Color kRgbMask = 0x00FFFFFF;

// The remainder with the divisor's sign, so tiles repeat left of the origin.
int FloorMod(int64_t value, int divisor) {
  // C++ division truncates towards zero, so -1 % 8 is -1; adding the divisor gives 7, the last
  // column of the tile to the left.
  int64_t r = value % divisor;
  return static_cast<int>(r < 0 ? r + divisor : r);
}

// Nearest neighbour: the source index whose span holds the centre of
// destination pixel `offset` of `destLength`.
int SampleIndex(int sourceStart, int sourceLength, int64_t offset, int destLength) {
  // The sizes of screens and pictures fit in 64 bits, where dividing is far
  // cheaper; 128 bits hold any pair of int rectangles.
  constexpr int64_t kNarrow = int64_t{1} << 30;
  if (offset >= 0 && offset < kNarrow && sourceLength > -kNarrow && sourceLength < kNarrow) {
    const int64_t narrow = (2 * offset + 1) * sourceLength / (int64_t{2} * destLength);
    return static_cast<int>(std::clamp<int64_t>(sourceStart + narrow, -1, INT32_MAX));
  }
  __int128 scaled = (__int128{2} * offset + 1) * sourceLength / (__int128{2} * destLength);
  return static_cast<int>(std::clamp<__int128>(sourceStart + scaled, -1, INT32_MAX));
}

// A line of laid-out text: a range of the processed text and where the
// prefix underline falls in it.
struct TextLine {
  // A half-open range of UTF-16 units in DrawText's `shown`.
  size_t begin = 0;
  size_t end = 0;
  int width = 0;
};

// DrawText's working text and arrays, kept per thread: text drawn on every
// paint allocates nothing once they have grown.
struct TextScratch {
  std::u16string shown;
  std::u16string shortened;
  std::vector<int> advance;
  std::vector<int64_t> before;
  std::vector<TextLine> lines;
};

TextScratch& Scratch() {
  thread_local TextScratch scratch;
  return scratch;
}

// The text as laid out: prefix marks go, and in single-line mode so do line
// ends. `marked` receives the index of the underlined character in the
// result (the last "&x" wins, as one mnemonic per text is all the phone
// shows). A text with nothing to take out is laid out as it is; otherwise
// the result is written to `store`.
std::u16string_view Shown(std::u16string_view text, unsigned flags, std::u16string& store,
                          size_t& marked) {
  const bool singleLine = flags & DT_SINGLELINE;
  const bool prefix = !(flags & DT_NOPREFIX);
  auto goes = [&](char16_t c) {
    return (prefix && c == u'&') || (singleLine && (c == u'\r' || c == u'\n'));
  };
  marked = std::u16string::npos;
  if (std::none_of(text.begin(), text.end(), goes)) return text;
  store.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (singleLine && (c == u'\r' || c == u'\n')) continue;
    if (c == u'&' && prefix) {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        store += u'&';
        ++i;
      } else if (i + 1 < text.size()) {
        marked = store.size();
      }
      continue;
    }
    store += c;
  }
  return store;
}

// The pixels a line of text inks with its cell's top-left at (x, y).
Rect InkOf(const Font& font, std::u16string_view text, int x, int y) {
  Rect ink;
  const int baseline = y + font.Ascent();
  // NextCodePoint moves i on by the units it reads, which is why the loop has no step of its own.
  for (size_t i = 0; i < text.size();) {
    const Glyph& glyph = *font.GlyphOf(NextCodePoint(text, i));
    // A glyph without pixels adds nothing to the ink but still advances x.
    if (glyph.width > 0 && glyph.height > 0) {
      ink = ink.Union(
          Rect::FromSize(x + glyph.left, baseline - glyph.top, glyph.width, glyph.height));
    }
    x += glyph.advance;
  }
  return ink;
}

}  // namespace

Brush Brush::Solid(Color color) {
  Brush brush;
  brush.solid_ = true;
  brush.color_ = color;
  return brush;
}

Brush Brush::Pattern(const Bitmap& tile) {
  Brush brush;
  // The tile is cloned, so later drawing into the caller's bitmap does not change the brush, and
  // copies of the brush share that one clone. An empty tile gives a brush with neither colour nor
  // pattern.
  if (!tile.IsEmpty()) brush.pattern_ = std::make_shared<const Bitmap>(tile.Clone());
  return brush;
}

// Only the address is kept, so the bitmap must outlive the canvas.
Canvas::Canvas(Bitmap& target) : target_(&target), clip_(target.Bounds()) {}

// Starts from the whole target, so it can widen the clip again, whereas IntersectClip can only
// narrow it.
void Canvas::SetClip(const Rect& logical) {
  clip_ = ToBitmap(logical).Intersect(target_->Bounds());
}
void Canvas::IntersectClip(const Rect& logical) {
  clip_ = clip_.Intersect(ToBitmap(logical));
}
void Canvas::ResetClip() {
  clip_ = target_->Bounds();
}

// This and the setters below return the previous value, so that a caller can put it back
// afterwards.
Pen Canvas::SelectPen(const Pen& pen) {
  return std::exchange(pen_, pen);
}
Brush Canvas::SelectBrush(const Brush& brush) {
  return std::exchange(brush_, brush);
}
// The canvas holds just the pointer, so the font must live as long as it is selected.
const Font* Canvas::SelectFont(const Font* font) {
  return std::exchange(font_, font);
}
Color Canvas::SetTextColor(Color color) {
  return std::exchange(textColor_, color);
}
Color Canvas::SetBackgroundColor(Color color) {
  return std::exchange(backgroundColor_, color);
}
BackgroundMode Canvas::SetBackgroundMode(BackgroundMode mode) {
  return std::exchange(backgroundMode_, mode);
}

Color Canvas::GetPixel(Point p) const {
  // Reading ignores the clip, unlike SetPixel.
  return target_->GetPixel(p.x + origin_.x, p.y + origin_.y);
}

void Canvas::SetPixel(Point p, Color color) {
  Point b{p.x + origin_.x, p.y + origin_.y};
  if (clip_.Contains(b)) target_->Row(b.y)[b.x] = color;
}

void Canvas::FillRect(const Rect& rect, const Brush& brush) {
  FillBitmapRect(ToBitmap(rect), brush);
}

void Canvas::FillBitmapRect(const Rect& bitmapRect, const Brush& brush) {
  Rect r = bitmapRect.Intersect(clip_);
  if (r.IsEmpty() || brush.IsNull()) return;
  if (brush.IsSolid()) {
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(target_->Row(y) + r.left, target_->Row(y) + r.right, brush.color());
    return;
  }
  const Bitmap& tile = *brush.pattern();
  int tw = tile.width();
  int th = tile.height();
  for (int y = r.top; y < r.bottom; ++y) {
    // Tiles are aligned to the logical origin, not to the rectangle, so that adjoining fills
    // continue one pattern. With the origin at 0, a tile 8 wide and r.left 10, tx starts at 2: the
    // first run copies up to 6 pixels, and later ones start at the tile's left edge.
    const Color* source = tile.Row(FloorMod(int64_t{y} - origin_.y, th));
    Color* out = target_->Row(y);
    int tx = FloorMod(int64_t{r.left} - origin_.x, tw);
    for (int x = r.left; x < r.right;) {
      int run = std::min(tw - tx, r.right - x);
      std::copy_n(source + tx, run, out + x);
      x += run;
      tx = 0;
    }
  }
}

void Canvas::StampPen(int x, int y) {
  // Past the size of any bitmap a wider pen covers nothing more.
  int w = std::min(pen_.width, 1 << 15);
  if (w == 1) {
    if (clip_.Contains({x, y})) target_->Row(y)[x] = pen_.color;
    return;
  }
  // A width of 3 at x 10 covers 9 to 11; an even width leans left and up, so 4 covers 8 to 11.
  Rect dot = Rect::FromSize(x - w / 2, y - w / 2, w, w).Intersect(clip_);
  for (int row = dot.top; row < dot.bottom; ++row) {
    std::fill(target_->Row(row) + dot.left, target_->Row(row) + dot.right, pen_.color);
  }
}

void Canvas::Line(Point from, Point to, bool includeLast) {
  // Point i of n steps along the major axis has its minor coordinate rounded
  // from the ideal line, so any stretch of the line can be drawn without
  // walking from its start: only the steps that can reach the clip are taken,
  // and a far-off end costs nothing.
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
  const int64_t last = includeLast ? steps : steps - 1;
  if (last < 0) return;
  const int64_t majorStart = xMajor ? from.x : from.y;
  const int64_t minorStart = xMajor ? from.y : from.x;
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t minorLength = std::llabs(xMajor ? dy : dx);
  const int64_t reach = std::min(pen_.width, 1 << 15);
  const int64_t low = (xMajor ? clip_.left : clip_.top) - reach;
  const int64_t high = (xMajor ? clip_.right : clip_.bottom) + reach;  // exclusive
  int64_t first = 0;
  int64_t end = last;
  if (majorStep > 0) {
    first = std::max<int64_t>(first, low - majorStart);
    end = std::min(end, high - 1 - majorStart);
  } else {
    first = std::max<int64_t>(first, majorStart - high + 1);
    end = std::min(end, majorStart - low);
  }
  if (minorLength == 0) {
    // A level or upright line's pen stamps make one rectangle.
    if (first > end || reach <= 0 || minorStart < INT32_MIN / 2 || minorStart > INT32_MAX / 2) {
      return;
    }
    const int64_t a = majorStart + majorStep * first;
    const int64_t b = majorStart + majorStep * end;
    const int width = static_cast<int>(reach);
    const int half = width / 2;
    const int near = static_cast<int>(std::min(a, b)) - half;
    const int far = static_cast<int>(std::max(a, b)) - half + width;
    const int minor = static_cast<int>(minorStart) - half;
    FillBitmapRect(
        xMajor ? Rect{near, minor, far, minor + width} : Rect{minor, near, minor + width, far},
        Brush::Solid(pen_.color));
    return;
  }
  for (int64_t i = first; i <= end; ++i) {
    int64_t minor = minorStart;
    if (steps > 0) {
      __int128 offset = (__int128{2} * i * minorLength + steps) / (__int128{2} * steps);
      minor += minorStep * static_cast<int64_t>(offset);
    }
    int64_t major = majorStart + majorStep * i;
    int64_t x = xMajor ? major : minor;
    int64_t y = xMajor ? minor : major;
    if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) continue;
    StampPen(static_cast<int>(x), static_cast<int>(y));
  }
}

void Canvas::Polyline(std::span<const Point> points) {
  if (pen_.width <= 0 || points.size() < 2) return;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Point a{points[i].x + origin_.x, points[i].y + origin_.y};
    Point b{points[i + 1].x + origin_.x, points[i + 1].y + origin_.y};
    // With a one-pixel pen a segment leaves out its last point, which the next segment draws as
    // its first; the end of an open polyline therefore stays undrawn. Wider pens include it.
    Line(a, b, pen_.width > 1);
  }
}

void Canvas::FrameRect(const Rect& r) {
  // The path returns to its start, so even a one-pixel pen inks all four corners. These are points
  // on the line, so the far edges run along r.right and r.bottom themselves.
  const Point corners[] = {
      {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  Polyline(corners);
}

bool Canvas::CopyFrom(const Rect& dest, const Bitmap& source, const Rect& sourceRect, bool keyed,
                      Color key) {
  if (source.IsEmpty() || dest.IsEmpty() || sourceRect.IsEmpty()) return false;
  if (&source == target_) {
    // Copying within one bitmap reads the pixels as they were before.
    Bitmap before = source.Clone();
    if (before.IsEmpty()) return false;
    return CopyFrom(dest, before, sourceRect, keyed, key);
  }
  Rect d = ToBitmap(dest);
  Rect visible = d.Intersect(clip_);
  if (visible.IsEmpty()) return true;
  int dw = d.Width();
  int dh = d.Height();
  int sw = sourceRect.Width();
  int sh = sourceRect.Height();
  key &= kRgbMask;
  if (sw == dw && sh == dh) {
    CopyUnscaled(visible, source, int64_t{sourceRect.left} - d.left,
                 int64_t{sourceRect.top} - d.top, keyed, key);
    return true;
  }

  std::vector<int> columns(visible.Width());
  for (int x = visible.left; x < visible.right; ++x) {
    int sx = SampleIndex(sourceRect.left, sw, int64_t{x} - d.left, dw);
    columns[x - visible.left] = sx >= 0 && sx < source.width() ? sx : -1;
  }
  bool straight = sw == dw && !keyed;
  for (int y = visible.top; y < visible.bottom; ++y) {
    int sy = SampleIndex(sourceRect.top, sh, int64_t{y} - d.top, dh);
    if (sy < 0 || sy >= source.height()) continue;
    const Color* in = source.Row(sy);
    Color* out = target_->Row(y);
    if (straight) {
      // Same width: the mapped columns are one contiguous run, minus the ends
      // that fall outside the source.
      int first = 0;
      int count = visible.Width();
      while (first < count && columns[first] < 0) ++first;
      while (count > first && columns[count - 1] < 0) --count;
      if (first < count)
        std::memcpy(out + visible.left + first, in + columns[first],
                    sizeof(Color) * (count - first));
      continue;
    }
    for (int i = 0; i < visible.Width(); ++i) {
      int sx = columns[i];
      if (sx < 0) continue;
      Color c = in[sx];
      if (keyed && (c & kRgbMask) == key) continue;
      out[visible.left + i] = c;
    }
  }
  return true;
}

void Canvas::CopyUnscaled(const Rect& visible, const Bitmap& source, int64_t shiftX, int64_t shiftY,
                          bool keyed, Color key) {
  // Each pixel takes the source pixel the shift away (the nearest-neighbour
  // sample of an unscaled copy); the parts that fall outside the source
  // stay as they are.
  const int64_t left = std::max<int64_t>(visible.left, -shiftX);
  const int64_t right = std::min<int64_t>(visible.right, int64_t{source.width()} - shiftX);
  const int64_t top = std::max<int64_t>(visible.top, -shiftY);
  const int64_t bottom = std::min<int64_t>(visible.bottom, int64_t{source.height()} - shiftY);
  if (left >= right || top >= bottom) return;
  const auto count = static_cast<size_t>(right - left);
  for (int64_t y = top; y < bottom; ++y) {
    const Color* in = source.Row(static_cast<int>(y + shiftY)) + (left + shiftX);
    Color* out = target_->Row(static_cast<int>(y)) + left;
    if (!keyed) {
      std::memcpy(out, in, sizeof(Color) * count);
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      if ((in[i] & kRgbMask) != key) out[i] = in[i];
    }
  }
}

bool Canvas::Copy(const Rect& dest, const Bitmap& source, Point sourceTopLeft) {
  // Taking the size from dest makes the scale one to one.
  Rect sourceRect = Rect::FromSize(sourceTopLeft.x, sourceTopLeft.y, dest.Width(), dest.Height());
  return CopyFrom(dest, source, sourceRect, false, 0);
}

bool Canvas::StretchCopy(const Rect& dest, const Bitmap& source, const Rect& sourceRect) {
  return CopyFrom(dest, source, sourceRect, false, 0);
}

bool Canvas::TransparentCopy(const Rect& dest, const Bitmap& source, const Rect& sourceRect,
                             Color key) {
  return CopyFrom(dest, source, sourceRect, true, key);
}

bool Canvas::Copy(const Rect& dest, const Canvas& source, Point sourceTopLeft) {
  // The point is shifted by the source canvas's own origin; that canvas's clip plays no part in
  // reading.
  Point p{sourceTopLeft.x + source.origin_.x, sourceTopLeft.y + source.origin_.y};
  return Copy(dest, *source.target_, p);
}

bool Canvas::StretchCopy(const Rect& dest, const Canvas& source, const Rect& sourceRect) {
  return StretchCopy(dest, *source.target_, source.ToBitmap(sourceRect));
}

bool Canvas::TransparentCopy(const Rect& dest, const Canvas& source, const Rect& sourceRect,
                             Color key) {
  return TransparentCopy(dest, *source.target_, source.ToBitmap(sourceRect), key);
}

// ---- text ----

Size Canvas::TextExtent(std::u16string_view text) const {
  if (!HasFont()) return {};
  return {font_->TextWidth(text), font_->Height()};
}

void Canvas::TextOut(Point topLeft, std::u16string_view text) {
  if (!HasFont()) return;
  DrawLine(topLeft.x + origin_.x, topLeft.y + origin_.y, text, clip_, -1);
}

void Canvas::DrawLine(int x, int y, std::u16string_view text, const Rect& clip, int underline) {
  const Font& font = *font_;
  int baseline = y + font.Ascent();
  if (backgroundMode_ == BackgroundMode::kOpaque) {
    FillBitmapRect(Rect{x, y, x + font.TextWidth(text), y + font.Height()}.Intersect(clip),
                   Brush::Solid(backgroundColor_));
  }
  int penX = x;
  int index = 0;
  for (size_t i = 0; i < text.size(); ++index) {
    const Glyph& glyph = *font.GlyphOf(NextCodePoint(text, i));
    Rect box = Rect::FromSize(penX + glyph.left, baseline - glyph.top, glyph.width, glyph.height);
    Rect ink = box.Intersect(clip);
    for (int row = ink.top; row < ink.bottom; ++row) {
      const uint8_t* coverage = glyph.coverage.data() + (row - box.top) * glyph.width - box.left;
      BlendByCoverage(target_->Row(row) + ink.left, coverage + ink.left, ink.Width(), textColor_);
    }
    if (index == underline) {
      int lineY = baseline + std::max(1, font.Descent() / 3);
      Rect bar = Rect{penX, lineY, penX + glyph.advance, lineY + 1}.Intersect(clip);
      if (!bar.IsEmpty())
        std::fill(target_->Row(bar.top) + bar.left, target_->Row(bar.top) + bar.right, textColor_);
    }
    penX += glyph.advance;
  }
}

int Canvas::DrawText(std::u16string_view text, Rect& rect, unsigned flags) {
  if (!HasFont()) {
    if (flags & DT_CALCRECT) rect = {rect.left, rect.top, rect.left, rect.top};
    return 0;
  }
  const Font& font = *font_;
  const bool singleLine = flags & DT_SINGLELINE;

  TextScratch& scratch = Scratch();
  size_t marked = std::u16string::npos;
  const std::u16string_view shown = Shown(text, flags, scratch.shown, marked);

  // Advances per UTF-16 unit (the second unit of a pair gets 0), and their
  // running sums so that any run's width is one subtraction.
  std::vector<int>& advance = scratch.advance;
  advance.assign(shown.size(), 0);
  for (size_t i = 0; i < shown.size();) {
    size_t start = i;
    advance[start] = font.GlyphOf(NextCodePoint(shown, i))->advance;
  }
  std::vector<int64_t>& before = scratch.before;
  before.assign(shown.size() + 1, 0);
  for (size_t i = 0; i < shown.size(); ++i) before[i + 1] = before[i] + advance[i];
  auto widthOf = [&](size_t begin, size_t end) {
    return static_cast<int>(std::min<int64_t>(before[end] - before[begin], INT32_MAX));
  };

  std::vector<TextLine>& lines = scratch.lines;
  lines.clear();
  const int maxWidth = rect.Width();
  auto addParagraph = [&](size_t begin, size_t end) {
    if (!(flags & DT_WORDBREAK) || singleLine) {
      lines.push_back({begin, end, widthOf(begin, end)});
      return;
    }
    size_t start = begin;
    do {
      // Words go on the line while they fit; the first word always goes.
      size_t cut = start;
      size_t i = start;
      while (true) {
        size_t wordEnd = i;
        while (wordEnd < end && shown[wordEnd] != u' ') ++wordEnd;
        if (cut != start && widthOf(start, wordEnd) > maxWidth) break;
        cut = wordEnd;
        i = wordEnd;
        while (i < end && shown[i] == u' ') ++i;
        if (i >= end) break;
      }
      if ((flags & DT_EDITCONTROL) && widthOf(start, cut) > maxWidth) {
        // A word wider than the line is broken after its last character
        // that fits (one at least, the second half of a pair with it).
        size_t fits = start + 1;
        while (fits < cut && (advance[fits] == 0 || widthOf(start, fits + 1) <= maxWidth)) ++fits;
        while (fits < cut && advance[fits] == 0) ++fits;
        cut = fits;
      }
      lines.push_back({start, cut, widthOf(start, cut)});
      start = cut;
      while (start < end && shown[start] == u' ') ++start;
    } while (start < end);
  };
  if (singleLine) {
    addParagraph(0, shown.size());
  } else {
    size_t begin = 0;
    for (size_t i = 0; i <= shown.size(); ++i) {
      if (i < shown.size() && shown[i] != u'\n' && shown[i] != u'\r') continue;
      addParagraph(begin, i);
      if (i + 1 < shown.size() && shown[i] == u'\r' && shown[i + 1] == u'\n') ++i;
      begin = i + 1;
    }
  }

  const int lineHeight = font.Height();
  // Wrapped lines that the rectangle cannot hold go, and the last one kept
  // ends with the ellipsis.
  size_t ellipsisLine = lines.size();
  if ((flags & DT_END_ELLIPSIS) && !singleLine && lineHeight > 0 &&
      static_cast<int64_t>(lines.size()) * lineHeight > rect.Height()) {
    const size_t kept = static_cast<size_t>(std::max(1, rect.Height() / lineHeight));
    if (kept < lines.size()) {
      lines.resize(kept);
      ellipsisLine = kept - 1;
    }
  }
  const int total = lineHeight * static_cast<int>(lines.size());
  if (flags & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, line.width);
    rect.right = rect.left + widest;
    rect.bottom = rect.top + total;
    return total;
  }

  int top = rect.top;
  if (flags & DT_VCENTER) {
    top = rect.top + (rect.Height() - total) / 2;
  } else if (flags & DT_BOTTOM) {
    top = rect.bottom - total;
  }
  Rect clip = (flags & DT_NOCLIP) ? clip_ : ToBitmap(rect).Intersect(clip_);
  static constexpr std::u16string_view kEllipsis = u"\u2026";
  DrawnText* record = nullptr;
  DrawnText drawn;
  if (TextLog::Active()) {
    record = &drawn;
    drawn.text = std::u16string(shown);
    drawn.box = ToBitmap(rect);
    drawn.clip = clip;
    drawn.flags = flags;
    drawn.lineHeight = lineHeight;
    drawn.target = target_;
  }
  for (size_t index = 0; index < lines.size(); ++index) {
    const TextLine& line = lines[index];
    std::u16string_view part = shown.substr(line.begin, line.end - line.begin);
    size_t kept = line.end;  // end of the text's own characters on the line
    int width = line.width;
    const bool lastKept = index == ellipsisLine;
    if ((flags & DT_END_ELLIPSIS) && (width > maxWidth || lastKept)) {
      int room = maxWidth - font.TextWidth(kEllipsis);
      while (kept > line.begin && width > room) width -= advance[--kept];
      std::u16string& shortened = scratch.shortened;
      shortened.assign(shown.substr(line.begin, kept - line.begin));
      shortened += kEllipsis;
      part = shortened;
      width = font.TextWidth(part);
    }
    int x = rect.left;
    if (flags & DT_CENTER) {
      x = rect.left + (rect.Width() - width) / 2;
    } else if (flags & DT_RIGHT) {
      x = rect.right - width;
    }
    int underline = -1;
    if (marked != std::u16string::npos && marked >= line.begin && marked < kept) {
      // DrawLine counts code points, not UTF-16 units.
      underline = 0;
      for (size_t i = line.begin; i < marked;) {
        NextCodePoint(shown, i);
        ++underline;
      }
    }
    // Lines wholly above or below the clip leave no ink.
    if (top + origin_.y < clip.bottom && top + origin_.y + lineHeight > clip.top) {
      DrawLine(x + origin_.x, top + origin_.y, part, clip, underline);
    }
    if (record) {
      record->lines.push_back(Rect::FromSize(x + origin_.x, top + origin_.y, width, lineHeight));
      record->inks.push_back(InkOf(font, part, x + origin_.x, top + origin_.y));
      record->shortened = record->shortened || kept != line.end || lastKept;
    }
    top += lineHeight;
  }
  if (record) TextLog::Record(std::move(drawn));
  return total;
}

// ---- state saver ----

CanvasState::CanvasState(Canvas& canvas)
    : canvas_(canvas),
      clip_(canvas.clip_),
      origin_(canvas.origin_),
      pen_(canvas.pen_),
      brush_(canvas.brush_),
      font_(canvas.font_),
      textColor_(canvas.textColor_),
      backgroundColor_(canvas.backgroundColor_),
      backgroundMode_(canvas.backgroundMode_) {}

// The saved state returns however the scope is left. The canvas must still exist at this point,
// and nested savers must end in reverse order, as block scopes make them do.
CanvasState::~CanvasState() {
  canvas_.clip_ = clip_;
  canvas_.origin_ = origin_;
  canvas_.pen_ = pen_;
  canvas_.brush_ = brush_;
  canvas_.font_ = font_;
  canvas_.textColor_ = textColor_;
  canvas_.backgroundColor_ = backgroundColor_;
  canvas_.backgroundMode_ = backgroundMode_;
}

}  // namespace gfx
