// The programs a phone may run. A phone runs only the programs it was made
// with: each is recorded in the phone's state (not among its files) as its
// phone path ("\Program Files\Stylekit\themes.exe") and the host executable
// that runs for it. The host executable lies outside the phone's files (in
// the state folder, or a build tree for tests), so nothing a package, a beam
// or a download writes into the phone can ever become host code; a phone
// file, whatever its name, is data.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Records `phonePath` as a program of the current phone, run by the host
// executable `hostExecutable`. False (recording nothing) when the phone path
// is not valid, the executable is not an executable file, or it lies among
// the phone's files (inside the root but outside the state folder).
bool RecordPhoneProgram(std::u16string_view phonePath, const std::string& hostExecutable);

// Forgets a recorded program; true when there is none afterwards.
bool ForgetPhoneProgram(std::u16string_view phonePath);

// The host executable recorded for `phonePath` (letter case does not
// matter), or "" when the phone path is no program of this phone.
std::string PhoneProgramExecutable(std::u16string_view phonePath);

}  // namespace os
