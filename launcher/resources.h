// The launcher's resources: strings, the menu and menu bars, the About
// dialog's template, the program icon and the About picture.
#pragma once

namespace launcher {

// Resource numbers.
inline constexpr int kMainMenuBar = 1;  // the main window's soft keys
inline constexpr int kMainMenu = 2;     // holds the pop-up "Meню"
inline constexpr int kAboutMenuBar = 101;
inline constexpr int kAboutPicture = 103;  // type "IMAGE", a GIF
inline constexpr int kAboutDialog = 104;
inline constexpr int kExitString = 6;
inline constexpr int kMenuString = 7;
inline constexpr int kOkString = 8;
inline constexpr int kTitleString = 9;

// Commands.
inline constexpr int kCommandOk = 1;  // the About dialog's soft key
inline constexpr int kCommandExit = 3;
inline constexpr int kCommandAbout = 5;

inline constexpr char16_t kIconName[] = u"IDI_ICON";
inline constexpr char16_t kPictureType[] = u"IMAGE";

// Fills the program's resource registry (again: it replaces what is there).
void AddLauncherResources();

}  // namespace launcher
