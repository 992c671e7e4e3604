// How a home-screen layout is drawn, at whatever scale its HomeLayout was
// placed: the background stretched over the layout's area, the tray
// gradient across its top, and each plug-in's band background, button strip
// and program icons. The theme browser draws its 70 percent preview with it
// and the phone draws its home screen with it at full size, so the two never
// disagree. Pictures decoded from files are cached in the models.
#pragma once

#include <string_view>

#include "common/decoded_image.h"
#include "common/home_layout.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"

namespace common {

// The program's bitmaps of program icons: square icons side by side, as
// high as they are wide. A missing strip leaves the icons out.
constexpr int kSmallIconStripBitmap = 121;
constexpr int kLargeIconStripBitmap = 122;

// Left out of the plug-in icons (and of the browser's number badge).
constexpr gfx::Color kIconTransparentColor = gfx::Rgb(255, 0, 255);

// The preview's bitmap: a little narrower than 70 percent of the screen.
constexpr int kPreviewWidth = 120;
constexpr int kPreviewHeight = 140;
// A plug-in shows at most this many program buttons.
constexpr int kMaxDrawnButtons = 5;
// Icon sizes above this take the large strip.
constexpr int kSmallIconLimit = 11;
// The tray gradient is drawn in this many bands of one colour each.
constexpr int kTrayBands = 10;

constexpr std::u16string_view kBadImageText = u"Bad image!";

// What a layout's picture covers at a scale: its size and the height of the
// tray band across its top. At 70 percent the browser's 120 x 140 with a
// 13-row tray; at 100 percent the phone's screen above its soft-key bar,
// 176 x 200, with the tray as high as the title band.
struct HomeArea {
  int width = 0;
  int height = 0;
  int trayHeight = 0;
};
HomeArea HomeAreaAt(int scale);

// The left edge of tray band `band` (0..kTrayBands) across `width` pixels.
constexpr int TrayBandLeft(int band, int width) {
  return band * width / kTrayBands;
}

// Holds the icon strips, each loaded from the program's resources the first
// time it is needed.
class HomeRenderer {
 public:
  HomeRenderer() = default;
  HomeRenderer(const HomeRenderer&) = delete;
  HomeRenderer& operator=(const HomeRenderer&) = delete;

  // Makes sure `layout` has its picture. A layout without a background image
  // gets none and that is no failure; an undecodable one writes "Bad image!"
  // on `target` and fails, caching nothing, so the next paint tries again.
  bool BuildPreview(HomeLayout& layout, gfx::Canvas& target);

  // Draws the layout onto `picture` (its HomeAreaAt size): `background`
  // stretched over it when there is one, then the tray gradient unless the
  // background sits at the top, then the plug-ins in order.
  void DrawLayout(HomeLayout& layout, const DecodedImage* background, gfx::Bitmap& picture);

  // The plug-in's background, button strip and program icons onto `picture`.
  void DrawPlugin(PluginLayout& plugin, gfx::Bitmap& picture);

 private:
  struct Resource {
    bool loaded = false;
    gfx::Bitmap bitmap;
  };
  const gfx::Bitmap& Load(Resource& resource, int bitmapId);

  Resource smallIcons_;
  Resource largeIcons_;
};

// Ten bands from the left colour across (0, 0, width, height), each one
// step of a tenth of the way on; the last stops a step short of the right.
void PaintTrayGradient(gfx::Canvas& dc, int width, int height, gfx::Color left, gfx::Color right);

}  // namespace common
