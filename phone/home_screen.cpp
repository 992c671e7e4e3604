/*
 * Draws the phone's home screen into a fresh bitmap, either from a theme layout or in a plain form
 * that needs none. Render calls Prepare when the settings changed or a redraw is forced; Prepare
 * loads the layout, paints it into picture_ and sets themed_ if that worked. Render then copies
 * picture_ to a new screen and lays the time bands and the soft-key bar over it. With themed_
 * false it hands the background path to RenderHomeScreen instead, which loads the picture again on
 * each call.
 */
#include "phone/home_screen.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/decoded_image.h"
#include "common/home_artwork.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/os/file.h"
#include "platform/os/locale.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"

namespace phone {

namespace {

constexpr char16_t kHomeKey[] = u"ControlPanel\\Home";
// Counted in bytes, so at most 1024 UTF-16 units, a stored terminator included.
constexpr uint32_t kMaxValueBytes = 2 * 1024;
// The tallest clock a time band gets, and the smallest.
constexpr int kLargestClock = 28;
constexpr int kSmallestClock = 12;
constexpr int kBandMargin = 6;

// Asks for type and size first, then reads into a buffer made from that size. A value that is
// missing, not a string, shorter than one character or over the limit comes back empty, just like
// one that was never set.
std::u16string ReadHomeValue(os::RegKey& key, const char16_t* name) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess ||
      type != os::kRegSz || size < 2 || size > kMaxValueBytes) {
    return {};
  }
  std::u16string text(size / 2, u'\0');
  if (os::RegQueryValue(key, name, &type, text.data(), &size) != os::kErrorSuccess) return {};
  // The second query may report fewer bytes than the first, so the length is taken again; a stored
  // terminator must not stay in the path.
  text.resize(size / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// The home screen's process draws the same program icons as the theme
// browser. Resources keep no copy of the bytes, so these live as long as the
// process.
void RegisterIconStrips() {
  static const std::vector<uint8_t> small = common::HomeIconStrip(11);
  static const std::vector<uint8_t> large = common::HomeIconStrip(22);
  ui::Resources& resources = ui::Resources::Program();
  // A strip that is already registered, say by an earlier HomeScreen, is left as it is.
  if (resources.Bitmap(common::kSmallIconStripBitmap).empty())
    resources.AddBitmap(common::kSmallIconStripBitmap, small);
  if (resources.Bitmap(common::kLargeIconStripBitmap).empty())
    resources.AddBitmap(common::kLargeIconStripBitmap, large);
}

// Black or white, whichever reads better on the pixels of `rect`.
gfx::Color TextColourOver(const gfx::Bitmap& bitmap, const gfx::Rect& rect) {
  // 64 bits, since a white area as large as the screen, sampled at every second pixel both ways,
  // adds up to 9680 * 255000, more than an int holds.
  int64_t sum = 0;
  int64_t count = 0;
  for (int y = rect.top; y < rect.bottom; y += 2) {
    for (int x = rect.left; x < rect.right; x += 2) {
      const gfx::Color c = bitmap.GetPixel(x, y);
      // The weights add up to 1000, so brightness runs from 0 to 255000. Grey 128 gives 128000 and
      // so white text; grey 150 gives 150000 and so black text.
      sum += 299 * gfx::RedOf(c) + 587 * gfx::GreenOf(c) + 114 * gfx::BlueOf(c);
      ++count;
    }
  }
  if (count == 0) return gfx::kBlack;
  return sum / count > 140'000 ? gfx::kBlack : gfx::kWhite;
}

// Runs before HomeLayout::Load, so an oversized file is never parsed. An empty path, a folder or a
// missing file fails too, and Prepare then leaves the plain screen in force.
bool IsReadableLayout(const std::u16string& path) {
  os::FileInfo info;
  if (path.empty() || !os::GetFileInfo(path, info)) return false;
  return (info.attributes & os::kAttrDirectory) == 0 && info.size <= kMaxLayoutBytes;
}

}  // namespace

HomeSettings CurrentHomeSettings() {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, kHomeKey, key) != os::kErrorSuccess) return {};
  return {ReadHomeValue(key, u"Scheme"), ReadHomeValue(key, u"BgImage")};
}

std::u16string CurrentBackgroundPath() {
  return CurrentHomeSettings().background;
}

gfx::Bitmap RenderHomeScreen(const std::u16string& backgroundPath, const os::SystemTime& now) {
  gfx::Bitmap screen(ui::kScreenWidth, ui::kScreenHeight, ui::kDesktopColor);
  gfx::Canvas canvas(screen);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  const std::u16string time = os::Format(u"%02d:%02d", now.hour, now.minute);

  common::DecodedImage picture;
  const gfx::Rect below = ui::kWorkArea;
  // An unset path and a picture that does not load end the same way, in the large clock.
  if (!backgroundPath.empty() &&
      picture.LoadFile(canvas, backgroundPath, {below.Width(), below.Height()})) {
    picture.Draw(canvas, below.left, below.top, below.Width(), below.Height());
  } else {
    // No picture: the time large in the middle, the date under it.
    static const gfx::Font big(-40, gfx::kFontWeightBold);
    canvas.SelectFont(&big);
    canvas.SetTextColor(gfx::kBlack);
    canvas.DrawText(time, gfx::Rect{0, 60, ui::kScreenWidth, 110},
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    canvas.SelectFont(&ui::SystemFont());
    canvas.DrawText(os::Format(u"%02d.%02d.%d", now.day, now.month, now.year),
                    gfx::Rect{0, 112, ui::kScreenWidth, 132},
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  // The bands go on after the background, so neither a picture nor the large clock can cover them.
  canvas.FillRect(ui::kTitleBand, ui::kTitleBandColor);
  canvas.SelectFont(&ui::SystemBoldFont());
  canvas.SetTextColor(ui::kTitleTextColor);
  canvas.DrawText(time, gfx::Rect{4, 0, ui::kScreenWidth - 4, ui::kTitleBandHeight},
                  gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  canvas.FillRect(ui::kSoftKeyBand, ui::kSoftKeyBandColor);
  canvas.SetTextColor(ui::kSoftKeyTextColor);
  canvas.DrawText(kHomeStartLabel,
                  gfx::Rect{4, ui::kSoftKeyBand.top, ui::kScreenWidth / 2, ui::kSoftKeyBand.bottom},
                  gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  return screen;
}

HomeScreen::HomeScreen() {
  RegisterIconStrips();
}

void HomeScreen::Prepare(const HomeSettings& settings) {
  // Remembered before anything can fail: settings whose layout does not load are not tried again
  // every minute, but when they change or when Render is told `afresh`.
  prepared_ = settings;
  hasPrepared_ = true;
  // Stays false until the last step, so the early return leaves the plain screen in force and no
  // old picture behind.
  themed_ = false;
  picture_ = gfx::Bitmap();
  if (!IsReadableLayout(settings.scheme) ||
      !layout_.Load(settings.scheme, os::UserLanguage(), common::HomeLayout::kFullScale)) {
    return;
  }
  const common::HomeArea area = common::HomeAreaAt(layout_.scale());
  picture_ = gfx::Bitmap(area.width, area.height, ui::kDesktopColor);
  gfx::Canvas dc(picture_);
  dc.SelectFont(&ui::SystemFont());
  // A wallpaper set over the theme takes the place of the theme's picture;
  // one that does not decode leaves the theme's own.
  // Either picture is drawn stretched over the layout: decoded no larger.
  const gfx::Size fit{area.width, area.height};
  common::DecodedImage background;
  bool decoded = !settings.background.empty() && background.LoadFile(dc, settings.background, fit);
  bool badImage = false;
  if (!decoded && !layout_.backgroundImage().empty()) {
    decoded = background.LoadFile(dc, layout_.backgroundImage(), fit);
    // Set for the layout's own picture alone: a wallpaper that fails brings no message if the
    // theme's picture decodes or the theme names none.
    badImage = !decoded;
  }
  renderer_.DrawLayout(layout_, decoded ? &background : nullptr, picture_);
  // Written after DrawLayout, which would otherwise paint over the message.
  if (badImage) {
    dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
    dc.SetTextColor(gfx::kBlack);
    dc.DrawText(common::kBadImageText, picture_.Bounds(),
                gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  themed_ = true;
}

// Expects `screen` to hold the copied layout already, since the text colour is chosen from the
// pixels under each band.
void HomeScreen::DrawTimeBands(gfx::Bitmap& screen, const os::SystemTime& now) const {
  gfx::Canvas dc(screen);
  dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  const std::u16string time = os::Format(u"%02d:%02d", now.hour, now.minute);
  const std::u16string date = os::Format(u"%02d.%02d.%d", now.day, now.month, now.year);
  for (const common::PluginLayout& plugin : layout_.plugins()) {
    if (!os::EqualsNoCase(plugin.clsid, kDateTimePlugin)) continue;
    // The scale is a percentage: height 40 at scale 50 gives 20. The product is taken in 64 bits
    // because two large ints would overflow.
    const int64_t height = int64_t{plugin.height} * plugin.scale / 100;
    // Both edges are clamped to the picture: a band partly outside is cut, one wholly outside has
    // no height left and is skipped.
    const gfx::Rect band = gfx::Rect{
        0, std::clamp(plugin.top, 0, picture_.height()), picture_.width(),
        static_cast<int>(std::clamp<int64_t>(int64_t{plugin.top} + height, 0, picture_.height()))};
    if (band.Height() < kSmallestClock) continue;
    // Six pixels less than the band, within the limits: a 20-pixel band gets size 14, a 12-pixel
    // band 12, and from 34 pixels up it stays at 28.
    const gfx::Font clock(-std::clamp(band.Height() - 6, kSmallestClock, kLargestClock),
                          gfx::kFontWeightBold);
    dc.SetTextColor(TextColourOver(screen, band));
    const gfx::Rect inside{band.left + kBandMargin, band.top, band.right - kBandMargin,
                           band.bottom};
    dc.SelectFont(&clock);
    dc.DrawText(time, inside, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    dc.SelectFont(&ui::SystemFont());
    dc.DrawText(date, inside, gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
}

void HomeScreen::DrawSoftKeys(gfx::Bitmap& screen) const {
  gfx::Canvas dc(screen);
  // Filled first, because the text colour is then measured on the pixels just painted.
  dc.FillRect(ui::kSoftKeyBand, layout_.buttonFaceColor());
  dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  dc.SetTextColor(TextColourOver(screen, ui::kSoftKeyBand));
  dc.SelectFont(&ui::SystemBoldFont());
  dc.DrawText(kHomeStartLabel,
              gfx::Rect{4, ui::kSoftKeyBand.top, ui::kScreenWidth / 2, ui::kSoftKeyBand.bottom},
              gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

gfx::Bitmap HomeScreen::Render(const HomeSettings& settings, const os::SystemTime& now,
                               bool afresh) {
  // Default settings equal an untouched prepared_, so hasPrepared_ is what marks the first call.
  if (afresh || !hasPrepared_ || !(settings == prepared_)) Prepare(settings);
  if (!themed_) return RenderHomeScreen(settings.background, now);
  gfx::Bitmap screen(ui::kScreenWidth, ui::kScreenHeight, ui::kDesktopColor);
  // The time is drawn on this copy and not on picture_, where each minute's digits would pile up
  // on the last.
  gfx::Canvas(screen).Copy(picture_.Bounds(), picture_, {0, 0});
  DrawTimeBands(screen, now);
  DrawSoftKeys(screen);
  return screen;
}

}  // namespace phone
