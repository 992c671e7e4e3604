// One home-screen layout file (*.home.xml) as the theme manager sees it:
// what the browser lists, what applying and packing need, and the geometry
// of the preview. Everything else the file holds is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"

namespace themes {

// Colours a layout does not give, and the transparent colour of buttons.
constexpr gfx::Color kMissingColor = gfx::Rgb(255, 0, 255);

// One plug-in placed on the preview. Geometry is already scaled to the
// preview's 70 percent; the bitmaps are caches of the preview renderer.
struct PluginLayout {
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
  // Plug-ins stop being placed once their heights reach this.
  static constexpr int kPlacedHeight = 200;

  // Fills the model from the layout file, choosing the title for the
  // language given (a 16-bit language identifier such as 0x0419). On
  // failure the model is empty. The one-argument form uses the phone's
  // language.
  bool Load(std::u16string_view path, uint16_t languageId);
  bool Load(std::u16string_view path);

  const std::u16string& path() const { return path_; }
  const std::u16string& displayName() const { return displayName_; }
  const std::u16string& backgroundImage() const { return backgroundImage_; }
  bool backgroundAtTop() const { return backgroundAtTop_; }
  gfx::Color trayLeftColor() const { return trayLeftColor_; }
  gfx::Color trayRightColor() const { return trayRightColor_; }
  gfx::Color buttonFaceColor() const { return buttonFaceColor_; }
  const std::vector<PluginLayout>& plugins() const { return plugins_; }
  std::vector<PluginLayout>& plugins() { return plugins_; }

  // The preview renderer's cache; empty until it is first drawn.
  const gfx::Bitmap& preview() const { return preview_; }
  gfx::Bitmap& preview() { return preview_; }

 private:
  void Clear();

  std::u16string path_;
  std::u16string displayName_;
  std::u16string backgroundImage_;
  bool backgroundAtTop_ = false;
  gfx::Color trayLeftColor_ = kMissingColor;
  gfx::Color trayRightColor_ = kMissingColor;
  gfx::Color buttonFaceColor_ = kMissingColor;
  std::vector<PluginLayout> plugins_;
  gfx::Bitmap preview_;
};

}  // namespace themes
