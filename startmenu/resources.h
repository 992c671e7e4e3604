// The startmenu program's resource numbers and their registration.
#pragma once

namespace startmenu {

// Dialogs and their menu-bar templates (menus share the bar's number).
inline constexpr int kChooserDialog = 111;
inline constexpr int kChooserMenuBar = 112;
inline constexpr int kOrderDialog = 106;
inline constexpr int kOrderMenuBar = 105;
inline constexpr int kInstallerDialog = 109;
inline constexpr int kInstallerMenuBar = 108;
inline constexpr int kInstallerMenu = 108;

// Bitmaps: the 16-pixel image strip (0 order, 1 package) and the tiled
// background of every list.
inline constexpr int kImageStrip = 110;
inline constexpr int kBackgroundBitmap = 113;

// Strings.
inline constexpr int kCaptionString = 40044;
inline constexpr int kChangeOrderString = 40045;
inline constexpr int kInstallProgramsString = 40046;
inline constexpr int kInstallQuestionString = 40050;
inline constexpr int kArrowHelpString = 40052;
inline constexpr int kRebootString = 40053;
inline constexpr int kNoPackageString = 40054;
inline constexpr int kAcceptLabel = 40060;
inline constexpr int kExitLabel = 40061;
inline constexpr int kCancelLabel = 40062;
inline constexpr int kInstallLabel = 40063;
inline constexpr int kMenuLabel = 40064;

// Commands.
inline constexpr int kCommandAccept = 1;
inline constexpr int kCommandSaveOrder = 40002;
inline constexpr int kCommandInstall = 40028;
inline constexpr int kCommandMenu = 40034;
inline constexpr int kCommandCard = 40035;
inline constexpr int kCommandDocuments = 40036;
inline constexpr int kCommandAll = 40037;
inline constexpr int kCommandRefresh = 40039;

// Fills the program's resources (and the waiting dialog's).
void AddStartmenuResources();

}  // namespace startmenu
