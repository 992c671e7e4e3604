// The theme browser's picture: on the left the selected theme as the phone's
// home screen would look at 70 percent (title, background, plug-ins,
// soft-key bar), on the right a column of up to four numbered thumbnails
// with a scroll indicator. Each theme's 120 x 140 preview is built once from
// its HomeLayout and cached in it; a paint then only composes bitmaps.
#pragma once

#include <span>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"
#include "platform/ui/window.h"
#include "themes/home_layout.h"

namespace themes {

// The program's bitmaps the renderer draws with; a missing one is left out.
constexpr int kSoftKeyOverlayBitmap = 104;
constexpr int kSmallIconStripBitmap = 121;
constexpr int kLargeIconStripBitmap = 122;
constexpr int kNumberBadgeBitmap = 125;

constexpr gfx::Color kScrollStripeColor = gfx::Rgb(148, 170, 239);
constexpr gfx::Color kScrollThumbColor = gfx::Rgb(156, 223, 247);
constexpr gfx::Color kThumbnailFrameColor = gfx::Rgb(200, 200, 200);
constexpr gfx::Color kSelectionFrameColor = gfx::Rgb(255, 128, 0);
// Left out of the number badge and the plug-in icons.
constexpr gfx::Color kIconTransparentColor = gfx::Rgb(255, 0, 255);

constexpr int kPreviewWidth = 120;
constexpr int kPreviewHeight = 140;
// The composed preview: title band, preview, soft-key bar.
constexpr int kComposedHeight = 179;
constexpr gfx::Point kComposedOrigin{6, 1};
constexpr gfx::Rect kThumbnailColumn{132, 0, 175, 180};
constexpr gfx::Rect kScrollBand{169, 0, 175, 180};
constexpr int kThumbThickness = 40;
constexpr int kVisibleRows = 4;
constexpr int kRowPitch = 44;
constexpr int kFirstRowTop = 4;
// A plug-in shows at most this many program buttons.
constexpr int kMaxDrawnButtons = 5;
// Icon sizes above this take the large strip.
constexpr int kSmallIconLimit = 11;

constexpr std::u16string_view kBadImageText = u"Bad image!";

// The top of the row `row` (0..3) of the thumbnail column.
constexpr int RowTop(int row) {
  return kFirstRowTop + kRowPitch * row;
}

// The scroll thumb's top for `selected` of `count` themes; -1 without themes.
int ScrollThumbTop(int selected, int count);

// The renderer keeps what every paint shares: the fonts, the scroll track,
// the number badge, the soft-key overlay and the icon strips, each made the
// first time it is needed. One lives as long as the main dialog.
class HomePreview {
 public:
  HomePreview();
  HomePreview(const HomePreview&) = delete;
  HomePreview& operator=(const HomePreview&) = delete;

  // The main dialog's paint handler.
  void PaintBrowser(ui::Window dialog, std::span<HomeLayout> themes, int selected, int top);
  // The same onto a canvas in the dialog's client coordinates.
  void PaintBrowser(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected, int top);
  // The numbered thumbnails, the scroll indicator and the selection frame.
  void DrawThumbnailColumn(gfx::Canvas& dc, std::span<HomeLayout> themes, int selected, int top);

  // Makes sure `layout` has its preview. A layout without a background image
  // gets none and that is no failure; an undecodable one writes "Bad image!"
  // on `target` and fails, caching nothing, so the next paint tries again.
  bool BuildPreview(HomeLayout& layout, gfx::Canvas& target);
  // Title, preview and soft-key bar on a 120 x 179 surface; false when the
  // layout has no preview to show.
  bool ComposePreview(HomeLayout& layout, gfx::Canvas& surface);
  // The plug-in's background, button strip and program icons onto `preview`.
  void DrawPlugin(PluginLayout& plugin, gfx::Bitmap& preview);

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
  Resource smallIcons_;
  Resource largeIcons_;
};

}  // namespace themes
