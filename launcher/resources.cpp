#include "launcher/resources.h"

#include "embedded/launcher_about_gif.h"
#include "embedded/launcher_icon_gif.h"
#include "platform/ui/resources.h"

namespace launcher {

void AddLauncherResources() {
  ui::Resources& resources = ui::Resources::Program();
  resources.AddString(kExitString, u"Выход");
  // The first two letters of "Meню" and the first of "OКЕЙ" are Latin, as the
  // program has always shown them.
  resources.AddString(kMenuString, u"Me\u043d\u044e");
  resources.AddString(kOkString, u"O\u041a\u0415\u0419");
  resources.AddString(kTitleString, u"Norvane Stylekit +");

  ui::MenuItemTemplate about{u"О программе", kCommandAbout, ui::MF_STRING, {}};
  ui::MenuItemTemplate popup{u"Me\u043d\u044e", 0, ui::MF_POPUP, {about}};
  resources.AddMenu(kMainMenu, ui::MenuTemplate{{popup}});

  ui::MenuBarTemplate main;
  main.menuId = kMainMenu;
  main.softKeys = {{kCommandExit, kExitString, false, 0}, {0, kMenuString, true, 0}};
  resources.AddMenuBar(kMainMenuBar, main);

  ui::MenuBarTemplate aboutBar;
  aboutBar.softKeys = {{kCommandOk, kOkString, false, 0}};
  resources.AddMenuBar(kAboutMenuBar, aboutBar);

  // Its caption is replaced at start; it fills the work area.
  resources.AddDialog(kAboutDialog, ui::DialogTemplate{u"О программе...", 0, {0, 0, 117, 110}, {}});

  resources.AddIcon(kIconName, embedded::launcher_icon_gif);
  resources.AddData(kPictureType, kAboutPicture, embedded::launcher_about_gif);
}

}  // namespace launcher
