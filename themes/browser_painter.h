// The theme browser's picture: on the left the selected theme as the phone's
// home screen would look at 70 percent (title, background, plug-ins,
// soft-key bar), on the right a column of up to four numbered thumbnails
// with a scroll indicator. Each theme's 120 x 140 preview is built once from
// its HomeLayout by the home renderer the phone draws its home screen with,
// and cached in the layout; a paint then only composes bitmaps.
#pragma once

#include <span>
#include <string_view>

#include "common/home_layout.h"
#include "common/home_renderer.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"
#include "platform/ui/window.h"

namespace themes {

using common::HomeLayout;
using common::kIconTransparentColor;
using common::kLargeIconStripBitmap;
using common::kPreviewHeight;
using common::kPreviewWidth;
using common::kSmallIconStripBitmap;
using common::PluginLayout;

// The program's bitmaps the browser draws with (besides the renderer's icon
// strips); a missing one is left out.
constexpr int kSoftKeyOverlayBitmap = 104;
constexpr int kNumberBadgeBitmap = 125;

constexpr gfx::Color kScrollStripeColor = gfx::Rgb(148, 170, 239);
constexpr gfx::Color kScrollThumbColor = gfx::Rgb(156, 223, 247);
constexpr gfx::Color kThumbnailFrameColor = gfx::Rgb(200, 200, 200);
constexpr gfx::Color kSelectionFrameColor = gfx::Rgb(255, 128, 0);
// The composed preview: title band, preview, soft-key bar.
constexpr int kComposedHeight = 179;
constexpr gfx::Point kComposedOrigin{6, 1};
constexpr gfx::Rect kThumbnailColumn{132, 0, 175, 180};
constexpr gfx::Rect kScrollBand{169, 0, 175, 180};
constexpr int kThumbThickness = 40;
constexpr int kVisibleRows = 4;
constexpr int kRowPitch = 44;
constexpr int kFirstRowTop = 4;
// The top of the row `row` (0..3) of the thumbnail column.
constexpr int RowTop(int row) {
  return kFirstRowTop + kRowPitch * row;
}

// The scroll thumb's top for `selected` of `count` themes; -1 without themes.
int ScrollThumbTop(int selected, int count);

// The painter keeps what every paint shares: the fonts, the scroll track,
// the number badge, the soft-key overlay and the renderer with its icon
// strips, each made the first time it is needed. One lives as long as the
// main dialog.
class BrowserPainter {
 public:
  BrowserPainter();
  BrowserPainter(const BrowserPainter&) = delete;
  BrowserPainter& operator=(const BrowserPainter&) = delete;

  // The main dialog's paint handler.
  void PaintBrowser(ui::Window dialog, std::span<HomeLayout> themes, int selected, int top);
  // The same onto a canvas in the dialog's client coordinates.
  void PaintBrowser(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected, int top);
  // The numbered thumbnails, the scroll indicator and the selection frame.
  void DrawThumbnailColumn(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected, int top);

  // Title, preview and soft-key bar on a 120 x 179 surface; false when the
  // layout has no preview to show.
  bool ComposePreview(HomeLayout& layout, gfx::Canvas& surface);

  common::HomeRenderer& renderer() { return renderer_; }

 private:
  struct Resource {
    bool loaded = false;
    gfx::Bitmap bitmap;
  };
  const gfx::Bitmap& Load(Resource& resource, int bitmapId);
  const gfx::Bitmap& ScrollTrack();

  gfx::Font numberFont_;
  gfx::Font titleFont_;
  gfx::Bitmap scrollTrack_;
  Resource badge_;
  Resource softKeys_;
  common::HomeRenderer renderer_;
};

}  // namespace themes
