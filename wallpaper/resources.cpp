#include "wallpaper/resources.h"

#include <cstdint>
#include <vector>

#include "common/wait_dialog.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/check_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

namespace wallpaper {

namespace {

constexpr gfx::Color kMagenta = gfx::Rgb(255, 0, 255);

// Pictures drawn by code are kept as the bytes of a BMP file, so that they
// are read like any picture resource.
void Frame(gfx::Canvas& canvas, const gfx::Rect& box, gfx::Color colour) {
  canvas.FillRect({box.left, box.top, box.right, box.top + 1}, colour);
  canvas.FillRect({box.left, box.bottom - 1, box.right, box.bottom}, colour);
  canvas.FillRect({box.left, box.top, box.left + 1, box.bottom}, colour);
  canvas.FillRect({box.right - 1, box.top, box.right, box.bottom}, colour);
}

// Two 16 × 16 cells on magenta, which the list leaves out: a ticked box and
// an empty one.
std::vector<uint8_t> CheckStrip() {
  const gfx::Color kBorder = gfx::Rgb(64, 64, 96), kInside = gfx::Rgb(255, 255, 255),
                   kTick = gfx::Rgb(0, 128, 0);
  gfx::Bitmap strip(2 * kCheckStripCellWidth, kCheckStripCellWidth, kMagenta);
  gfx::Canvas canvas(strip);
  for (int cell = 0; cell < 2; ++cell) {
    const int x0 = cell * kCheckStripCellWidth;
    canvas.FillRect({x0 + 2, 2, x0 + 14, 14}, kInside);
    Frame(canvas, {x0 + 2, 2, x0 + 14, 14}, kBorder);
  }
  // A two-pixel-thick tick: down from (4, 7) to (6, 10), then up to (11, 4).
  for (int i = 0; i <= 3; ++i) {
    strip.SetPixel(4 + i, 7 + i, kTick);
    strip.SetPixel(4 + i, 8 + i, kTick);
  }
  for (int i = 0; i <= 5; ++i) {
    strip.SetPixel(7 + i, 9 - i, kTick);
    strip.SetPixel(7 + i, 10 - i, kTick);
  }
  return gfx::EncodeBmp(strip);
}

// A plain grey line as wide as the options dialog's separator.
std::vector<uint8_t> SeparatorLine() {
  return gfx::EncodeBmp(
      gfx::Bitmap(ui::DialogUnitsToPixels({0, 0, 101, 1}).Width(), 1, gfx::Rgb(128, 128, 128)));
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
      // As wide as the dialog, so that its semi-bold text takes two lines.
      {kIntervalLabel, std::u16string(ui::kStaticClass), u"Смена изображения каждые:",
       ui::SS_LEFT | ui::WS_VISIBLE, Units(3, 20, 112, 17)},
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
