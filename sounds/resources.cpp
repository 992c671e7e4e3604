#include "sounds/resources.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/infrared_send_dialog.h"
#include "common/wait_dialog.h"
#include "platform/gfx/font.h"
#include "platform/ui/list_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"
#include "sounds/event_sound_table.h"

namespace sounds {
namespace {

// Fourteen rows of label, list and spinner, one below the other; the dialog
// scrolls to the row that has the focus. In dialog units.
constexpr int kRowPitch = 26;
constexpr int kLabelHeight = 11;
// Two lines of the label font.
constexpr int kTwoLineLabelHeight = 22;
constexpr int kListHeight = 12;
constexpr int kDialogWidth = 117;

ui::DialogTemplate MainDialog() {
  ui::DialogTemplate dialog{u"Звуки", ui::WS_VSCROLL, {0, 0, kDialogWidth, 110}, {}};
  // A label too wide for one line of its font takes two, and the rows below
  // move down by the line it adds.
  const gfx::Font labelFont(kLabelFontHeight, kLabelFontWeight);
  const int labelWidth = ui::DialogUnitsToPixels({2, 0, kDialogWidth - 2, 0}).Width();
  int top = 2;
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    const EventSoundRow& entry = EventSoundTable::Row(row);
    const bool twoLines = labelFont.TextWidth(entry.label) > labelWidth;
    const int labelHeight = twoLines ? kTwoLineLabelHeight : kLabelHeight;
    dialog.items.push_back(
        {entry.labelId,
         std::u16string(ui::kStaticClass),
         entry.label,
         (twoLines ? ui::SS_LEFT : ui::SS_LEFTNOWORDWRAP) | ui::SS_NOPREFIX | ui::WS_VISIBLE,
         {2, top, kDialogWidth - 2, top + labelHeight}});
    top += labelHeight - kLabelHeight;
    // The key press list keeps its modes in their order; the sound lists
    // sort their files by name.
    const uint32_t sort = row == EventSoundTable::kKeypressRow ? 0 : ui::LBS_SORT;
    dialog.items.push_back(
        {entry.listId,
         std::u16string(ui::kListBoxClass),
         u"",
         ui::LBS_NOTIFY | ui::LBS_NOINTEGRALHEIGHT | sort | ui::WS_TABSTOP | ui::WS_VISIBLE,
         {2, top + kLabelHeight + 1, kDialogWidth - 2, top + kLabelHeight + 1 + kListHeight}});
    // Made right after its list, so that it binds to it.
    dialog.items.push_back({entry.spinnerId,
                            std::u16string(ui::kUpDownClass),
                            u"",
                            ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS |
                                ui::UDS_HORZ | ui::UDS_WRAP | ui::WS_VISIBLE,
                            {0, 0, 10, kListHeight}});
    top += kRowPitch;
  }
  return dialog;
}

// The line under the infrared sender's caption: a BMP made once, a dark
// grey band two pixels high across the screen's width less the margins.
std::span<const uint8_t> SeparatorBitmap() {
  static const std::vector<uint8_t> bmp = [] {
    constexpr int kWidth = 168, kHeight = 2;
    constexpr int kRowBytes = (kWidth * 3 + 3) & ~3;
    constexpr int kPixelBytes = kRowBytes * kHeight;
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + kPixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(kWidth, 4);
    put(kHeight, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(kPixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) put(0x606060, 3);
      for (int pad = kWidth * 3; pad < kRowBytes; ++pad) out.push_back(0);
    }
    return out;
  }();
  return bmp;
}

ui::DialogTemplate InfraredSendDialog() {
  ui::DialogTemplate dialog{u"Отправка Файла", 0, {0, 0, 117, 120}, {}};
  const std::u16string label(ui::kStaticClass);
  const uint32_t text = ui::SS_LEFT | ui::SS_NOPREFIX | ui::WS_VISIBLE;
  // The caption line takes two lines in the bold font, the size its own.
  dialog.items = {
      {common::kInfraredCaptionLine, label, u"Отправка файла используя ИК", text, {4, 2, 113, 22}},
      {65535, label, u"#123", ui::SS_BITMAP | ui::WS_VISIBLE, {4, 23, 113, 25}},
      {common::kInfraredFileLabel, label, u"Звуковой файл: ", text, {4, 27, 113, 37}},
      // A path too long for its two lines ends with "…".
      {common::kInfraredPath, label, u"...", text | ui::SS_ENDELLIPSIS, {4, 38, 113, 55}},
      {common::kInfraredSizeLabel, label, u"Размер файла:", text, {4, 56, 113, 66}},
      {common::kInfraredSize, label, u"-", text, {4, 67, 113, 77}},
      {common::kInfraredProgress,
       std::u16string(ui::kProgressClass),
       u"",
       ui::WS_VISIBLE,
       {4, 79, 113, 87}},
      {common::kInfraredStatus, label, u"Сканирование устройства ...", text, {4, 89, 113, 110}},
  };
  return dialog;
}

}  // namespace

void AddSoundsResources() {
  ui::Resources& resources = ui::Resources::Program();
  resources.AddString(kAcceptString, u"Принять");
  // The first two letters are Latin, as the program has always shown them.
  resources.AddString(kMenuString, u"Me\u043d\u044e");
  resources.AddString(kCancelString, u"Отмена");
  resources.AddString(kSearchingString, u"Поиск звуковых файлов.\n\nПожалуйста подождите ...");
  resources.AddString(kStopString, u"Стоп");
  resources.AddString(kExitString, u"Выход");
  resources.AddString(kCaptionString, u"Звуки");
  common::AddWaitDialogResources(resources);

  using ui::MenuItemTemplate;
  MenuItemTemplate sendReceive{
      u"Отправить/Получить",
      0,
      ui::MF_POPUP,
      {{u"Отправить по E-mail", kCommandSendByMail, ui::MF_STRING, {}},
       {u"Отправить по ИК-порту", kCommandSendByInfrared, ui::MF_STRING, {}},
       {u"Получить по ИК-порту", kCommandReceiveByInfrared, ui::MF_STRING, {}}}};
  MenuItemTemplate menu{u"Меню",
                        0,
                        ui::MF_POPUP,
                        {{u"Играть Звук", kCommandPlay, ui::MF_STRING, {}},
                         sendReceive,
                         {u"", 0, ui::MF_SEPARATOR, {}},
                         {u"Отмена", kCommandCancel, ui::MF_STRING, {}}}};
  resources.AddMenu(kMainMenu, ui::MenuTemplate{{menu}});

  ui::MenuBarTemplate bar;
  bar.menuId = kMainMenu;
  bar.softKeys = {{kCommandAccept, kAcceptString, false, 0}, {0, kMenuString, true, 0}};
  resources.AddMenuBar(kMainMenuBar, bar);

  resources.AddDialog(kMainDialog, MainDialog());

  ui::MenuBarTemplate infrared;
  infrared.softKeys = {{kCommandStopInfrared, kStopString, false, 0},
                       {kCommandCancel, kExitString, false, 0}};
  resources.AddMenuBar(kInfraredMenuBar, infrared);
  resources.AddDialog(common::kInfraredSendTemplate, InfraredSendDialog());
  resources.AddBitmap(kSeparatorBitmap, SeparatorBitmap());
}

}  // namespace sounds
