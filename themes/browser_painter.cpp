/*
 * Draws the browser in two independent parts: the thumbnail column goes straight onto the dialog's
 * canvas, while the large preview is put together on an off-screen bitmap and copied over in one
 * go. Both parts ask the shared renderer for a theme's preview and then read it from the layout,
 * so whichever needs it first has it built and the other finds it cached. The fonts, the scroll
 * track and the program's bitmaps stay in the painter between paints.
 */
#include "themes/browser_painter.h"

#include <algorithm>
#include <cstdint>

#include "platform/os/text.h"
#include "platform/ui/image_list.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"

namespace themes {

namespace {

constexpr int kNumberFontHeight = 12;
constexpr int kTitleFontHeight = 14;
constexpr gfx::Rect kComposedRect{0, 0, kPreviewWidth, kComposedHeight};
constexpr gfx::Point kPreviewInComposition{0, 20};
constexpr gfx::Rect kTitleRect{4, 2, 116, 20};
// The bar starts two rows above the end of the preview, which covers rows 20 to 159, so it has to
// be painted after the preview. Rows 173 to 178 of the surface stay white.
constexpr gfx::Rect kSoftKeyBar{0, 158, 120, 173};
constexpr int kStripePeriod = 4;
constexpr int kThumbTravel = 180 - 20;
// The track is 180 high and the thumb 40, so at 140 the thumb rests on the track's end.
constexpr int kLastThumbTop = 140;

void Outline(gfx::Canvas& dc, const gfx::Rect& rect, gfx::Color color, int width) {
  dc.SelectPen(gfx::Pen{color, width});
  dc.FrameRect(rect);
}

}  // namespace

// Takes the selection as a whole percentage of the count, then that share of the travel, both
// rounded down: index 2 of 5 is 40 percent, so 160 * 40 / 100 gives 64. The last index is pinned
// to 140 instead. An index out of range is clamped first, so -1 counts as the first theme.
int ScrollThumbTop(int selected, int count) {
  if (count <= 0) return -1;
  selected = std::clamp(selected, 0, count - 1);
  if (selected == count - 1) return kLastThumbTop;
  return static_cast<int>(int64_t{kThumbTravel} * (int64_t{selected} * 100 / count) / 100);
}

BrowserPainter::BrowserPainter()
    : numberFont_(kNumberFontHeight, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss),
      titleFont_(kTitleFontHeight, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss) {}

// The flag, not the bitmap, records the attempt: a bitmap that cannot be decoded is tried once and
// then stays empty, so callers must test IsEmpty before drawing.
const gfx::Bitmap& BrowserPainter::Load(Resource& resource, int bitmapId) {
  if (!resource.loaded) {
    resource.bitmap = ui::DecodeBitmapResource(bitmapId);
    resource.loaded = true;
  }
  return resource.bitmap;
}

const gfx::Bitmap& BrowserPainter::ScrollTrack() {
  if (scrollTrack_.IsEmpty()) {
    scrollTrack_ = gfx::Bitmap(kScrollBand.Width(), kScrollBand.Height(), gfx::kWhite);
    gfx::Canvas dc(scrollTrack_);
    for (int y = 0; y < scrollTrack_.height(); y += kStripePeriod) {
      dc.FillRect({0, y, scrollTrack_.width(), y + 1}, kScrollStripeColor);
    }
  }
  return scrollTrack_;
}

void BrowserPainter::PaintBrowser(ui::Window dialog, std::span<HomeLayout> themes, int selected,
                                  int top) {
  ui::PaintScope scope(dialog);
  PaintBrowser(scope.canvas(), themes, selected, top);
}

// A selection outside the list still gets the column, but leaves the left side white.
void BrowserPainter::PaintBrowser(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected,
                                  int top) {
  dc.FillRect(dc.Clip(), gfx::kWhite);
  DrawThumbnailColumn(dc, themes, selected, top);
  if (selected < 0 || static_cast<size_t>(selected) >= themes.size()) return;
  gfx::Bitmap composed(kComposedRect.Width(), kComposedRect.Height(), gfx::kWhite);
  gfx::Canvas surface(composed);
  // A memory surface of the phone starts with the system font, so a failure
  // message written on it can be read.
  surface.SelectFont(&ui::SystemFont());
  // The result is not needed: on failure the surface holds white and perhaps a message, and is
  // copied to the dialog all the same.
  ComposePreview(themes[selected], surface);
  dc.Copy(gfx::Rect::FromSize(kComposedOrigin.x, kComposedOrigin.y, composed.width(),
                              composed.height()),
          composed, {0, 0});
}

void BrowserPainter::DrawThumbnailColumn(gfx::Canvas& dc, std::span<HomeLayout> themes,
                                         int selected, int top) {
  gfx::CanvasState keep(dc);
  const int count = static_cast<int>(std::min<size_t>(themes.size(), INT32_MAX));
  dc.Copy(kScrollBand, ScrollTrack(), {0, 0});
  int thumbTop = ScrollThumbTop(selected, count);
  if (thumbTop >= 0) {
    dc.FillRect({kScrollBand.left, thumbTop, kScrollBand.right, thumbTop + kThumbThickness},
                kScrollThumbColor);
  }

  const gfx::Bitmap& badge = Load(badge_, kNumberBadgeBitmap);
  // Rows past the end of the list are not drawn: with top 3 and 5 themes, two rows appear,
  // numbered 4 and 5.
  for (int i = 0; i < kVisibleRows && top + i < count; ++i) {
    if (top + i < 0) continue;
    HomeLayout& theme = themes[top + i];
    const int t = RowTop(i);
    // A failure message lands on the dialog, where the large preview covers it.
    renderer_.BuildPreview(theme, dc);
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
    // Same rectangle and width as the selection frame, so white wipes out a frame left by an
    // earlier paint before the grey one is drawn.
    Outline(dc, {131, t - 1, 165, t + 41}, gfx::kWhite, 2);
    Outline(dc, {131, t - 1, 164, t + 40}, kThumbnailFrameColor, 1);
  }
  if (count > 0 && selected >= top && selected - top < kVisibleRows) {
    const int t = RowTop(selected - top);
    Outline(dc, {131, t - 1, 165, t + 41}, kSelectionFrameColor, 2);
  }
}

bool BrowserPainter::ComposePreview(HomeLayout& layout, gfx::Canvas& surface) {
  surface.FillRect(kComposedRect, gfx::kWhite);
  if (!renderer_.BuildPreview(layout, surface) || layout.preview().IsEmpty()) return false;
  surface.Copy(gfx::Rect::FromSize(kPreviewInComposition.x, kPreviewInComposition.y, kPreviewWidth,
                                   kPreviewHeight),
               layout.preview(), {0, 0});
  {
    // The scope gives the caller back its font and background settings once the title is drawn.
    gfx::CanvasState keep(surface);
    surface.SelectFont(&titleFont_);
    surface.SetBackgroundMode(gfx::BackgroundMode::kOpaque);
    surface.SetBackgroundColor(gfx::kWhite);
    // A name is the theme's, not a label: "&" in it is an ampersand. One too
    // long for the line ends with "…" rather than losing both its ends.
    surface.DrawText(layout.displayName(), kTitleRect,
                     gfx::DT_CENTER | gfx::DT_NOPREFIX | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
  }
  surface.FillRect(kSoftKeyBar, layout.buttonFaceColor());
  const gfx::Bitmap& softKeys = Load(softKeys_, kSoftKeyOverlayBitmap);
  if (!softKeys.IsEmpty()) {
    // White is the overlay's transparent colour, so the theme's button colour shows through there.
    // Without the overlay the plain bar remains.
    surface.TransparentCopy(
        gfx::Rect::FromSize(kSoftKeyBar.left, kSoftKeyBar.top, softKeys.width(), softKeys.height()),
        softKeys, softKeys.Bounds(), gfx::kWhite);
  }
  return true;
}

}  // namespace themes
