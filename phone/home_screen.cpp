#include "phone/home_screen.h"

#include "common/decoded_image.h"
#include "platform/gfx/canvas.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/screen.h"

namespace phone {

std::u16string CurrentBackgroundPath() {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key) != os::kErrorSuccess) {
    return {};
  }
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::RegQueryValue(key, u"BgImage", &type, nullptr, &size) != os::kErrorSuccess ||
      type != os::kRegSz || size < 2 || size > 2 * 1024) {
    return {};
  }
  std::u16string text(size / 2, u'\0');
  if (os::RegQueryValue(key, u"BgImage", &type, text.data(), &size) != os::kErrorSuccess) {
    return {};
  }
  text.resize(size / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

gfx::Bitmap RenderHomeScreen(const std::u16string& backgroundPath, const os::SystemTime& now) {
  gfx::Bitmap screen(ui::kScreenWidth, ui::kScreenHeight, ui::kDesktopColor);
  gfx::Canvas canvas(screen);
  canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  const std::u16string time = os::Format(u"%02d:%02d", now.hour, now.minute);

  common::DecodedImage picture;
  const gfx::Rect below = ui::kWorkArea;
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

}  // namespace phone
