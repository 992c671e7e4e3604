// A record of every text the canvases lay out while a TextLog lives: what
// was drawn, into which rectangle, in which font and where each line went.
// Checks that every text of a screen fits its rectangle read it; drawing
// itself never depends on it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/rect.h"

namespace gfx {

class Bitmap;

struct DrawnText {
  std::u16string text;      // as laid out: prefix marks gone
  Rect box;                 // the layout rectangle, in the target's pixels
  Rect clip;                // what the canvas let through, in the target's pixels
  unsigned flags = 0;       // the DT_ flags
  int lineHeight = 0;       // the font's cell
  std::vector<Rect> lines;  // each line's cell as placed, its advances wide
  std::vector<Rect> inks;   // each line's inked pixels
  bool shortened = false;   // a line was ended with an ellipsis
  const Bitmap* target = nullptr;
};

class TextLog {
 public:
  // Records from now on, on every thread; only one log at a time.
  TextLog();
  ~TextLog();
  TextLog(const TextLog&) = delete;
  TextLog& operator=(const TextLog&) = delete;

  // What was recorded since the last call.
  std::vector<DrawnText> Take();

  // Called by the canvas for each text it lays out.
  static bool Active();
  static void Record(DrawnText text);

 private:
  std::mutex mutex_;
  std::vector<DrawnText> texts_;
};

}  // namespace gfx
