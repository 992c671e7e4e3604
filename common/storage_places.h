// The places where the suite looks for files, each a folder path ending in
// "\" (or empty where said), and two small path helpers.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The running program's folder: its file's path up to and including the last
// "\"; "\" when the path holds none.
std::u16string ProgramFolder();
// My Documents with "\" appended.
std::u16string DocumentsFolder();
// The folder that holds My Documents (up to and including its last "\").
std::u16string PersistentStorageRoot();
// PersistentStorageRoot followed by "Application Data\".
std::u16string ApplicationDataFolder();
// PersistentStorageRoot followed by "Windows\".
std::u16string PersistentWindowsFolder();
// The first folder of a path on the storage card with its "\"
// ("\Storage Card\"); empty when the phone has no card.
std::u16string StorageCardRoot();

// The path without its extension and its folder ("\windows\morning.home.xml"
// gives "morning.home").
std::u16string FileTitle(std::u16string_view path);
// The path up to and including its last "\"; empty when it holds none.
std::u16string FolderOf(std::u16string_view path);

// The rules above applied to given platform answers (what the functions
// without arguments ask the platform for).
std::u16string FolderUpToLastSlash(std::u16string_view path);
std::u16string CardRootOf(std::u16string_view cardPath);

}  // namespace common
