// The sounds program's start: one instance per phone, its sound dialog as
// the main loop.
#pragma once

#include <string_view>

#include "sounds/sound_hand_off.h"

namespace sounds {

inline constexpr std::u16string_view kInstanceName = u"U3R5bGVraXQtUmluZ1RvbmVz";
inline constexpr std::u16string_view kInstanceTitle = u"RingTones";

// The phone's own mail program and infrared services.
SoundHandOff PhoneHandOff();

// Runs the program (its resources added first); the exit code, 2 whether
// the user accepted or cancelled.
int RunSounds(std::u16string_view commandLine, SoundHandOff handOff = {});

}  // namespace sounds
