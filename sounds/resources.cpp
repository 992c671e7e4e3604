#include "sounds/resources.h"

#include <string>

#include "common/wait_dialog.h"
#include "platform/ui/list_box.h"
#include "platform/ui/messages.h"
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
constexpr int kListHeight = 12;
constexpr int kDialogWidth = 117;

ui::DialogTemplate MainDialog() {
  ui::DialogTemplate dialog{u"Звуки", ui::WS_VSCROLL, {0, 0, kDialogWidth, 110}, {}};
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    const EventSoundRow& entry = EventSoundTable::Row(row);
    const int top = 2 + kRowPitch * row;
    dialog.items.push_back({entry.labelId,
                            std::u16string(ui::kStaticClass),
                            entry.label,
                            ui::SS_LEFTNOWORDWRAP | ui::SS_NOPREFIX | ui::WS_VISIBLE,
                            {2, top, kDialogWidth - 2, top + kLabelHeight}});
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
  }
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
}

}  // namespace sounds
