// The sounds program's resources: its dialog, menu, menu bar and strings, by
// the numbers the phone's resource file gave them.
#pragma once

namespace sounds {

// The rows' labels: the system font, 17 pixels high, semi-bold.
inline constexpr int kLabelFontHeight = 17;
inline constexpr int kLabelFontWeight = 600;
inline constexpr int kMainDialog = 103;
inline constexpr int kMainMenuBar = 1;
inline constexpr int kMainMenu = 2;

inline constexpr int kAcceptString = 5;
inline constexpr int kMenuString = 6;
inline constexpr int kCancelString = 8;
inline constexpr int kSearchingString = 9;
inline constexpr int kStopString = 10;  // the soft keys of the infrared sender
inline constexpr int kExitString = 11;
inline constexpr int kCaptionString = 12;  // "Звуки"

// The infrared sender's screen (its template is common::kInfraredSendTemplate).
inline constexpr int kInfraredMenuBar = 102;
inline constexpr int kCommandStopInfrared = 101;
inline constexpr int kSeparatorBitmap = 123;

// Commands.
inline constexpr int kCommandCancel = 2;
inline constexpr int kCommandAccept = 3;
inline constexpr int kCommandPlay = 40001;
inline constexpr int kCommandSaveRow = 40003;
inline constexpr int kCommandSendByMail = 40004;
inline constexpr int kCommandSendByInfrared = 40005;
inline constexpr int kCommandReceiveByInfrared = 40006;

// Fills the running program's resources (the waiting dialog's included).
void AddSoundsResources();

}  // namespace sounds
