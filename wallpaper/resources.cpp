#include "wallpaper/resources.h"

#include <cstdint>
#include <vector>

#include "common/wait_dialog.h"
#include "platform/ui/check_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

namespace wallpaper {

namespace {

struct Rgb24 {
  uint8_t r, g, b;
};

constexpr Rgb24 kMagenta{255, 0, 255};

// A 24-bit picture drawn by code, kept as the bytes of a BMP file so that it
// is read like any picture resource.
class BmpPicture {
 public:
  BmpPicture(int width, int height, Rgb24 fill)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), fill) {}

  void Set(int x, int y, Rgb24 colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[y * width_ + x] = colour;
  }
  void Fill(int left, int top, int right, int bottom, Rgb24 colour) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) Set(x, y, colour);
    }
  }
  void Frame(int left, int top, int right, int bottom, Rgb24 colour) {
    Fill(left, top, right, top + 1, colour);
    Fill(left, bottom - 1, right, bottom, colour);
    Fill(left, top, left + 1, bottom, colour);
    Fill(right - 1, top, right, bottom, colour);
  }

  std::vector<uint8_t> File() const {
    const int rowBytes = (width_ * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(rowBytes * height_);
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) {
      out.push_back(v & 0xFF);
      out.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(width_));
    put32(static_cast<uint32_t>(height_));
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height_ - 1; y >= 0; --y) {  // bottom-up
      for (int x = 0; x < width_; ++x) {
        const Rgb24& p = pixels_[y * width_ + x];
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
      }
      for (int pad = width_ * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
  }

 private:
  int width_, height_;
  std::vector<Rgb24> pixels_;
};

// Two 16 × 16 cells on magenta, which the list leaves out: a ticked box and
// an empty one.
std::vector<uint8_t> CheckStrip() {
  constexpr Rgb24 kBorder{64, 64, 96}, kInside{255, 255, 255}, kTick{0, 128, 0};
  BmpPicture strip(2 * kCheckStripCellWidth, kCheckStripCellWidth, kMagenta);
  for (int cell = 0; cell < 2; ++cell) {
    const int x0 = cell * kCheckStripCellWidth;
    strip.Fill(x0 + 2, 2, x0 + 14, 14, kInside);
    strip.Frame(x0 + 2, 2, x0 + 14, 14, kBorder);
  }
  // A two-pixel-thick tick: down from (4, 7) to (6, 10), then up to (11, 4).
  for (int i = 0; i <= 3; ++i) {
    strip.Set(4 + i, 7 + i, kTick);
    strip.Set(4 + i, 8 + i, kTick);
  }
  for (int i = 0; i <= 5; ++i) {
    strip.Set(7 + i, 9 - i, kTick);
    strip.Set(7 + i, 10 - i, kTick);
  }
  return strip.File();
}

// A plain grey line as wide as the options dialog's separator.
std::vector<uint8_t> SeparatorLine() {
  BmpPicture line(ui::DialogUnitsToPixels({0, 0, 101, 1}).Width(), 1, {128, 128, 128});
  return line.File();
}

// Made once, and kept: the registry refers to the bytes without copying.
const std::vector<uint8_t>& CheckStripFile() {
  static const std::vector<uint8_t> file = CheckStrip();
  return file;
}
const std::vector<uint8_t>& SeparatorFile() {
  static const std::vector<uint8_t> file = SeparatorLine();
  return file;
}

// Positions in dialog units, given as left, top, width and height.
gfx::Rect Units(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

}  // namespace

void AddWallpaperResources() {
  ui::Resources& resources = ui::Resources::Program();
  resources.AddString(kAcceptString, u"Принять");
  // The first two letters of "Meню" are Latin, as the program has always
  // shown them.
  resources.AddString(kMenuString, u"Me\u043d\u044e");
  resources.AddString(kCancelString, u"Отмена");
  resources.AddString(kCaptionString, u"Обои");
  resources.AddString(kSizeString, u"Размер: %d * %d");
  resources.AddString(kSelectedCountString, u"%d изображений выбрано");
  resources.AddString(kPositionString, u"%d из %d изображений");
  resources.AddString(kCountCaptionString, u"Обои (%d)");
  resources.AddString(kSearchingString, u"Поиск файлов изображений\n\nПодождите пожалуйста ...");

  ui::MenuItemTemplate popup{u"Me\u043d\u044e", 0, ui::MF_POPUP, {}};
  popup.items = {
      {u"Установить как фон", kCommandSetBackground, ui::MF_STRING, {}},
      {u"Снять Выделение", kCommandClearSelection, ui::MF_STRING, {}},
      {u"Параметры", kCommandOptions, ui::MF_STRING, {}},
      {u"Отмена", kCommandCancel, ui::MF_STRING, {}},
  };
  resources.AddMenu(kMainMenu, ui::MenuTemplate{{popup}});

  ui::MenuBarTemplate main;
  main.menuId = kMainMenu;
  main.softKeys = {{kCommandAccept, kAcceptString, false, 0}, {0, kMenuString, true, 0}};
  resources.AddMenuBar(kMainMenuBar, main);

  ui::MenuBarTemplate options;
  options.softKeys = {{kCommandAccept, kAcceptString, false, 0},
                      {kCommandCancel, kCancelString, false, 0}};
  resources.AddMenuBar(kOptionsMenuBar, options);

  // Both fill the work area at run time.
  resources.AddDialog(kMainDialog, ui::DialogTemplate{u"Обои", 0, {0, 0, 117, 110}, {}});
  ui::DialogTemplate optionsDialog{u"Параметры", 0, {0, 0, 117, 110}, {}};
  optionsDialog.items = {
      {kSlideshowCheck, std::u16string(ui::kButtonClass), u"Включить СлайдШоу",
       ui::BS_AUTOCHECKBOX | ui::WS_TABSTOP | ui::WS_VISIBLE, Units(2, 5, 97, 10)},
      {kIntervalLabel, std::u16string(ui::kStaticClass), u"Смена изображения каждые:",
       ui::SS_LEFT | ui::WS_VISIBLE, Units(3, 20, 91, 17)},
      {kSeparatorPicture, std::u16string(ui::kStaticClass), u"#107", ui::SS_BITMAP | ui::WS_VISIBLE,
       Units(0, 17, 101, 1)},
      {kIntervalList, std::u16string(ui::kListBoxClass), u"",
       ui::LBS_NOTIFY | ui::LBS_NOINTEGRALHEIGHT | ui::WS_TABSTOP | ui::WS_VISIBLE,
       Units(3, 40, 95, 10)},
      {kIntervalSpin, std::u16string(ui::kUpDownClass), u"Select an Item",
       ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_HORZ | ui::UDS_ARROWKEYS |
           ui::UDS_EXPANDABLE | ui::WS_VISIBLE,
       Units(90, 30, 10, 10)},
  };
  resources.AddDialog(kOptionsDialog, optionsDialog);

  resources.AddBitmap(kSeparatorBitmap, SeparatorFile());
  resources.AddBitmap(kCheckStrip, CheckStripFile());
  common::AddWaitDialogResources(resources);
}

}  // namespace wallpaper
