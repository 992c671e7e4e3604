#include "themes/resources.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/home_artwork.h"
#include "common/infrared_send_dialog.h"
#include "common/wait_dialog.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "themes/browser_painter.h"
#include "themes/pack_theme.h"
#include "themes/theme_application.h"

namespace themes {

namespace {

constexpr gfx::Color kMagenta = gfx::Rgb(255, 0, 255);

constexpr gfx::Color kSoftKeyInk = gfx::Rgb(16, 16, 16);
constexpr gfx::Color kSoftKeyHairline = gfx::Rgb(96, 96, 96);

// The soft-key bar of the preview: the two labels of the phone's home screen
// in black on white, which the preview leaves out.
std::vector<uint8_t> SoftKeyOverlay() {
  gfx::Bitmap bar(120, 15, gfx::kWhite);
  gfx::Canvas dc(bar);
  const gfx::Font font(11, gfx::kFontWeightBold, gfx::FontFamily::kSwiss);
  dc.SelectFont(&font);
  dc.SetTextColor(kSoftKeyInk);
  dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  dc.DrawText(u"Пуск", {3, 0, 60, 15}, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  dc.DrawText(u"Контакты", {60, 0, 117, 15}, gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  // Drawn without smoothing: the preview keys out the white, and a grey
  // edge pixel would stay as a fringe on a dark button face.
  for (int y = 0; y < bar.height(); ++y) {
    for (int x = 0; x < bar.width(); ++x) {
      const gfx::Color c = bar.GetPixel(x, y);
      const int light = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
      if (c != gfx::kWhite) bar.SetPixel(x, y, light < 3 * 160 ? kSoftKeyInk : gfx::kWhite);
    }
  }
  // A hairline between the keys, as the phone's bar has.
  dc.FillRect({59, 3, 60, 12}, kSoftKeyHairline);
  return gfx::EncodeBmp(bar);
}

// The number badge of a thumbnail: a pale rounded label with a thin edge on
// magenta; the preview writes the number over it.
std::vector<uint8_t> NumberBadge() {
  gfx::Bitmap badge(15, 10, kMagenta);
  gfx::Canvas dc(badge);
  const gfx::Color edge = gfx::Rgb(80, 80, 120), face = gfx::Rgb(255, 244, 190);
  dc.FillRect({1, 0, 14, 10}, edge);
  dc.FillRect({0, 1, 15, 9}, edge);
  dc.FillRect({2, 1, 13, 9}, face);
  dc.FillRect({1, 2, 14, 8}, face);
  return gfx::EncodeBmp(badge);
}

// The list background: a soft diagonal weave, laid as tiles.
std::vector<uint8_t> ListBackground() {
  gfx::Bitmap tile(16, 16, gfx::Rgb(250, 250, 255));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) tile.SetPixel(x, y, gfx::Rgb(232, 236, 250));
    }
  }
  return gfx::EncodeBmp(tile);
}

// One 16-pixel icon on magenta: a package (install) or a globe with an arrow
// (download).
std::vector<uint8_t> PackageIcon() {
  gfx::Bitmap icon(16, 16, kMagenta);
  gfx::Canvas dc(icon);
  dc.FillRect({2, 4, 14, 14}, gfx::Rgb(170, 120, 60));
  dc.FillRect({3, 5, 13, 13}, gfx::Rgb(215, 170, 100));
  dc.FillRect({7, 4, 9, 14}, gfx::Rgb(200, 40, 40));
  dc.FillRect({4, 2, 12, 4}, gfx::Rgb(170, 120, 60));
  return gfx::EncodeBmp(icon);
}
std::vector<uint8_t> DownloadIcon() {
  gfx::Bitmap icon(16, 16, kMagenta);
  common::FillDisc(icon, 16, 16, 14, gfx::Rgb(30, 110, 200));
  gfx::Canvas dc(icon);
  dc.FillRect({7, 3, 9, 10}, gfx::kWhite);
  for (int i = 0; i < 4; ++i) dc.FillRect({4 + i, 8 + i, 12 - i, 9 + i}, gfx::kWhite);
  return gfx::EncodeBmp(icon);
}

std::vector<uint8_t> SeparatorLine() {
  gfx::Bitmap line(ui::DialogUnitsToPixels({0, 0, 113, 1}).Width(), 1, gfx::Rgb(128, 128, 128));
  return gfx::EncodeBmp(line);
}

// Made once and kept: the registry refers to the bytes without copying.
struct Artwork {
  std::vector<uint8_t> softKeys = SoftKeyOverlay();
  std::vector<uint8_t> smallIcons = common::HomeIconStrip(11);
  std::vector<uint8_t> largeIcons = common::HomeIconStrip(22);
  std::vector<uint8_t> badge = NumberBadge();
  std::vector<uint8_t> background = ListBackground();
  std::vector<uint8_t> package = PackageIcon();
  std::vector<uint8_t> download = DownloadIcon();
  std::vector<uint8_t> separator = SeparatorLine();
};
const Artwork& Pictures() {
  static const Artwork artwork;
  return artwork;
}

ui::DialogTemplate Blank(std::u16string caption) {
  return ui::DialogTemplate{std::move(caption), 0, {0, 0, 117, 110}, {}};
}

ui::DialogTemplate InfraredSendTemplate() {
  // The texts stay hidden until the worker begins the exchange. The caption
  // line takes two lines of its bold font; the rest follows below it.
  const uint32_t text = ui::SS_LEFT;
  ui::DialogTemplate t{u"Отправка Темы", 0, {0, 0, 117, 120}, {}};
  t.items = {
      {common::kInfraredCaptionLine,
       std::u16string(ui::kStaticClass),
       u"Отправка Темы используя ИК",
       text,
       {4, 2, 113, 22}},
      {65535,
       std::u16string(ui::kStaticClass),
       u"#123",
       ui::SS_BITMAP | ui::WS_VISIBLE,
       {2, 23, 115, 24}},
      {common::kInfraredFileLabel,
       std::u16string(ui::kStaticClass),
       u"Название Темы: ",
       text,
       {4, 26, 113, 36}},
      // A theme name too long for its two lines ends with "…".
      {common::kInfraredPath,
       std::u16string(ui::kStaticClass),
       u"XBox",
       text | ui::SS_ENDELLIPSIS,
       {4, 38, 113, 58}},
      {common::kInfraredSizeLabel,
       std::u16string(ui::kStaticClass),
       u"Размер файла:",
       text,
       {4, 60, 60, 70}},
      {common::kInfraredSize, std::u16string(ui::kStaticClass), u"-", text, {62, 60, 113, 70}},
      {common::kInfraredProgress,
       std::u16string(ui::kProgressClass),
       u"",
       ui::WS_VISIBLE,
       {4, 74, 113, 82}},
      {common::kInfraredStatus,
       std::u16string(ui::kStaticClass),
       u"Сканирование устройства...",
       text,
       {4, 86, 113, 106}},
  };
  return t;
}

}  // namespace

void AddThemesResources() {
  ui::Resources& resources = ui::Resources::Program();
  // The first two letters of "Meню" are Latin, as the program has always
  // shown them.
  const std::u16string menu = u"Me\u043d\u044e";
  resources.AddString(kAcceptString, u"Принять");
  resources.AddString(kMenuString, menu);
  resources.AddString(kGoString, u"Перейти");
  resources.AddString(kCancelString, u"Отмена");
  resources.AddString(kInstallString, u"Установка");
  resources.AddString(kInstallMenuString, menu);
  resources.AddString(kApplyThemeQuestion, u"Вы хотите применить тему \"%s\"?");
  resources.AddString(kNoPackageString, u"Нет Темы,(.HME) файл не найден");
  resources.AddString(kNonStandardPluginQuestion,
                      u"Эта тема использует один или несколько нестандартных плагинов. Она не "
                      u"будет работать должным образом на вашем Смартфоне, если эти плагины не "
                      u"установлены. Всё равно Продолжить?");
  resources.AddString(kStopString, u"Стоп");
  resources.AddString(kExitString, u"Выход");
  resources.AddString(kCaptionString, u"Темы");

  using ui::MenuItemTemplate;
  MenuItemTemplate sendReceive{
      u"Отправить/Получить",
      0,
      ui::MF_POPUP,
      {{u"Отправить по E-mail", kCommandSendByMail, ui::MF_STRING, {}},
       {u"Отправить по ИК-порту", kCommandSendByInfrared, ui::MF_STRING, {}},
       {u"Получить по ИК-порту", kCommandReceiveByInfrared, ui::MF_STRING, {}}}};
  // The download dialog has no item of its own in the original menu; it
  // sits below the install item, where a user looks for new themes.
  MenuItemTemplate browser{menu,
                           0,
                           ui::MF_POPUP,
                           {{u"Сменить Тему", kCommandChangeTheme, ui::MF_STRING, {}},
                            {u"Установить Тему", kCommandInstallTheme, ui::MF_STRING, {}},
                            {u"Загрузить Темы", kCommandDownload, ui::MF_STRING, {}},
                            sendReceive}};
  MenuItemTemplate install{menu,
                           0,
                           ui::MF_POPUP,
                           {{u"Обновить", kCommandRefresh, ui::MF_STRING, {}},
                            {u"", 0, ui::MF_SEPARATOR, {}},
                            {u"Карта памяти", kCommandStorageCard, ui::MF_STRING, {}},
                            {u"Мои Документы", kCommandMyDocuments, ui::MF_STRING, {}},
                            {u"Всё", kCommandEverywhere, ui::MF_STRING, {}},
                            {u"", 0, ui::MF_SEPARATOR, {}},
                            {u"Принять", kCommandCancel, ui::MF_STRING, {}}}};
  resources.AddMenu(kMenu, ui::MenuTemplate{{browser, install}});

  resources.AddMenuBar(
      kMainMenuBar,
      {kMenu, {{kCommandAccept, kAcceptString, false, 0}, {0, kMenuString, true, 0}}});
  resources.AddMenuBar(
      kInstallMenuBar,
      {kMenu, {{kCommandInstall, kInstallString, false, 0}, {0, kInstallMenuString, true, 1}}});
  resources.AddMenuBar(
      kDownloadMenuBar,
      {0, {{kCommandGo, kGoString, false, 0}, {kCommandCancel, kCancelString, false, 0}}});
  resources.AddMenuBar(kInfraredMenuBar,
                       {0,
                        {{common::kThemesInfraredStyle.stopCommand, kStopString, false, 0},
                         {kCommandCancel, kExitString, false, 0}}});

  // All fill the work area at run time.
  resources.AddDialog(kMainDialog, Blank(u"Темы"));
  resources.AddDialog(kInstallDialog, Blank(u"Установить Тему"));
  resources.AddDialog(kDownloadDialog, Blank(u"Загрузить Темы"));
  resources.AddDialog(common::kInfraredSendTemplate, InfraredSendTemplate());

  const Artwork& art = Pictures();
  resources.AddBitmap(kSoftKeyOverlayBitmap, art.softKeys);
  resources.AddBitmap(kSmallIconStripBitmap, art.smallIcons);
  resources.AddBitmap(kLargeIconStripBitmap, art.largeIcons);
  resources.AddBitmap(kNumberBadgeBitmap, art.badge);
  resources.AddBitmap(kListBackground, art.background);
  resources.AddBitmap(kInstallIcons, art.package);
  resources.AddBitmap(kDownloadIcons, art.download);
  resources.AddBitmap(kSeparatorBitmap, art.separator);
  common::AddWaitDialogResources(resources);
}

}  // namespace themes
