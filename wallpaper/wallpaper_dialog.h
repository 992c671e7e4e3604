// The wallpaper program's main dialog: the pictures found on the phone with
// a tick each (ticked ones make up the slideshow), a preview of the selected
// picture with its size, and the commands to make it the background at once,
// to clear the ticks, to open the slideshow's options and to accept.
#pragma once

#include <memory>
#include <string>

#include "common/file_finder.h"
#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/rect.h"
#include "platform/ui/image_list.h"
#include "wallpaper/preview_cache.h"
#include "wallpaper/slideshow_document.h"

namespace wallpaper {

// In dialog client pixels.
inline constexpr gfx::Rect kPreviewArea{0, 109, 176, 180};
inline constexpr gfx::Rect kImageBox{4, 112, 68, 177};
// The texts beside the image box, one below the other: the size on one
// line, the position and the ticked count on up to two lines each, so that
// "6000 * 4000" and "2025 из 2025 изображений" show whole.
inline constexpr gfx::Rect kSizeText{72, 112, 175, 125};
inline constexpr gfx::Rect kPositionText{72, 125, 175, 151};
inline constexpr gfx::Rect kSelectedCountText{72, 151, 175, 177};
inline constexpr unsigned kPreviewTextFlags = gfx::DT_LEFT | gfx::DT_TOP | gfx::DT_WORDBREAK;

inline constexpr gfx::Color kPreviewAreaColour = gfx::Rgb(252, 249, 224);
inline constexpr gfx::Color kImageBoxColour = gfx::Rgb(192, 192, 192);
inline constexpr gfx::Color kPreviewTextColour = gfx::Rgb(0, 0, 255);
inline constexpr gfx::Color kCheckStripTransparent = gfx::Rgb(255, 0, 255);

// The list ends where the preview area begins.
inline constexpr int kListBottomMargin = 72;

// Where a picture of `size` goes in the image box: at its own size and
// centred when it fits, else scaled to the box's width (wider than high) or
// height, keeping its proportions, and centred the other way.
gfx::Rect PreviewPlace(gfx::Size size);

class WallpaperDialog : public common::FullScreenDialog {
 public:
  explicit WallpaperDialog(int menuBarTemplate);
  ~WallpaperDialog() override;

  // Runs from the main dialog template: 1 when accepted, 2 when cancelled.
  int Run();

  const common::CheckList& list() const { return list_; }
  // How many times a paint drew the selected picture afresh (decoded, or
  // kept from an earlier paint).
  int previewDecodes() const { return previewDecodes_; }
  // How many times the previews had to decode a file.
  int previewFileDecodes() const { return previews_.decodes(); }
  // The area the last paint covered, client coordinates.
  gfx::Rect lastPaintedArea() const { return lastPainted_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  ui::Window MainControl() const override { return list_.window(); }

 private:
  void Initialise();
  void SearchAndFill();
  void Paint();
  void OnListKey(uint32_t key);
  bool OnCommand(int command);
  void Accept();
  void ClearSelection();
  void RunOptions();
  int TickedCount() const;

  SlideshowDocument document_;
  std::u16string settingsPath_;
  common::CheckList list_;
  ui::ImageList checkImages_;
  PreviewCache previews_;
  // The preview's font and the formats of its texts and of the caption,
  // made once rather than on every paint.
  gfx::Font previewFont_{13, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss};
  struct Formats {
    std::u16string size, position, selectedCount, countCaption;
  } formats_;
  common::FileFinder finder_;
  int lastSelected_ = -1;
  bool redrawImage_ = true;
  int previewDecodes_ = 0;
  gfx::Rect lastPainted_;
};

}  // namespace wallpaper
