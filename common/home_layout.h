// One home-screen layout file (*.home.xml): what the theme browser lists,
// what applying and packing need, and the geometry of its drawing, placed at
// the scale it is drawn at (the browser's preview at 70 percent, the phone's
// home screen at 100). Everything else the file holds is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"

namespace common {

// Colours a layout does not give, and the transparent colour of buttons.
constexpr gfx::Color kMissingColor = gfx::Rgb(255, 0, 255);

// One placed plug-in. Geometry is already scaled to the layout's scale (but
// `height`, which is as the file gives it); the bitmaps are caches of the
// renderer.
struct PluginLayout {
  // The plug-in's class identifier as the file writes it.
  std::u16string clsid;
  int scale = 100;
  int left = 0;
  int top = 0;
  int height = 0;
  std::u16string backgroundImage;
  int iconSize = 32;
  int buttonX = 2;
  int buttonY = 2;
  int maxButtons = 0;
  std::u16string buttonImage;
  gfx::Color buttonTransparentColor = kMissingColor;

  gfx::Bitmap cachedBackground;
  gfx::Bitmap cachedButtons;
  gfx::Bitmap cachedButtonMask;

  void DropCachedImages();
};

class HomeLayout {
 public:
  static constexpr int kPreviewScale = 70;
  static constexpr int kFullScale = 100;
  // Plug-ins stop being placed once their heights reach this.
  static constexpr int kPlacedHeight = 200;

  // Fills the model from the layout file, choosing the title for the
  // language given (a 16-bit language identifier such as 0x0419) and placing
  // the plug-ins at `scale` percent. On failure the model is empty. The
  // shorter forms use the preview's scale and the phone's language.
  bool Load(std::u16string_view path, uint16_t languageId, int scale);
  bool Load(std::u16string_view path, uint16_t languageId);
  bool Load(std::u16string_view path);

  const std::u16string& path() const { return path_; }
  int scale() const { return scale_; }
  const std::u16string& displayName() const { return displayName_; }
  const std::u16string& backgroundImage() const { return backgroundImage_; }
  bool backgroundAtTop() const { return backgroundAtTop_; }
  gfx::Color trayLeftColor() const { return trayLeftColor_; }
  gfx::Color trayRightColor() const { return trayRightColor_; }
  gfx::Color buttonFaceColor() const { return buttonFaceColor_; }
  const std::vector<PluginLayout>& plugins() const { return plugins_; }
  std::vector<PluginLayout>& plugins() { return plugins_; }

  // The renderer's picture of the layout; empty until it is first drawn.
  const gfx::Bitmap& preview() const { return preview_; }
  gfx::Bitmap& preview() { return preview_; }

 private:
  void Clear();

  std::u16string path_;
  int scale_ = kPreviewScale;
  std::u16string displayName_;
  std::u16string backgroundImage_;
  bool backgroundAtTop_ = false;
  gfx::Color trayLeftColor_ = kMissingColor;
  gfx::Color trayRightColor_ = kMissingColor;
  gfx::Color buttonFaceColor_ = kMissingColor;
  std::vector<PluginLayout> plugins_;
  gfx::Bitmap preview_;
};

}  // namespace common
