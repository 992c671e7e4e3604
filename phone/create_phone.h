// `phone create DIR`: lays out a phone root — its state folder, the phone's
// standard folders, the suite's programs under "\Program Files\Stylekit\" —
// and fills it with the demo content.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace phone {

// The programs a phone is made with, and only these ever run on it: where
// the build tree has each (BUILD/built) and its phone path, root-relative.
// Another of the phone's own programs is one more line here.
struct PhoneProgramSource {
  std::string_view built;
  std::string_view phonePath;
};
inline constexpr std::array<PhoneProgramSource, 11> kPhonePrograms = {{
    {"launcher/launcher", "Program Files/Stylekit/launcher.exe"},
    {"themes/themes", "Program Files/Stylekit/themes.exe"},
    {"wallpaper/wallpaper", "Program Files/Stylekit/wallpaper.exe"},
    {"startmenu/startmenu", "Program Files/Stylekit/startmenu.exe"},
    {"sounds/sounds", "Program Files/Stylekit/sounds.exe"},
    {"phone/installer/installer", "Windows/installer.exe"},
    {"phone/irrx/irrx", "Windows/irrx.exe"},
    {"phone/tmail/tmail", "Windows/tmail.exe"},
    {"phone/start/start", "Windows/start.exe"},
    {"phone/player/player", "Windows/player.exe"},
    {"phone/browser/iexplore", "Windows/iexplore.exe"},
}};

// Where the phone keeps the host executables of its programs: in its state
// folder, out of reach of every phone path (root-relative).
inline constexpr std::string_view kProgramStore = ".phone/programs";

// The folders every phone has, root-relative.
inline constexpr std::array<std::string_view, 8> kStandardFolders = {
    "Windows", "Windows/Start Menu", "My Documents",  "Application Data/Home",
    "temp",    "Storage Card",       "Program Files", "Program Files/Stylekit"};

// Where a phone's programs and content come from.
struct PhoneSources {
  // A build tree: program NAME is the executable NAME/NAME in it.
  std::string buildDir;
  // A tree laid out as the phone's files, copied into the phone as it is.
  std::string contentDir;
};

// The sources of the build tree that holds `phoneExecutable` (BUILD/phone/phone):
// BUILD itself and BUILD/demo/content.
PhoneSources SourcesOfBuild(const std::string& phoneExecutable);

struct CreateReport {
  // By name ("launcher", "installer"): copied in, and not built (yet), skipped.
  std::vector<std::string> programs;
  std::vector<std::string> missing;
  int contentFiles = 0;
  std::string error;  // why it failed
};

// Makes the phone at `root`, a host folder that does not exist yet, is empty,
// or already holds a phone (whose programs and demo files are then brought up
// to date, its state and the user's files kept). A folder holding anything
// else is refused. Files are replaced by renaming a finished copy over them,
// so a running program keeps its file. Each program is recorded with its
// host executable in the phone's state; its file among the phone's files is
// a copy that never runs. The programs and the phone's system files (its
// shortcuts, the content of "\Windows") are read-only and system.
bool CreatePhone(const std::string& root, const PhoneSources& sources, CreateReport& report);

}  // namespace phone
