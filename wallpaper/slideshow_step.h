// One slideshow step: what the wallpaper program does when the notification
// service starts it with "-T". It makes the picture after the current
// background the new background and, while the slideshow is on, registers
// the next step one interval later. It shows no window of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace wallpaper {

// Shows a message box (text, caption, style) with no owner window and
// returns when it is closed.
using StepMessageBox =
    std::function<void(std::u16string_view text, std::u16string_view caption, uint32_t style)>;

inline constexpr std::u16string_view kLoadFailedText =
    u"Something wrong during loading the xml file";
inline constexpr std::u16string_view kLoadFailedCaption = u"Wrong";

// Runs one step with the settings in Wallpaper.xml beside the running
// program; `messageBox` reports a settings file that could not be read.
// A list without pictures (also an unreadable file) applies no background
// and ends the chain: no next step is registered. Returns the exit code, 0.
int RunSlideshowStep(const StepMessageBox& messageBox);

}  // namespace wallpaper
