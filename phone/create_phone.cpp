#include "phone/create_phone.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_programs.h"
#include "platform/os/phone_root.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"

namespace phone {

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Copies `from` to `to` through a temporary file renamed over it.
bool CopyReplacing(const fs::path& from, const fs::path& to, fs::perms permissions) {
  std::error_code error;
  fs::path temporary = to;
  temporary += ".new";
  fs::remove(temporary, error);
  if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error)) return false;
  fs::permissions(temporary, permissions, error);
  if (error) return false;
  fs::rename(temporary, to, error);
  if (error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

bool CopyContent(const fs::path& from, const fs::path& root, CreateReport& report) {
  std::error_code error;
  if (!fs::is_directory(from, error)) return true;  // nothing to add
  for (auto it = fs::recursive_directory_iterator(from, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::path target = root / fs::relative(it->path(), from, error);
    if (error) break;
    if (it->is_symlink(error)) continue;
    if (it->is_directory(error)) {
      fs::create_directories(target, error);
    } else if (it->is_regular_file(error)) {
      if (!CopyReplacing(it->path(), target,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read)) {
        report.error = "cannot copy " + it->path().string();
        return false;
      }
      ++report.contentFiles;
    }
    if (error) break;
  }
  if (error) report.error = "cannot read " + from.string() + ": " + error.message();
  return !error;
}

// Host files carry no phone attributes, so the content's are listed beside
// it in CONTENT.attributes, one file a line: hexadecimal attributes, a space,
// the phone path. A line that names no file of the phone changes nothing.
void ApplyContentAttributes(const std::string& contentDir) {
  std::ifstream in(contentDir + ".attributes");
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const uint32_t attributes =
        static_cast<uint32_t>(std::strtoul(line.substr(0, space).c_str(), nullptr, 16));
    const std::u16string path = os::FromUtf8(line.substr(space + 1));
    if (os::GetFileAttributes(path) != os::kInvalidAttributes) {
      os::SetFileAttributes(path, attributes);
    }
  }
}

// The content's settings are listed beside it in CONTENT.registry, one value
// of HKEY_CURRENT_USER a line, fields separated by tabs: "text", the key,
// the value's name and its text; or "multi", the key, the name and the
// strings of a list. Other lines change nothing. They are the phone's first
// settings: a value the phone has already is kept, so that making a phone
// again keeps what its user set.
bool ApplyContentRegistry(const std::string& contentDir) {
  std::ifstream in(contentDir + ".registry");
  bool ok = true;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::u16string> fields;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(os::FromUtf8(line.substr(start, tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 3) continue;
    std::u16string data;
    uint32_t type = 0;
    if (fields[0] == u"text" && fields.size() == 4) {
      type = os::kRegSz;
      data = fields[3] + u'\0';
    } else if (fields[0] == u"multi") {
      type = os::kRegMultiSz;
      for (size_t i = 3; i < fields.size(); ++i) data += fields[i] + u'\0';
      data += u'\0';
    } else {
      continue;
    }
    os::RegKey existing;
    uint32_t size = 0;
    if (os::RegOpenKey(os::kHkeyCurrentUser, fields[1], existing) == os::kErrorSuccess &&
        os::RegQueryValue(existing, fields[2], nullptr, nullptr, &size) == os::kErrorSuccess) {
      continue;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    ok = os::RegSetValues(os::kHkeyCurrentUser, fields[1],
                          {{fields[2], type, {bytes, bytes + data.size() * 2}}}) ==
             os::kErrorSuccess &&
         ok;
  }
  return ok;
}

constexpr std::string_view kReceiverShortcut = "Windows/irrx.lnk";
constexpr uint32_t kSystemFile = os::kAttrReadOnly | os::kAttrSystem;

bool Has(const std::vector<std::string_view>& list, std::string_view item) {
  for (std::string_view entry : list) {
    if (entry == item) return true;
  }
  return false;
}

// "Windows/installer.exe" is "\Windows\installer.exe" on the phone.
std::u16string PhonePathOf(std::string_view relative) {
  std::u16string path = u"\\" + os::FromUtf8(relative);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// "Windows/installer.exe" is the program "installer".
std::string ProgramName(std::string_view relative) {
  std::string name = fs::path(relative).stem().string();
  return name;
}

// Copies each built program twice: its host executable into the phone's
// program store, where only the phone's own start finds it, and its file
// among the phone's files, which is read-only data that never runs.
bool InstallPrograms(const fs::path& root, const PhoneSources& sources, CreateReport& report,
                     std::vector<std::string_view>& installed) {
  constexpr fs::perms kReadable =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const PhoneProgramSource& program : kPhonePrograms) {
    const fs::path built = fs::path(sources.buildDir) / program.built;
    if (!IsExecutableFile(built)) {
      report.missing.push_back(ProgramName(program.phonePath));
      continue;
    }
    const fs::path stored = root / kProgramStore / program.phonePath;
    std::error_code error;
    fs::create_directories(stored.parent_path(), error);
    if (!CopyReplacing(built, stored, fs::perms::owner_all) ||
        !CopyReplacing(built, root / program.phonePath, kReadable)) {
      report.error = "cannot copy " + built.string();
      return false;
    }
    report.programs.push_back(ProgramName(program.phonePath));
    installed.push_back(program.phonePath);
  }
  return true;
}

bool RecordPrograms(const fs::path& root, const std::vector<std::string_view>& installed) {
  for (std::string_view program : installed) {
    const std::u16string phonePath = PhonePathOf(program);
    if (!os::RecordPhoneProgram(phonePath, (root / kProgramStore / program).string()) ||
        !os::SetFileAttributes(phonePath, kSystemFile)) {
      return false;
    }
  }
  return true;
}

// The phone's system files are its programs' (RecordPrograms), the
// receiver's shortcut and what the content brings into "\Windows": no
// package replaces them.
bool MarkSystemFiles(const fs::path& root, const std::string& contentDir) {
  std::vector<std::u16string> files;
  std::error_code error;
  if (fs::exists(root / kReceiverShortcut, error)) files.push_back(PhonePathOf(kReceiverShortcut));
  const fs::path windows = fs::path(contentDir) / "Windows";
  if (fs::is_directory(windows, error)) {
    for (auto it = fs::recursive_directory_iterator(windows, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
      files.push_back(
          PhonePathOf((fs::path("Windows") / fs::relative(it->path(), windows, error)).string()));
    }
  }
  for (const std::u16string& file : files) {
    const uint32_t attributes = os::GetFileAttributes(file);
    if (attributes == os::kInvalidAttributes) continue;
    if (!os::SetFileAttributes(file, (attributes & ~os::kAttrNormal) | kSystemFile)) return false;
  }
  return true;
}

}  // namespace

PhoneSources SourcesOfBuild(const std::string& phoneExecutable) {
  fs::path build = fs::path(phoneExecutable).parent_path().parent_path();
  return {build.string(), (build / "demo" / "content").string()};
}

bool CreatePhone(const std::string& rootName, const PhoneSources& sources, CreateReport& report) {
  report = {};
  std::error_code error;
  fs::path root = fs::absolute(rootName, error);
  if (error || rootName.empty()) {
    report.error = "no folder named";
    return false;
  }
  if (fs::exists(root, error)) {
    if (!fs::is_directory(root, error)) {
      report.error = root.string() + " is not a folder";
      return false;
    }
    if (!fs::is_directory(root / ".phone", error) && !fs::is_empty(root, error)) {
      report.error = root.string() + " holds files and is no phone";
      return false;
    }
  }
  fs::create_directories(root / ".phone", error);
  fs::permissions(root / ".phone", fs::perms::owner_all, error);
  for (std::string_view folder : kStandardFolders) fs::create_directories(root / folder, error);
  if (error) {
    report.error = "cannot make the phone's folders: " + error.message();
    return false;
  }

  std::vector<std::string_view> installed;
  if (!InstallPrograms(root, sources, report, installed)) return false;
  const bool hasInstaller = Has(installed, "Windows/installer.exe");
  // The infrared receiver is reached through its shortcut.
  if (Has(installed, "Windows/irrx.exe")) {
    std::ofstream link(root / kReceiverShortcut, std::ios::binary | std::ios::trunc);
    link << os::ToUtf8(os::FormatShortcut({u"\\Windows\\irrx.exe", u""}));
    if (!link.flush()) {
      report.error = "cannot write the infrared receiver's shortcut";
      return false;
    }
  }
  if (!CopyContent(sources.contentDir, root, report)) return false;

  // The database comes with the table of shell handlers, which the phone's
  // own programs fill as they are installed.
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(root.string());
  os::RegKey key;
  bool made = os::RegCreateKey(os::kHkeyLocalMachine, os::kShellOpenKey, key) == os::kErrorSuccess;
  key.Close();
  ApplyContentAttributes(sources.contentDir);
  made = ApplyContentRegistry(sources.contentDir) && made;
  made = made && RecordPrograms(root, installed) && MarkSystemFiles(root, sources.contentDir);
  if (made && hasInstaller) {
    made = os::SetShellOpenHandler(u".cab", u"\\Windows\\installer.exe") &&
           os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe");
  }
  if (made && Has(installed, "Windows/player.exe")) {
    made = os::SetShellOpenHandler(u".wav", u"\\Windows\\player.exe") &&
           os::SetShellOpenHandler(u".mid", u"\\Windows\\player.exe");
  }
  os::PhoneDatabase::CloseThreadConnections();
  if (!made) {
    report.error = "cannot make the phone's registry";
    return false;
  }
  return true;
}

}  // namespace phone
