/*
 * Builds a small picture of a theme's home screen and paints the theme browser from such pictures.
 * BuildPreview draws the background, the tray gradient and the plug-ins into a bitmap and stores
 * it in the layout, so later paints reuse it. The thumbnail column shrinks that bitmap, and
 * ComposePreview frames it with the title and the soft-key bar. Layouts are therefore passed as
 * mutable even for painting. Fonts, icon strips and other program bitmaps are kept in the
 * HomePreview object.
 */
#include "themes/home_preview.h"

#include <algorithm>
#include <cstdint>

#include "common/decoded_image.h"
#include "platform/os/text.h"
#include "platform/ui/image_list.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace themes {

namespace {

constexpr int kNumberFontHeight = 12;
constexpr int kTitleFontHeight = 14;
constexpr gfx::Rect kPreviewRect{0, 0, kPreviewWidth, kPreviewHeight};
constexpr gfx::Rect kComposedRect{0, 0, kPreviewWidth, kComposedHeight};
constexpr gfx::Point kPreviewInComposition{0, 20};
constexpr gfx::Rect kTitleRect{4, 2, 116, 20};
constexpr gfx::Rect kSoftKeyBar{0, 158, 120, 173};
// The tray gradient: ten bands across the top of a preview.
constexpr int kTrayBands = 10;
// Ten bands of 12 make 120 columns, as wide as the soft-key bar.
constexpr int kTrayBandWidth = 12;
constexpr int kTrayHeight = 13;
constexpr int kStripePeriod = 4;
constexpr int kThumbTravel = 180 - 20;
constexpr int kLastThumbTop = 140;

// Layout files may give any number; a rectangle that cannot reach the
// preview is not drawn rather than computed with overflowing ints.
bool PlaceRect(int64_t x, int64_t y, int64_t w, int64_t h, gfx::Rect& out) {
  // With position and size each held to 2^29, an edge is at most 2^30 and fits an int. When a
  // value is refused, `out` is left as it was.
  constexpr int64_t kFar = int64_t{1} << 29;
  if (w <= 0 || h <= 0 || w > kFar || h > kFar) return false;
  if (x < -kFar || x > kFar || y < -kFar || y > kFar) return false;
  out = gfx::Rect::FromSize(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                            static_cast<int>(h));
  return true;
}

// A decoded picture at `scale` percent of its size.
gfx::Bitmap ScaledCopy(const common::DecodedImage& image, int scale) {
  // Sizes round down: 32 pixels at 70 percent become 22, and a side of 1 pixel becomes 0. An empty
  // result is returned as it is, and callers check for it.
  gfx::Bitmap scaled(static_cast<int>(int64_t{image.Width()} * scale / 100),
                     static_cast<int>(int64_t{image.Height()} * scale / 100), gfx::kWhite);
  if (scaled.IsEmpty()) return scaled;
  gfx::Canvas dc(scaled);
  image.Draw(dc, 0, 0, scaled.width(), scaled.height());
  return scaled;
}

// Ten bands from the left colour, each one step of a tenth of the way on;
// the last band stops a step short of the right colour.
void PaintTrayGradient(gfx::Canvas& dc, gfx::Color left, gfx::Color right) {
  int r = gfx::RedOf(left), g = gfx::GreenOf(left), b = gfx::BlueOf(left);
  // Integer division drops the remainder towards zero: from 0 to 255 the step is 25 and the tenth
  // band has 225. A band therefore never overshoots the right colour, and the casts to uint8_t
  // below lose nothing.
  const int stepR = (gfx::RedOf(right) - r) / kTrayBands;
  const int stepG = (gfx::GreenOf(right) - g) / kTrayBands;
  const int stepB = (gfx::BlueOf(right) - b) / kTrayBands;
  for (int i = 0; i < kTrayBands; ++i) {
    dc.FillRect(
        gfx::Rect::FromSize(i * kTrayBandWidth, 0, kTrayBandWidth, kTrayHeight),
        gfx::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    r += stepR;
    g += stepG;
    b += stepB;
  }
}

void Outline(gfx::Canvas& dc, const gfx::Rect& rect, gfx::Color color, int width) {
  dc.SelectPen(gfx::Pen{color, width});
  dc.FrameRect(rect);
}

}  // namespace

// The percentage is rounded down before it is applied: index 3 of 8 gives 37 percent, and 160 * 37
// / 100 gives 59. The last index returns its fixed top instead, and the 64-bit products cannot
// overflow for any int.
int ScrollThumbTop(int selected, int count) {
  if (count <= 0) return -1;
  selected = std::clamp(selected, 0, count - 1);
  if (selected == count - 1) return kLastThumbTop;
  return static_cast<int>(int64_t{kThumbTravel} * (int64_t{selected} * 100 / count) / 100);
}

HomePreview::HomePreview()
    : numberFont_(kNumberFontHeight, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss),
      titleFont_(kTitleFontHeight, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss) {}

// A failed decode also sets the flag, so it is not repeated on later paints; the caller gets an
// empty bitmap and has to test for it.
const gfx::Bitmap& HomePreview::Load(Resource& resource, int bitmapId) {
  if (!resource.loaded) {
    resource.bitmap = ui::DecodeBitmapResource(bitmapId);
    resource.loaded = true;
  }
  return resource.bitmap;
}

// Made on first use and kept: a white band with a one-pixel stripe at rows 0, 4, 8 and so on.
const gfx::Bitmap& HomePreview::ScrollTrack() {
  if (scrollTrack_.IsEmpty()) {
    scrollTrack_ = gfx::Bitmap(kScrollBand.Width(), kScrollBand.Height(), gfx::kWhite);
    gfx::Canvas dc(scrollTrack_);
    for (int y = 0; y < scrollTrack_.height(); y += kStripePeriod) {
      dc.FillRect({0, y, scrollTrack_.width(), y + 1}, kScrollStripeColor);
    }
  }
  return scrollTrack_;
}

void HomePreview::PaintBrowser(ui::Window dialog, std::span<HomeLayout> themes, int selected,
                               int top) {
  ui::PaintScope scope(dialog);
  PaintBrowser(scope.canvas(), themes, selected, top);
}

void HomePreview::PaintBrowser(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected,
                               int top) {
  dc.FillRect(dc.Clip(), gfx::kWhite);
  DrawThumbnailColumn(dc, themes, selected, top);
  if (selected < 0 || static_cast<size_t>(selected) >= themes.size()) return;
  // Composing off screen lets the finished picture reach the dialog in a single copy.
  gfx::Bitmap composed(kComposedRect.Width(), kComposedRect.Height(), gfx::kWhite);
  gfx::Canvas surface(composed);
  // A memory surface of the phone starts with the system font, so a failure
  // message written on it can be read.
  surface.SelectFont(&ui::SystemFont());
  ComposePreview(themes[selected], surface);
  dc.Copy(gfx::Rect::FromSize(kComposedOrigin.x, kComposedOrigin.y, composed.width(),
                              composed.height()),
          composed, {0, 0});
}

void HomePreview::DrawThumbnailColumn(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected,
                                      int top) {
  gfx::CanvasState keep(dc);
  const int count = static_cast<int>(std::min<size_t>(themes.size(), INT32_MAX));
  dc.Copy(kScrollBand, ScrollTrack(), {0, 0});
  // The thumb follows the selection, not the first visible row.
  int thumbTop = ScrollThumbTop(selected, count);
  if (thumbTop >= 0) {
    dc.FillRect({kScrollBand.left, thumbTop, kScrollBand.right, thumbTop + kThumbThickness},
                kScrollThumbColor);
  }

  const gfx::Bitmap& badge = Load(badge_, kNumberBadgeBitmap);
  for (int i = 0; i < kVisibleRows && top + i < count; ++i) {
    // A negative `top` leaves its first rows blank instead of indexing before the span.
    if (top + i < 0) continue;
    HomeLayout& theme = themes[top + i];
    const int t = RowTop(i);
    // A failure message lands on the dialog, where the large preview covers it.
    BuildPreview(theme, dc);
    if (!theme.preview().IsEmpty()) {
      dc.StretchCopy({132, t, 164, t + 40}, theme.preview(), theme.preview().Bounds());
    }
    if (!badge.IsEmpty()) {
      dc.TransparentCopy(gfx::Rect::FromSize(133, t + 1, badge.width(), badge.height()), badge,
                         badge.Bounds(), kIconTransparentColor);
    }
    dc.SelectFont(&numberFont_);
    dc.SetTextColor(gfx::kBlack);
    dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
    dc.DrawText(os::Format(u"%d", top + i + 1), gfx::Rect{133, t + 1, 148, t + 11},
                gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    Outline(dc, {131, t - 1, 165, t + 41}, gfx::kWhite, 2);
    Outline(dc, {131, t - 1, 164, t + 40}, kThumbnailFrameColor, 1);
  }
  // Drawn after the rows, so the frame lies over the selected row's white and grey outlines; a
  // selection scrolled out of view gets none.
  if (count > 0 && selected >= top && selected - top < kVisibleRows) {
    const int t = RowTop(selected - top);
    Outline(dc, {131, t - 1, 165, t + 41}, kSelectionFrameColor, 2);
  }
}

// True does not promise a picture: a layout without a background image also returns true and keeps
// an empty preview, so callers check both. False means that the image could not be loaded and that
// the message was drawn on `target`. A failure is not remembered, so the next paint tries the file
// again.
bool HomePreview::BuildPreview(HomeLayout& layout, gfx::Canvas& target) {
  if (!layout.preview().IsEmpty() || layout.backgroundImage().empty()) return true;
  common::DecodedImage background;
  if (!background.LoadFile(target, layout.backgroundImage())) {
    target.DrawText(kBadImageText, kPreviewRect,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    return false;
  }
  // Drawn in a local bitmap and moved into the layout at the end, so a failed load leaves no
  // half-made preview in the cache.
  gfx::Bitmap preview(kPreviewWidth, kPreviewHeight, gfx::kWhite);
  {
    // This canvas is closed before DrawPlugin opens its own on the same bitmap.
    gfx::Canvas dc(preview);
    background.Draw(dc, 0, 0, kPreviewWidth, kPreviewHeight);
    // The gradient goes over the background's top 13 rows, so it has to follow the background and
    // come before the plug-ins.
    if (!layout.backgroundAtTop()) {
      PaintTrayGradient(dc, layout.trayLeftColor(), layout.trayRightColor());
    }
  }
  // List order is drawing order: where plug-ins overlap, the later one covers the earlier.
  for (PluginLayout& plugin : layout.plugins()) DrawPlugin(plugin, preview);
  layout.preview() = std::move(preview);
  return true;
}

bool HomePreview::ComposePreview(HomeLayout& layout, gfx::Canvas& surface) {
  surface.FillRect(kComposedRect, gfx::kWhite);
  // Either way the surface is left without title and bar: white, plus the message if loading
  // failed.
  if (!BuildPreview(layout, surface) || layout.preview().IsEmpty()) return false;
  surface.Copy(gfx::Rect::FromSize(kPreviewInComposition.x, kPreviewInComposition.y, kPreviewWidth,
                                   kPreviewHeight),
               layout.preview(), {0, 0});
  {
    gfx::CanvasState keep(surface);
    surface.SelectFont(&titleFont_);
    surface.SetBackgroundMode(gfx::BackgroundMode::kOpaque);
    surface.SetBackgroundColor(gfx::kWhite);
    // A name is the theme's, not a label: "&" in it is an ampersand.
    surface.DrawText(layout.displayName(), kTitleRect, gfx::DT_CENTER | gfx::DT_NOPREFIX);
  }
  // The bar is filled first and the overlay laid on it with white as transparent, so the theme's
  // colour shows between the overlay's marks.
  surface.FillRect(kSoftKeyBar, layout.buttonFaceColor());
  const gfx::Bitmap& softKeys = Load(softKeys_, kSoftKeyOverlayBitmap);
  if (!softKeys.IsEmpty()) {
    surface.TransparentCopy(
        gfx::Rect::FromSize(kSoftKeyBar.left, kSoftKeyBar.top, softKeys.width(), softKeys.height()),
        softKeys, softKeys.Bounds(), gfx::kWhite);
  }
  return true;
}

// Paints from the back forward: the plug-in's background, the button strip, then the icons. A
// picture that fails to load is skipped and the rest is still drawn.
void HomePreview::DrawPlugin(PluginLayout& plugin, gfx::Bitmap& preview) {
  gfx::Canvas dc(preview);
  if (plugin.cachedBackground.IsEmpty() && !plugin.backgroundImage.empty()) {
    common::DecodedImage image;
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
  // Also keeps the division by maxButtons further down from meeting zero.
  if (plugin.maxButtons <= 0) return;

  if (plugin.cachedButtons.IsEmpty() && !plugin.buttonImage.empty()) {
    common::DecodedImage image;
    if (image.LoadFile(dc, plugin.buttonImage)) {
      plugin.cachedButtons = ScaledCopy(image, plugin.scale);
    }
  }
  // Widened to 64 bits before adding, since the layout file may hold any number; PlaceRect then
  // decides whether the sum can be drawn.
  const int64_t buttonsLeft = int64_t{plugin.left} + plugin.buttonX;
  const int64_t buttonsTop = int64_t{plugin.top} + plugin.buttonY;
  int64_t cellWidth = int64_t{plugin.iconSize} + 2;
  int64_t cellHeight = plugin.iconSize;
  if (!plugin.cachedButtons.IsEmpty()) {
    const gfx::Bitmap& strip = plugin.cachedButtons;
    gfx::Rect at;
    if (PlaceRect(buttonsLeft, buttonsTop, strip.width(), strip.height(), at)) {
      dc.TransparentCopy(at, strip, strip.Bounds(), plugin.buttonTransparentColor);
    }
    cellHeight = strip.height();
    // The strip, when there is one, sets the cells: 120 pixels for 5 buttons give cells 24 wide.
    // Without it a cell is the icon plus 2 pixels.
    cellWidth = strip.width() / plugin.maxButtons;
  }

  const gfx::Bitmap& icons = plugin.iconSize > kSmallIconLimit
                                 ? Load(largeIcons_, kLargeIconStripBitmap)
                                 : Load(smallIcons_, kSmallIconStripBitmap);
  if (icons.IsEmpty()) return;
  // The icon strip is a row of squares, so its height is also the width of one icon, and icon i
  // starts at i * side.
  const int side = icons.height();
  const int64_t iconSize = plugin.iconSize;
  // The cap limits only how many icons are drawn; the cell width still comes from the full
  // maxButtons, so the icons stay on the strip's buttons.
  for (int i = 0; i < std::min(plugin.maxButtons, kMaxDrawnButtons); ++i) {
    gfx::Rect at;
    // Centres the icon in its cell: with cells 24 wide and icons of 22, the icons start 1, 25 and
    // 49 pixels from the buttons' left edge. One that cannot be placed is skipped without ending
    // the loop.
    if (!PlaceRect(buttonsLeft + (cellWidth - iconSize) / 2 + i * cellWidth,
                   buttonsTop + (cellHeight - iconSize) / 2, iconSize, iconSize, at))
      continue;
    dc.TransparentCopy(at, icons, gfx::Rect::FromSize(i * side, 0, side, side),
                       kIconTransparentColor);
  }
}

}  // namespace themes
