// The wallpaper program's resources: the browser's and the options dialog's
// templates, menu, menu bars and strings, the check-box strip and the
// separator line.
#pragma once

namespace wallpaper {

// Dialog templates and menu bars.
inline constexpr int kMainDialog = 103;
inline constexpr int kMainMenuBar = 1;
inline constexpr int kMainMenu = 1;  // holds the pop-up "Meню"
inline constexpr int kOptionsMenuBar = 105;
inline constexpr int kOptionsDialog = 106;

// Bitmaps.
inline constexpr int kSeparatorBitmap = 107;
inline constexpr int kCheckStrip = 108;  // image 0 ticked, image 1 unticked, 16 wide
inline constexpr int kCheckStripCellWidth = 16;

// Strings.
inline constexpr int kAcceptString = 40001;
inline constexpr int kMenuString = 40002;
inline constexpr int kCancelString = 40003;
inline constexpr int kCaptionString = 40004;  // "Обои", before the first paint
inline constexpr int kSizeString = 40015;
inline constexpr int kSelectedCountString = 40016;
inline constexpr int kPositionString = 40017;
inline constexpr int kCountCaptionString = 40020;
inline constexpr int kSearchingString = 40021;

// Commands.
inline constexpr int kCommandAccept = 1;
inline constexpr int kCommandCancel = 2;
inline constexpr int kCommandSetBackground = 40021;
inline constexpr int kCommandClearSelection = 40017;
inline constexpr int kCommandOptions = 40016;

// The options dialog's controls.
inline constexpr int kIntervalList = 1000;
inline constexpr int kIntervalSpin = 1001;
inline constexpr int kSlideshowCheck = 1002;
inline constexpr int kIntervalLabel = 1003;
inline constexpr int kSeparatorPicture = 65535;

// Fills the program's resource registry (again: it replaces what is there),
// the waiting dialog's resources included.
void AddWallpaperResources();

}  // namespace wallpaper
