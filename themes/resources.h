// The themes program's resources: the three dialogs' templates (browser,
// install, download) and the infrared sender's, the menu with its two
// pop-ups, the menu bars, the strings and the artwork the preview and the
// lists draw with.
#pragma once

namespace themes {

// Dialog templates.
inline constexpr int kMainDialog = 103;
inline constexpr int kDownloadDialog = 111;
inline constexpr int kInstallDialog = 113;

// Menu bars and the menu whose pop-ups they open.
inline constexpr int kMainMenuBar = 1;
inline constexpr int kMenu = 2;  // pop-up 0 the browser's, pop-up 1 the install dialog's
inline constexpr int kDownloadMenuBar = 10;
inline constexpr int kInstallMenuBar = 12;
inline constexpr int kInfraredMenuBar = 40014;

// Strings (13 and 15 are named beside their users: kApplyThemeQuestion,
// kNonStandardPluginQuestion).
inline constexpr int kAcceptString = 6;
inline constexpr int kMenuString = 7;
inline constexpr int kGoString = 8;
inline constexpr int kCancelString = 9;
inline constexpr int kInstallString = 11;
inline constexpr int kInstallMenuString = 12;
inline constexpr int kNoPackageString = 14;
inline constexpr int kStopString = 16;
inline constexpr int kExitString = 17;
inline constexpr int kCaptionString = 18;  // "Темы"

// Bitmaps of the two lists (the preview's are named in browser_painter.h).
inline constexpr int kDownloadIcons = 112;
inline constexpr int kInstallIcons = 115;
inline constexpr int kListBackground = 118;
inline constexpr int kSeparatorBitmap = 123;
inline constexpr int kListIconWidth = 16;

// Commands of the browser.
inline constexpr int kCommandCancel = 2;
inline constexpr int kCommandAccept = 3;
inline constexpr int kCommandChangeTheme = 5;
inline constexpr int kCommandSendByInfrared = 40003;
inline constexpr int kCommandSendByMail = 40004;
inline constexpr int kCommandDownload = 40005;
inline constexpr int kCommandInstallTheme = 40012;
inline constexpr int kCommandReceiveByInfrared = 40014;
// Of the install dialog.
inline constexpr int kCommandStorageCard = 40007;
inline constexpr int kCommandMyDocuments = 40008;
inline constexpr int kCommandEverywhere = 40009;
inline constexpr int kCommandInstall = 40011;
inline constexpr int kCommandRefresh = 40013;
// Of the download dialog.
inline constexpr int kCommandGo = 40010;

// The install pop-up's positions of the three places, in location order.
inline constexpr int kFirstLocationItem = 2;

// Fills the program's resource registry (again: it replaces what is there),
// the waiting dialog's resources included.
void AddThemesResources();

}  // namespace themes
