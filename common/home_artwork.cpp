#include "common/home_artwork.h"

#include <algorithm>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"

namespace common {

namespace {

constexpr gfx::Color kMagenta = gfx::Rgb(255, 0, 255);

}  // namespace

void FillDisc(gfx::Bitmap& picture, int cx2, int cy2, int r2, gfx::Color colour) {
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
      if (dx * dx + dy * dy <= r2 * r2) picture.SetPixel(x, y, colour);
    }
  }
}

// Six program icons side by side, `side` pixels square each, on magenta: a
// phone, an envelope, a calendar, a note, a globe and a camera, each a
// coloured tile with a simple white sign.
std::vector<uint8_t> HomeIconStrip(int side) {
  constexpr int kIcons = 6;
  const gfx::Color tiles[kIcons] = {gfx::Rgb(40, 150, 60),  gfx::Rgb(220, 120, 20),
                                    gfx::Rgb(200, 40, 40),  gfx::Rgb(230, 190, 30),
                                    gfx::Rgb(30, 110, 200), gfx::Rgb(110, 60, 160)};
  gfx::Bitmap strip(side * kIcons, side, kMagenta);
  for (int i = 0; i < kIcons; ++i) {
    gfx::Bitmap icon(side, side, kMagenta);
    const int inset = side >= 16 ? 1 : 0;
    gfx::Canvas dc(icon);
    // A tile with its corners cut.
    dc.FillRect({inset + 1, inset, side - inset - 1, side - inset}, tiles[i]);
    dc.FillRect({inset, inset + 1, side - inset, side - inset - 1}, tiles[i]);
    const int q = side / 4, m = side / 2;
    const gfx::Color w = gfx::kWhite;
    switch (i) {
      case 0:  // handset: a tall bar with a dot for the earpiece
        dc.FillRect({m - q / 2 - 1, q, m + q / 2 + 1, side - q}, w);
        dc.FillRect({m - 1, q + 1, m + 1, q + 2}, tiles[i]);
        break;
      case 1:  // envelope: a frame with its flap
        dc.FillRect({q - 1, q, side - q + 1, side - q}, w);
        for (int x = q - 1; x < side - q + 1; ++x) {
          const int y = q + (x < m ? x - q + 1 : side - q - x) / 2;
          icon.SetPixel(x, y, tiles[i]);
        }
        break;
      case 2:  // calendar: a page with a dark header
        dc.FillRect({q, q, side - q, side - q}, w);
        dc.FillRect({q, q, side - q, q + std::max(1, side / 8)}, gfx::Rgb(60, 60, 60));
        break;
      case 3:  // note: lines of text
        for (int y = q; y < side - q; y += std::max(2, side / 6)) {
          dc.FillRect({q, y, side - q, y + 1}, gfx::Rgb(90, 60, 0));
        }
        break;
      case 4:  // globe
        FillDisc(icon, side, side, side - 2 * q + 2, w);
        FillDisc(icon, side, side, side - 2 * q - 2, tiles[i]);
        dc.FillRect({m - 1, q, m + 1, side - q}, w);
        dc.FillRect({q, m - 1 + side % 2, side - q, m + side % 2}, w);
        break;
      default:  // camera: a body with its lens
        dc.FillRect({q - 1, q + 1, side - q + 1, side - q}, w);
        FillDisc(icon, side, side + 1, std::max(2, side / 3), tiles[i]);
        break;
    }
    gfx::Canvas(strip).Copy(gfx::Rect::FromSize(i * side, 0, side, side), icon, {0, 0});
  }
  return gfx::EncodeBmp(strip);
}

}  // namespace common
