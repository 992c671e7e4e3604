// Whether a program started by hand has a phone to show its screen on. A
// suite program shows its screen through a running phone's server; started
// outside any (from a host shell, say) it would run on, invisible and
// waiting for keys that never come. Tests that run a program headless and
// alone say so with PHONE_HEADLESS=1.
#pragma once

#include <string_view>

namespace ui {

inline constexpr char kHeadlessVariable[] = "PHONE_HEADLESS";

// True on a running phone, or when PHONE_HEADLESS=1. Otherwise prints to
// stderr how to start `programFile` ("sounds.exe") in a phone and returns
// false: the program then ends with a non-zero exit code.
bool ScreenAvailable(std::u16string_view programFile);

}  // namespace ui
