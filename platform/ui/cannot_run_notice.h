// The shell's answer when it is asked to run a file that is no program of
// this phone (a ".exe" a package or a beam brought): a message box over the
// window in front, named after the file.
#pragma once

#include <string_view>

namespace ui {

inline constexpr std::u16string_view kCannotRunText =
    u"Программа не может работать на этом телефоне.";

// Makes the shell show the notice from now on; the display does this once
// in every program.
void InstallCannotRunNotice();

// The notice for `program` (a phone path), over the active window; nothing
// when no window is in front to own it.
void ShowCannotRunNotice(std::u16string_view program);

}  // namespace ui
