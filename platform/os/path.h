// Phone paths: absolute, backslash-separated, at most 260 characters,
// matched without regard to letter case and created with the case given.
// Every phone path maps to a host path inside the phone root; nothing a
// phone path says can reach a host file outside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The host's description of a file, from <sys/stat.h>.
struct stat;

namespace os {

constexpr size_t kMaxPath = 260;

// True for "\" and "\a\b" forms: starts with "\", at most kMaxPath
// characters, no empty, "." or ".." component, no character the phone
// cannot hold in a name (\ / : * ? " < > | and control characters). One
// trailing "\" is allowed and names the folder itself ("\My Documents\").
bool IsValidPhonePath(std::u16string_view phonePath);

// True when a single name (no separators) is one the phone can hold.
bool IsValidPhoneName(std::u16string_view name);

// The phone spelling of a host file name; false when the phone cannot hold
// it (forbidden characters, bytes that are not UTF-8, "." and "..").
bool HostNameToPhoneName(const char* hostName, std::u16string& name);

// Maps a phone path to its host path. Existing components are found without
// regard to letter case; components that do not exist keep the case given.
// Fails for invalid paths and for paths whose existing part leads outside the
// root (a symbolic link pointing out of it, or dangling). The phone's state
// folder (".phone" in the root) is no phone path.
bool ResolvePhonePath(std::u16string_view phonePath, std::string& hostPath);
// The same, handing back what the walk found at the host path: `entry` is
// its lstat when `exists` is true. Callers that look at the entry are
// spared a second walk of the path.
bool ResolvePhonePath(std::u16string_view phonePath, std::string& hostPath, struct stat& entry,
                      bool& exists);

// True when `hostPath` names something among the phone's files: inside the
// phone root once links are resolved, and not in its state folder. A path
// that does not exist is judged by its nearest existing folder.
bool IsAmongPhoneFiles(const std::string& hostPath);

// True when `hostPath`, once links are resolved, is the phone's state folder
// or lies inside it.
bool IsInStateFolder(const std::string& hostPath);

// The phone path of a host path inside the root ("" when it is outside).
std::u16string PhonePathOfHost(const std::string& hostPath);

}  // namespace os
