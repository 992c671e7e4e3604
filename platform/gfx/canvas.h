// The device context: a canvas drawing into a Bitmap it does not own.
//
// Coordinates are logical: logical (0, 0) is the canvas origin, a point of the
// bitmap (a child window's corner). The clip rectangle is kept in bitmap
// coordinates and is always inside the bitmap, so no operation writes a pixel
// outside it. Pen, brush, font, colours and background mode are the selected
// state, as on the phone; CanvasState saves and restores them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"

namespace gfx {

// Text layout flags as the phone numbers them.
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_EDITCONTROL = 0x2000;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

enum class BackgroundMode { kTransparent = 1, kOpaque = 2 };

// A solid colour, a pattern (a bitmap tiled from the canvas origin) or
// nothing. Brushes are cheap values; a pattern brush shares its own copy of
// the tile, so the bitmap it was made from may go away.
class Brush {
 public:
  Brush() = default;  // the null brush: fills nothing
  static Brush Solid(Color color);
  // An empty tile gives the null brush.
  static Brush Pattern(const Bitmap& tile);

  bool IsNull() const { return !solid_ && !pattern_; }
  bool IsSolid() const { return solid_; }
  Color color() const { return color_; }
  const Bitmap* pattern() const { return pattern_.get(); }

 private:
  bool solid_ = false;
  Color color_ = kBlack;
  std::shared_ptr<const Bitmap> pattern_;
};

// A solid pen; width 0 draws nothing.
struct Pen {
  Color color = kBlack;
  int width = 1;
  bool operator==(const Pen&) const = default;
};

class Canvas {
 public:
  // The whole bitmap, origin at its top-left corner.
  explicit Canvas(Bitmap& target);
  Canvas(Canvas&&) noexcept = default;
  Canvas& operator=(Canvas&&) noexcept = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Bitmap& target() { return *target_; }
  const Bitmap& target() const { return *target_; }
  int BitsPerPixel() const { return 32; }
  int PixelsPerInch() const { return 96; }

  // The bitmap point that logical (0, 0) names.
  Point Origin() const { return origin_; }
  void SetOrigin(Point bitmapPoint) { origin_ = bitmapPoint; }

  // Clip rectangle in logical coordinates. Setting it intersects with the
  // bitmap; ResetClip makes it the whole bitmap.
  Rect Clip() const { return clip_.Offset(-origin_.x, -origin_.y); }
  void SetClip(const Rect& logical);
  void IntersectClip(const Rect& logical);
  void ResetClip();

  // Selection returns what was selected before.
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  // The font is not owned and must outlive its selection; null selects none
  // (text then draws nothing).
  const Font* SelectFont(const Font* font);
  Color SetTextColor(Color color);
  Color SetBackgroundColor(Color color);
  BackgroundMode SetBackgroundMode(BackgroundMode mode);
  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font* font() const { return font_; }
  Color textColor() const { return textColor_; }
  Color backgroundColor() const { return backgroundColor_; }
  BackgroundMode backgroundMode() const { return backgroundMode_; }

  Color GetPixel(Point p) const;  // black outside the bitmap
  void SetPixel(Point p, Color color);

  void FillRect(const Rect& rect, const Brush& brush);
  void FillRect(const Rect& rect, Color color) { FillRect(rect, Brush::Solid(color)); }
  // Fills with the background colour, whatever the background mode: an
  // opaque empty text output over the rectangle.
  void FillBackground(const Rect& rect) { FillRect(rect, backgroundColor_); }

  // Lines with the selected pen through the points in order. A 1-pixel pen
  // leaves out the last point, as the phone does; a wider pen covers
  // width x width pixels around each point of the line, from (x - width / 2,
  // y - width / 2), last point included.
  void Polyline(std::span<const Point> points);
  // The closed outline through (left, top), (right, top), (right, bottom),
  // (left, bottom) with the selected pen.
  void FrameRect(const Rect& rect);

  // Copies a dest-sized block of `source` from `sourceTopLeft` to `dest`.
  // Source pixels outside the source bitmap are not copied. Returns false
  // when there is nothing to copy from (empty source or empty dest).
  bool Copy(const Rect& dest, const Bitmap& source, Point sourceTopLeft);
  // Nearest-neighbour scaling of `sourceRect` onto `dest`; the cost follows
  // the destination's pixels, not the source's.
  bool StretchCopy(const Rect& dest, const Bitmap& source, const Rect& sourceRect);
  // As StretchCopy (a plain copy when the sizes match), leaving out source
  // pixels of colour `key`: the destination keeps its pixels there.
  bool TransparentCopy(const Rect& dest, const Bitmap& source, const Rect& sourceRect, Color key);
  // The same from another canvas, its source points in its logical
  // coordinates; the source may be this canvas.
  bool Copy(const Rect& dest, const Canvas& source, Point sourceTopLeft);
  bool StretchCopy(const Rect& dest, const Canvas& source, const Rect& sourceRect);
  bool TransparentCopy(const Rect& dest, const Canvas& source, const Rect& sourceRect, Color key);

  // Text in the selected font and text colour, its cell filled with the
  // background colour first when the mode is opaque. (x, y) is the top-left
  // of the cell.
  void TextOut(Point topLeft, std::u16string_view text);
  // Width and height (the font's cell height) of one line of text.
  Size TextExtent(std::u16string_view text) const;
  // Text laid out in `rect` by the DT_ flags; returns the height of the text
  // laid out. Without DT_SINGLELINE "\n" (and "\r\n") breaks lines, and
  // DT_WORDBREAK wraps at spaces to the rectangle's width (a word wider than
  // the rectangle keeps a line of its own; with DT_EDITCONTROL it is broken
  // between characters instead). DT_VCENTER and DT_BOTTOM place the
  // whole block of lines. Without DT_NOCLIP ink stays inside `rect`. Without
  // DT_NOPREFIX "&x" underlines x and "&&" is "&". DT_END_ELLIPSIS ends a line
  // too wide with "…". DT_CALCRECT draws nothing and sets rect's right and
  // bottom to hold the text.
  int DrawText(std::u16string_view text, Rect& rect, unsigned flags);
  int DrawText(std::u16string_view text, const Rect& rect, unsigned flags) {
    Rect copy = rect;
    return DrawText(text, copy, flags & ~DT_CALCRECT);
  }

 private:
  friend class CanvasState;
  bool HasFont() const { return font_ && font_->IsValid(); }
  Rect ToBitmap(const Rect& logical) const { return logical.Offset(origin_.x, origin_.y); }
  void FillBitmapRect(const Rect& bitmapRect, const Brush& brush);
  void StampPen(int x, int y);
  void Line(Point from, Point to, bool includeLast);
  // One line of text with its cell's top-left at bitmap (x, y), clipped to
  // `clip` (bitmap coordinates, inside clip_). `underline` is the index of
  // the character to underline, or -1.
  void DrawLine(int x, int y, std::u16string_view text, const Rect& clip, int underline);
  bool CopyFrom(const Rect& dest, const Bitmap& source, const Rect& sourceRect, bool keyed,
                Color key);
  // CopyFrom when the source is as large as the destination: bitmap pixel
  // (x, y) of `visible` (inside the clip) takes source pixel
  // (x + shiftX, y + shiftY).
  void CopyUnscaled(const Rect& visible, const Bitmap& source, int64_t shiftX, int64_t shiftY,
                    bool keyed, Color key);

  Bitmap* target_;
  Rect clip_;
  Point origin_;
  Pen pen_;
  Brush brush_ = Brush::Solid(kWhite);
  const Font* font_ = nullptr;
  Color textColor_ = kBlack;
  Color backgroundColor_ = kWhite;
  BackgroundMode backgroundMode_ = BackgroundMode::kOpaque;
};

// Saves a canvas's selected state — pen, brush, font, colours, background
// mode, clip and origin — and puts it back when it goes out of scope.
class CanvasState {
 public:
  explicit CanvasState(Canvas& canvas);
  ~CanvasState();
  CanvasState(const CanvasState&) = delete;
  CanvasState& operator=(const CanvasState&) = delete;

 private:
  Canvas& canvas_;
  Rect clip_;
  Point origin_;
  Pen pen_;
  Brush brush_;
  const Font* font_;
  Color textColor_;
  Color backgroundColor_;
  BackgroundMode backgroundMode_;
};

}  // namespace gfx
