// Points and rectangles in pixels; a rectangle holds left..right-1, top..bottom-1.
#pragma once

#include <algorithm>

namespace gfx {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect FromSize(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Inverted edges count as empty too, not just zero width or height.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // {0, 0, 10, 10} with {5, 5, 20, 8} gives {5, 5, 10, 8}.
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    // Rectangles that merely touch, such as 0..10 and 10..20, share no pixel. Every empty result
    // becomes all zeros, so it equals Rect{}.
    return r.IsEmpty() ? Rect{} : r;
  }
  // The smallest rectangle holding both; an empty rectangle adds nothing.
  Rect Union(const Rect& o) const {
    // When both are empty, `o` comes back with its own edges, not zeroed.
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  // Compares edges, so two empty rectangles at different places are unequal.
  bool operator==(const Rect&) const = default;
};

}  // namespace gfx
