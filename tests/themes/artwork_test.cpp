// The theme manager's drawn artwork as the preview uses it.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "themes/browser_painter.h"
#include "themes/resources.h"

namespace themes {
namespace {

TEST(ArtworkTest, TheSoftKeyOverlayHasNoSmoothedEdgesToLeaveAFringe) {
  // The preview keys out the overlay's white: every other pixel must be the
  // labels' ink or the hairline, never a grey between ink and white.
  AddThemesResources();
  const auto data = ui::Resources::Program().Bitmap(kSoftKeyOverlayBitmap);
  const gfx::Bitmap overlay = ui::DecodePicture(data.data(), data.size());
  ASSERT_FALSE(overlay.IsEmpty());
  std::set<gfx::Color> colours;
  int ink = 0;
  for (int y = 0; y < overlay.height(); ++y) {
    for (int x = 0; x < overlay.width(); ++x) {
      colours.insert(overlay.GetPixel(x, y));
      ink += overlay.GetPixel(x, y) == gfx::Rgb(16, 16, 16);
    }
  }
  EXPECT_EQ(colours,
            (std::set<gfx::Color>{gfx::kWhite, gfx::Rgb(16, 16, 16), gfx::Rgb(96, 96, 96)}));
  // Both labels are there: "Пуск" at the left, "Контакты" at the right.
  EXPECT_GT(ink, 60);
  ui::Resources::Program().Clear();
}

}  // namespace
}  // namespace themes
