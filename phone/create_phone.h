// `phone create DIR`: lays out a phone root — its state folder, the phone's
// standard folders, the suite's programs under "\Program Files\Stylekit\" —
// and fills it with the demo content.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace phone {

// The suite's programs: the build target's name, which is also the program's
// name on the phone ("launcher" becomes "\Program Files\Stylekit\launcher.exe").
inline constexpr std::array<std::string_view, 5> kSuitePrograms = {
    "launcher", "themes", "wallpaper", "startmenu", "sounds"};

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
  std::vector<std::string> programs;  // copied in
  std::vector<std::string> missing;   // not built (yet): skipped
  int contentFiles = 0;
  std::string error;  // why it failed
};

// Makes the phone at `root`, a host folder that does not exist yet, is empty,
// or already holds a phone (whose programs and demo files are then brought up
// to date, its state and the user's files kept). A folder holding anything
// else is refused. Files are replaced by renaming a finished copy over them,
// so a program running from the phone keeps its file.
bool CreatePhone(const std::string& root, const PhoneSources& sources, CreateReport& report);

}  // namespace phone
