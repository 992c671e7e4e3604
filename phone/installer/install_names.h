// The rules that keep a package inside the folders it installs into: every
// name a package carries (a stored name, a destination name, a folder of its
// setup document) goes through here before anything is written.
#pragma once

#include <string>
#include <string_view>

namespace phone {

// What is wrong with a name a package gives.
enum class NameFault {
  kNone,
  // Empty, starting with a separator, naming a drive or a stream (":"), or
  // with an empty, "." or ".." part (or one made only of dots and spaces,
  // which other systems read as "..").
  kLeavesFolder,
  // A part holds a character the phone cannot hold in a name (\ / * ? " < >
  // |, control characters, or one the 8-bit name had no letter for), or the
  // path is too long.
  kCannotHold,
};

// A stored name as a path below the installation folder ("bin\tool.dll"):
// "\" and "/" both separate folders.
NameFault CheckInstallName(std::u16string_view storedName, std::u16string& relative);
// The same, as a yes or no.
bool RelativeInstallPath(std::u16string_view storedName, std::u16string& relative);

// The installer's folder macros ("%CE19%" the application-data folder,
// "%CE1%" Program Files, …) replaced by their phone folders. False for an
// unknown macro or a "%" that opens none.
bool ExpandInstallMacros(std::u16string_view text, std::u16string& expanded);

// A folder of a setup document as a phone folder path, macros expanded;
// false unless the result is a valid absolute phone path.
bool InstallFolderPath(std::u16string_view folder, std::u16string& path);

// Joins a folder and a relative path with one "\"; empty when the result is
// no valid phone path (too long, for one).
std::u16string JoinPhonePath(std::u16string_view folder, std::u16string_view relative);

}  // namespace phone
