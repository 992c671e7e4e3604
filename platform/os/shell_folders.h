// Where the phone's shell keeps things: special folders by number, the
// storage card, the running program's own file.
#pragma once

#include <string>

namespace os {

constexpr int kFolderMyDocuments = 5;
constexpr int kFolderStartMenu = 11;

// The phone path of a special folder ("\My Documents" for 5, "\Windows\Start
// Menu" for 11), without a trailing "\" and without creating it; empty for a
// number the phone does not know.
std::u16string SpecialFolderPath(int folder);

// A path on the storage card whose first folder is the card's root
// ("\Storage Card\"); empty when the phone has no card (no "\Storage Card"
// folder).
std::u16string StorageCardPath();

// The phone path of the running program's file
// ("\Program Files\Stylekit\themes.exe"). A program run from outside the
// phone root (a test) has none unless one was set with
// SetProgramPathForTesting.
std::u16string ProgramFilePath();
// Makes ProgramFilePath answer `phonePath` from now on ("" forgets it).
void SetProgramPathForTesting(std::u16string phonePath);

}  // namespace os
