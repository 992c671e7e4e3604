/*
 * Paints a HomeLayout back to front: background, tray gradient, then the plug-ins in order, so
 * later ones cover earlier ones. BuildPreview does this through DrawLayout and keeps the result in
 * the layout, while DrawPlugin keeps its decoded and scaled pictures in the plug-in. The icon
 * strips belong to the renderer and serve every layout it draws. Positions are worked out in 64
 * bits and pass through PlaceRect before they become int rectangles.
 */
#include "common/home_renderer.h"

#include <algorithm>
#include <cstdint>

#include "common/decoded_image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/screen.h"

namespace common {

namespace {

constexpr int kPreviewTrayHeight = 13;

// Layout files may give any number; a rectangle that cannot reach the
// preview is not drawn rather than computed with overflowing ints.
bool PlaceRect(int64_t x, int64_t y, int64_t w, int64_t h, gfx::Rect& out) {
  // With position and size each held to 2^29, a right or bottom edge is at most 2^30 and fits an
  // int.
  constexpr int64_t kFar = int64_t{1} << 29;
  if (w <= 0 || h <= 0 || w > kFar || h > kFar) return false;
  if (x < -kFar || x > kFar || y < -kFar || y > kFar) return false;
  out = gfx::Rect::FromSize(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                            static_cast<int>(h));
  return true;
}

// A decoded picture at `scale` percent of its size.
gfx::Bitmap ScaledCopy(const DecodedImage& image, int scale) {
  gfx::Bitmap scaled(static_cast<int>(int64_t{image.Width()} * scale / 100),
                     static_cast<int>(int64_t{image.Height()} * scale / 100), gfx::kWhite);
  // A side can round down to 0, as 1 pixel does at 70 percent; there is then nothing to draw on.
  if (scaled.IsEmpty()) return scaled;
  gfx::Canvas dc(scaled);
  image.Draw(dc, 0, 0, scaled.width(), scaled.height());
  return scaled;
}

}  // namespace

HomeArea HomeAreaAt(int scale) {
  // The preview has fixed sizes because the formula below would not give them: 176 * 70 / 100 is
  // 123, not 120.
  if (scale == HomeLayout::kPreviewScale)
    return {kPreviewWidth, kPreviewHeight, kPreviewTrayHeight};
  scale = std::clamp(scale, 1, HomeLayout::kFullScale);
  return {ui::kScreenWidth * scale / 100, HomeLayout::kPlacedHeight * scale / 100,
          ui::kTitleBandHeight * scale / 100};
}

void PaintTrayGradient(gfx::Canvas& dc, int width, int height, gfx::Color left, gfx::Color right) {
  int r = gfx::RedOf(left), g = gfx::GreenOf(left), b = gfx::BlueOf(left);
  // Division cuts the step towards zero, so the running values never pass the right colour and
  // still fit a byte. From 0 to 255 the step is 25 and the last band is 225.
  const int stepR = (gfx::RedOf(right) - r) / kTrayBands;
  const int stepG = (gfx::GreenOf(right) - g) / kTrayBands;
  const int stepB = (gfx::BlueOf(right) - b) / kTrayBands;
  for (int i = 0; i < kTrayBands; ++i) {
    // Neighbouring bands compute their shared edge the same way, so they leave no gap when the
    // width does not divide by ten: 176 gives edges 0, 17, 35, 52.
    dc.FillRect(
        {TrayBandLeft(i, width), 0, TrayBandLeft(i + 1, width), height},
        gfx::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    r += stepR;
    g += stepG;
    b += stepB;
  }
}

const gfx::Bitmap& HomeRenderer::Load(Resource& resource, int bitmapId) {
  if (!resource.loaded) {
    resource.bitmap = ui::DecodeBitmapResource(bitmapId);
    // Set even when decoding gave an empty bitmap, so a missing strip is not looked for again on
    // every draw.
    resource.loaded = true;
  }
  return resource.bitmap;
}

bool HomeRenderer::BuildPreview(HomeLayout& layout, gfx::Canvas& target) {
  // True does not promise a picture: it also covers a layout that has no background image. An
  // existing preview is kept as it is, so whoever changes the model must empty it to have it
  // redrawn.
  if (!layout.preview().IsEmpty() || layout.backgroundImage().empty()) return true;
  const HomeArea area = HomeAreaAt(layout.scale());
  DecodedImage background;
  if (!background.LoadFile(target, layout.backgroundImage(), {area.width, area.height})) {
    target.DrawText(kBadImageText, {0, 0, area.width, area.height},
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    return false;
  }
  gfx::Bitmap picture(area.width, area.height, gfx::kWhite);
  DrawLayout(layout, &background, picture);
  layout.preview() = std::move(picture);
  return true;
}

void HomeRenderer::DrawLayout(HomeLayout& layout, const DecodedImage* background,
                              gfx::Bitmap& picture) {
  const HomeArea area = HomeAreaAt(layout.scale());
  {
    // The inner block ends this canvas before DrawPlugin opens its own on the same picture.
    gfx::Canvas dc(picture);
    if (background) background->Draw(dc, 0, 0, picture.width(), picture.height());
    if (!layout.backgroundAtTop()) {
      PaintTrayGradient(dc, picture.width(), area.trayHeight, layout.trayLeftColor(),
                        layout.trayRightColor());
    }
  }
  for (PluginLayout& plugin : layout.plugins()) DrawPlugin(plugin, picture);
}

void HomeRenderer::DrawPlugin(PluginLayout& plugin, gfx::Bitmap& picture) {
  gfx::Canvas dc(picture);
  // A failed load leaves the cache empty, so the file is tried again at the next draw.
  if (plugin.cachedBackground.IsEmpty() && !plugin.backgroundImage.empty()) {
    DecodedImage image;
    if (image.LoadFile(dc, plugin.backgroundImage)) {
      plugin.cachedBackground = ScaledCopy(image, plugin.scale);
    }
  }
  if (!plugin.cachedBackground.IsEmpty()) {
    gfx::Rect at;
    if (PlaceRect(plugin.left, plugin.top, plugin.cachedBackground.width(),
                  plugin.cachedBackground.height(), at)) {
      dc.Copy(at, plugin.cachedBackground, {0, 0});
    }
  }
  // This also keeps the division by maxButtons below from dividing by zero.
  if (plugin.maxButtons <= 0) return;

  if (plugin.cachedButtons.IsEmpty() && !plugin.buttonImage.empty()) {
    DecodedImage image;
    if (image.LoadFile(dc, plugin.buttonImage)) {
      plugin.cachedButtons = ScaledCopy(image, plugin.scale);
    }
  }
  const int64_t buttonsLeft = int64_t{plugin.left} + plugin.buttonX;
  const int64_t buttonsTop = int64_t{plugin.top} + plugin.buttonY;
  // Without a strip the cells are two pixels wider than the icon, which leaves one pixel on either
  // side.
  int64_t cellWidth = int64_t{plugin.iconSize} + 2;
  int64_t cellHeight = plugin.iconSize;
  if (!plugin.cachedButtons.IsEmpty()) {
    const gfx::Bitmap& strip = plugin.cachedButtons;
    gfx::Rect at;
    if (PlaceRect(buttonsLeft, buttonsTop, strip.width(), strip.height(), at)) {
      dc.TransparentCopy(at, strip, strip.Bounds(), plugin.buttonTransparentColor);
    }
    cellHeight = strip.height();
    // The strip is shared out among all maxButtons, even those beyond the five drawn. A strip 120
    // wide with 5 buttons gives cells of 24, and icons of 22 start at 1, 25 and 49 from its left
    // edge.
    cellWidth = strip.width() / plugin.maxButtons;
  }

  // iconSize is already scaled: a file's 16 is 11 at 70 percent and takes the small strip, but at
  // 100 percent it takes the large one.
  const gfx::Bitmap& icons = plugin.iconSize > kSmallIconLimit
                                 ? Load(largeIcons_, kLargeIconStripBitmap)
                                 : Load(smallIcons_, kSmallIconStripBitmap);
  if (icons.IsEmpty()) return;
  const int side = icons.height();
  const int64_t iconSize = plugin.iconSize;
  for (int i = 0; i < std::min(plugin.maxButtons, kMaxDrawnButtons); ++i) {
    gfx::Rect at;
    // An icon that cannot be placed is skipped by itself; the others keep their cells.
    if (!PlaceRect(buttonsLeft + (cellWidth - iconSize) / 2 + i * cellWidth,
                   buttonsTop + (cellHeight - iconSize) / 2, iconSize, iconSize, at))
      continue;
    dc.TransparentCopy(at, icons, gfx::Rect::FromSize(i * side, 0, side, side),
                       kIconTransparentColor);
  }
}

}  // namespace common
