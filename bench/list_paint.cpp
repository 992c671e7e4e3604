// Repainting a numbered check list that fills the screen: a list of 5,000
// rows against the same list with 50 rows, side by side in one run. Only the
// rows in view should cost anything, so the two should take about as long.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/numbered_list.h"
#include "platform/gfx/canvas.h"
#include "platform/os/text.h"
#include "platform/ui/image_list.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"

namespace {

constexpr int kBackground = 118;
constexpr int kRounds = 15;
// Both lists repaint this many times per timed sample, so the count cancels out of the final
// ratio.
constexpr int kPaintsPerRound = 200;

// A 24-bit BMP of a small two-colour tile for the tiled background.
std::vector<uint8_t> TileBmp() {
  // A BMP row must fill a multiple of four bytes. Eight pixels of three bytes make 24, so no
  // padding is written; another width may need it.
  constexpr int w = 8, h = 8, stride = w * 3;
  std::vector<uint8_t> out(54 + stride * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  // Pixels start after the 14-byte file header and the 40-byte info header, hence 54.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = out.data() + 54 + y * stride + x * 3;
      // Squares of four pixels alternate: x = 5, y = 2 gives 1 + 0, odd, so dark; x = 5, y = 6
      // gives 1 + 1, even, so light.
      const bool dark = (x / 4 + y / 4) % 2;
      // BMP pixels are stored blue, green, red.
      p[0] = dark ? 220 : 250;
      p[1] = dark ? 230 : 245;
      p[2] = 250;
    }
  }
  return out;
}

struct Screenful {
  Screenful(int rows, const ui::ImageList& images) {
    ui::CreateParams params;
    params.className = u"ListPaintBench";
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    // The window gets the address of a member, so a Screenful must not be copied or moved while
    // its window exists.
    params.procedure = &owner;
    window = ui::CreateWindow(params);
    list.SetBackgroundBitmap(kBackground, true);
    list.Create(window, {0, 0, 176, 180},
                common::kShowIcon | common::kShowNumber | common::kShowCheck | common::kShowText);
    list.list().SetImageList(&images);
    list.SetCheckImages(0, 1);
    static const char16_t* const kNames[] = {u"Осень в городе",     u"Winter",
                                             u"Ocean view at dusk", u"Лето",
                                             u"Forest path",        u"Горы и облака"};
    for (int i = 0; i < rows; ++i) {
      list.AddItem(os::Format(u"%s %d", kNames[i % 6], i), os::Format(u"\\My Pictures\\%d.jpg", i),
                   2);
      // Checks go on while i is still the insertion index; after the sort it could name another
      // row.
      if (i % 3 == 0) list.SetChecked(i, true);
    }
    list.FillWidth();
    list.SortByText();
    list.SelectRow(rows / 2);
  }
  // The body runs before the members are destroyed, so list and owner still exist while the window
  // goes.
  ~Screenful() { window.Destroy(); }

  double PaintSeconds() {
    return bench::Seconds([this] {
      for (int i = 0; i < kPaintsPerRound; ++i) {
        list.window().Invalidate(true);
        list.window().Update();
      }
    });
  }

  struct Owner : ui::WindowProcedure {
    bool OnMessage(const ui::Message&, ui::LResult&) override { return false; }
  } owner;
  ui::Window window;
  common::CheckList list;
};

}  // namespace

int main() {
  ui::TestDriver driver;
  static const std::vector<uint8_t> tile = TileBmp();
  ui::Resources::Program().AddBitmap(kBackground, tile);
  // Three 16-pixel cells: 0 and 1 serve as the check images, 2 as the icon of each row. The
  // magenta left around each square is the transparent colour given to FromStrip.
  gfx::Bitmap strip(48, 16, gfx::Rgb(255, 0, 255));
  gfx::Canvas canvas(strip);
  canvas.FillRect({1, 1, 15, 15}, gfx::Rgb(0, 160, 0));
  canvas.FillRect({17, 1, 31, 15}, gfx::Rgb(160, 160, 160));
  canvas.FillRect({33, 1, 47, 15}, gfx::Rgb(200, 0, 0));
  const ui::ImageList images = ui::ImageList::FromStrip(strip, 16, gfx::Rgb(255, 0, 255));

  Screenful large(5000, images);
  Screenful small(50, images);
  // Handles the messages left from creating both windows before timing starts.
  driver.PumpUntilIdle();
  std::vector<double> largeTimes, smallTimes;
  for (int round = 0; round < kRounds; ++round) {
    // The two lists alternate, so a slow spell of the machine touches both.
    largeTimes.push_back(large.PaintSeconds());
    smallTimes.push_back(small.PaintSeconds());
  }
  const double largeMedian = bench::Median(largeTimes), smallMedian = bench::Median(smallTimes);
  // A median of 0.5 s for 200 paints prints as 2.5 ms.
  std::printf("5000 rows: %.3f ms per repaint\n", largeMedian * 1000 / kPaintsPerRound);
  std::printf("  50 rows: %.3f ms per repaint\n", smallMedian * 1000 / kPaintsPerRound);
  large.list.list().SetImageList(nullptr);
  small.list.list().SetImageList(nullptr);
  std::printf("ratio list_paint %.2f\n", largeMedian / smallMedian);
  return 0;
}
