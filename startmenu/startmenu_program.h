// The startmenu program's start: one instance per phone, the chooser as its
// main dialog. The command line is ignored.
#pragma once

#include <string_view>

namespace startmenu {

// The lock's name (fixed across versions) and the caption a second start
// looks for.
inline constexpr std::u16string_view kInstanceName = u"U3R5bGVraXRTdGFydE1lbnU=";
inline constexpr std::u16string_view kInstanceTitle = u"Quickset";

int RunStartmenu(std::u16string_view commandLine);

}  // namespace startmenu
