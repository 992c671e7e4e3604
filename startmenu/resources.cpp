/*
 * Enters the program's texts, dialogs, menus and bitmaps into the program-wide resource table,
 * where the dialogs later look them up by number. It has to run before a dialog is made;
 * RunStartmenu calls it first.
 */
#include "startmenu/resources.h"

#include "common/wait_dialog.h"
#include "embedded/startmenu_background_bmp.h"
#include "embedded/startmenu_icons_bmp.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace startmenu {

void AddStartmenuResources() {
  ui::Resources& resources = ui::Resources::Program();
  common::AddWaitDialogResources(resources);

  resources.AddString(kCaptionString, u"Программы");
  resources.AddString(kChangeOrderString, u"Изм.порядок программ");
  resources.AddString(kInstallProgramsString, u"Установить программы");
  // The %s stands for one text argument, so a rewording has to keep exactly one.
  resources.AddString(kInstallQuestionString, u"Вы хотите установить программу \"%s\"?");
  // The line break makes two lines, which OrderEditorDialog::Paint centres in its help band.
  resources.AddString(kArrowHelpString, u" Левая Стрелка = Вверх  \n Правая Стрелка = Вниз");
  // The text says seven in words, so it has to change together with kSavedEntries.
  resources.AddString(kRebootString,
                      u"Только порядок в первых семи пунктах будет сохранён. Изменения вступят в "
                      u"силу после перезагрузки вашего Смартфона.");
  resources.AddString(kNoPackageString, u"Программа не установленна, (.CAB) файл не найден");
  resources.AddString(kAcceptLabel, u"Принять");
  resources.AddString(kExitLabel, u"Выход");
  resources.AddString(kCancelLabel, u"Отмена");
  resources.AddString(kInstallLabel, u"Инсталл");
  // The first two letters of "Meню" are Latin, as the program has always
  // shown them.
  resources.AddString(kMenuLabel, u"Me\u043d\u044e");

  // The dialogs are sized to the work area at run time; their lists are
  // made in code.
  resources.AddDialog(kChooserDialog, ui::DialogTemplate{u"Программы", 0, {0, 0, 117, 110}, {}});
  resources.AddDialog(kOrderDialog,
                      ui::DialogTemplate{u"Порядок программ", 0, {0, 0, 117, 110}, {}});
  resources.AddDialog(kInstallerDialog,
                      ui::DialogTemplate{u"Установка программы", 0, {0, 0, 117, 110}, {}});

  resources.AddMenuBar(
      kChooserMenuBar,
      {0, {{kCommandAccept, kAcceptLabel, false, 0}, {ui::IDCANCEL, kExitLabel, false, 0}}});
  resources.AddMenuBar(
      kOrderMenuBar,
      {0, {{kCommandSaveOrder, kAcceptLabel, false, 0}, {ui::IDCANCEL, kCancelLabel, false, 0}}});

  const ui::MenuItemTemplate separator{u"", 0, ui::MF_SEPARATOR, {}};
  // Popup items carry their text directly, unlike the bar buttons, which name a string by number;
  // hence the caption is spelt out again.
  ui::MenuItemTemplate popup{u"Me\u043d\u044e", kCommandMenu, ui::MF_POPUP, {}};
  popup.items = {
      {u"Обновить", kCommandRefresh, ui::MF_STRING, {}},
      separator,
      {u"Карта Памяти", kCommandCard, ui::MF_STRING, {}},
      {u"Мои Документы", kCommandDocuments, ui::MF_STRING, {}},
      {u"Всё", kCommandAll, ui::MF_STRING, {}},
      separator,
      {u"Принять", ui::IDCANCEL, ui::MF_STRING, {}},
  };
  resources.AddMenu(kInstallerMenu, ui::MenuTemplate{{popup}});
  // The first number names the bar's menu, and 0 in the two bars above means they have none. Menu
  // and bar may share the number 108 because they are registered by separate calls.
  resources.AddMenuBar(
      kInstallerMenuBar,
      {kInstallerMenu, {{kCommandInstall, kInstallLabel, false, 0}, {0, kMenuLabel, true, 0}}});

  resources.AddBitmap(kImageStrip, embedded::startmenu_icons_bmp);
  resources.AddBitmap(kBackgroundBitmap, embedded::startmenu_background_bmp);
}

}  // namespace startmenu
