// The emulator's face: the phone's screen magnified 1x to 4x above a drawn
// keypad (two soft keys, the arrows around Enter, Back, the digits, * and
// #), with a playing sound and the vibration shown in a strip above the
// screen. It
// draws into a bitmap and finds the key under a point, so the SDL window
// only copies pixels and passes clicks on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"

namespace phone {

class PhoneSkin {
 public:
  static constexpr int kMinScale = 1;
  static constexpr int kMaxScale = 4;
  static constexpr int kDefaultScale = 2;

  // A scale outside 1..4 is clamped.
  explicit PhoneSkin(int scale);

  int scale() const { return scale_; }
  int width() const;
  int height() const;

  struct Indicators {
    bool sound = false;
    bool vibration = false;
  };
  // The whole face; `pressed` (a key code, 0 none) is drawn held down.
  gfx::Bitmap Render(const gfx::Bitmap& screen, const Indicators& indicators,
                     uint32_t pressed) const;
  // The key code under a point of the face, 0 for none.
  uint32_t KeyAt(int x, int y) const;

  struct Key {
    uint32_t code;
    gfx::Rect rect;  // on the face at scale 1
    std::u16string label;
  };
  const std::vector<Key>& keys() const { return keys_; }

 private:
  int scale_;
  std::vector<Key> keys_;
  std::unique_ptr<gfx::Font> labelFont_;
  std::unique_ptr<gfx::Font> indicatorFont_;
};

}  // namespace phone
