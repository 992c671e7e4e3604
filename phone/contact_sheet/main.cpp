// contact_sheet OUT.png PICTURE.png CAPTION [PICTURE.png CAPTION ...]: puts
// the pictures (the tour's screenshots) on one page in rows, each under its
// number and above its caption, so one look shows the whole tour.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/png.h"
#include "platform/os/text.h"

namespace {

constexpr int kColumns = 4;
constexpr int kGap = 16;
// The caption's text box starts 4 pixels below the picture and ends at this height, so 44 of the
// 48 pixels are left for its lines.
constexpr int kCaptionHeight = 48;
constexpr gfx::Color kPage = gfx::Rgb(236, 236, 232);
constexpr gfx::Color kInk = gfx::Rgb(20, 20, 24);

// A PNG read with libpng's simple interface; empty when it cannot be read.
gfx::Bitmap ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the header is read and before the pixels are: libpng then converts whatever the file
  // holds to four bytes a pixel, which the buffer size and the `* 4` below rely on.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  gfx::Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < bitmap.height(); ++y) {
    gfx::Color* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      const png_byte* p = &pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      // The fourth byte, alpha, is dropped, so transparent pixels show their plain colour.
      row[x] = gfx::Rgb(p[0], p[1], p[2]);
    }
  }
  return bitmap;
}

struct Shot {
  gfx::Bitmap picture;
  std::u16string caption;
};

}  // namespace

int main(int argc, char** argv) {
  // The program's name, OUT and whole pairs make an even count of at least 4. That also means at
  // least one shot, so `columns` below is never zero when it divides.
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr,
                 "usage: contact_sheet OUT.png PICTURE.png CAPTION [PICTURE.png CAPTION ...]\n");
    return 2;
  }
  std::vector<Shot> shots;
  int cellWidth = 0, cellHeight = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    Shot shot{ReadPng(argv[i]), os::FromUtf8(argv[i + 1])};
    if (shot.picture.IsEmpty()) {
      std::fprintf(stderr, "contact_sheet: cannot read %s\n", argv[i]);
      return 1;
    }
    // Cells take the largest width and the largest height seen, so pictures of mixed sizes still
    // line up in a grid.
    cellWidth = std::max(cellWidth, shot.picture.width());
    cellHeight = std::max(cellHeight, shot.picture.height());
    shots.push_back(std::move(shot));
  }
  const int count = static_cast<int>(shots.size());
  const int columns = std::min(kColumns, count);
  // Rounds up so that a part-filled last row counts: 9 shots in 4 columns give (9 + 3) / 4 = 3
  // rows.
  const int rows = (count + columns - 1) / columns;
  const int stepX = cellWidth + kGap;
  const int stepY = cellHeight + kCaptionHeight + kGap;
  // Each step carries the gap after its cell; the extra kGap is the left and top margin. Four
  // columns of 176-pixel pictures make 16 + 4 * 192 = 784 across.
  gfx::Bitmap page(kGap + columns * stepX, kGap + rows * stepY, kPage);
  gfx::Canvas canvas(page);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  const gfx::Font font(-17);
  canvas.SelectFont(&font);
  canvas.SetTextColor(kInk);
  for (int i = 0; i < count; ++i) {
    const int left = kGap + (i % columns) * stepX;
    const int top = kGap + (i / columns) * stepY;
    const gfx::Bitmap& picture = shots[i].picture;
    // A rectangle one pixel larger on each side goes down first; the picture then covers all but
    // its rim, which stays as a frame.
    canvas.FillRect({left - 1, top - 1, left + picture.width() + 1, top + picture.height() + 1},
                    kInk);
    canvas.Copy({left, top, left + picture.width(), top + picture.height()}, picture, {0, 0});
    // Hangs from this picture's own bottom edge, not the cell's, so a short picture keeps its
    // caption close.
    gfx::Rect box{left, top + picture.height() + 4, left + cellWidth,
                  top + picture.height() + kCaptionHeight};
    const std::u16string caption = os::FromUtf8(std::to_string(i + 1) + ". ") + shots[i].caption;
    canvas.DrawText(caption, box, gfx::DT_WORDBREAK);
  }
  if (!gfx::SavePng(page, argv[1])) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
