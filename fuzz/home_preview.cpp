// The home preview of any layout file: whatever geometry and pictures the
// file names, building, composing and painting the browser never crash or
// write outside their bitmaps, and a preview is always 120 x 140; drawn at
// the phone's full size, the picture is always 176 x 200.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "common/home_layout.h"
#include "common/home_renderer.h"
#include "fuzz/scratch_phone.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/resources.h"
#include "themes/browser_painter.h"

namespace {

// A BMP of `w` x `h` pixels in bands of `colours` (0xRRGGBB), each band as
// wide as the picture is high.
std::string Bmp(int w, int h, std::vector<uint32_t> colours) {
  gfx::Bitmap picture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colours[(x / h) % colours.size()];
      picture.SetPixel(x, y, gfx::Rgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
  }
  const std::vector<uint8_t> file = gfx::EncodeBmp(picture);
  return std::string(file.begin(), file.end());
}

void WritePicture(std::u16string_view path, const std::string& bytes) {
  fuzzing::ScratchPhone::Write(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::span<const uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Windows");
  static const bool ready = [] {
    WritePicture(u"\\Windows\\a.bmp", Bmp(12, 9, {0x336699, 0xFF00FF, 0x00FF00}));
    WritePicture(u"\\Windows\\b.bmp", Bmp(1, 1, {0x808080}));
    WritePicture(u"\\Windows\\bad.bmp", "BM not a picture");
    static const std::string small = Bmp(40, 8, {0xFF00FF, 0x0000C0, 0x00C000});
    static const std::string large = Bmp(80, 16, {0xC00000, 0xFF00FF});
    static const std::string badge = Bmp(15, 10, {0xFF00FF, 0x0000C0});
    static const std::string keys = Bmp(120, 15, {0xFFFFFF, 0x202020});
    ui::Resources& resources = ui::Resources::Program();
    resources.AddBitmap(common::kSmallIconStripBitmap, Bytes(small));
    resources.AddBitmap(common::kLargeIconStripBitmap, Bytes(large));
    resources.AddBitmap(themes::kNumberBadgeBitmap, Bytes(badge));
    resources.AddBitmap(themes::kSoftKeyOverlayBitmap, Bytes(keys));
    return true;
  }();
  (void)ready;

  constexpr char16_t kPath[] = u"\\Windows\\fuzz.home.xml";
  fuzzing::ScratchPhone::Write(kPath, data, size);
  std::vector<common::HomeLayout> layouts(2);
  layouts[0].Load(kPath, 0x0419);
  layouts[1].Load(kPath, 0x0409);

  themes::BrowserPainter preview;
  gfx::Bitmap client(176, 180, gfx::kWhite);
  gfx::Canvas dc(client);
  for (int selected = 0; selected < 2; ++selected) preview.PaintBrowser(dc, layouts, selected, 0);
  for (const common::HomeLayout& layout : layouts) {
    const gfx::Bitmap& p = layout.preview();
    if (!p.IsEmpty() &&
        (p.width() != common::kPreviewWidth || p.height() != common::kPreviewHeight))
      std::abort();
  }
  common::HomeLayout full;
  full.Load(kPath, 0x0419, common::HomeLayout::kFullScale);
  gfx::Bitmap picture(176, 200, gfx::kWhite);
  gfx::Canvas target(picture);
  preview.renderer().BuildPreview(full, target);
  if (!full.preview().IsEmpty() &&
      (full.preview().width() != 176 || full.preview().height() != 200))
    std::abort();
  // As the home screen draws a layout whose picture is missing.
  gfx::Bitmap bare(176, 200, gfx::kWhite);
  preview.renderer().DrawLayout(full, nullptr, bare);
  return 0;
}
