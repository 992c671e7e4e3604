// The launcher's start: one instance per phone. A second start brings the
// running launcher to the front (or, with "uninstall", closes it) and ends.
#pragma once

#include <string_view>

namespace launcher {

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoWindow = 1;  // "uninstall" with none running, or no window made
inline constexpr int kExitNoLock = 2;
inline constexpr int kExitUninstalled = -1;

inline constexpr std::u16string_view kUninstall = u"uninstall";

// Runs the launcher with its command line; returns its exit code.
int RunLauncher(std::u16string_view commandLine);

}  // namespace launcher
