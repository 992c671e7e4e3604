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

  fs::path programs = root / "Program Files" / "Stylekit";
  for (std::string_view name : kSuitePrograms) {
    fs::path built = fs::path(sources.buildDir) / name / name;
    if (!IsExecutableFile(built)) {
      report.missing.emplace_back(name);
      continue;
    }
    if (!CopyReplacing(built, programs / (std::string(name) + ".exe"),
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec)) {
      report.error = "cannot copy " + built.string();
      return false;
    }
    report.programs.emplace_back(name);
  }
  // The package installer is one of the phone's own programs, in \Windows.
  const fs::path installer = fs::path(sources.buildDir) / "phone" / "installer" / "installer";
  const bool hasInstaller = IsExecutableFile(installer);
  if (hasInstaller &&
      !CopyReplacing(installer, root / "Windows" / "installer.exe",
                     fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec)) {
    report.error = "cannot copy " + installer.string();
    return false;
  }
  // So are the infrared receiver, reached through its shortcut, the mail
  // program and the Start menu.
  for (std::string_view name : {"irrx", "tmail", "start"}) {
    const fs::path built = fs::path(sources.buildDir) / "phone" / name / name;
    if (!IsExecutableFile(built)) continue;
    if (!CopyReplacing(built, root / "Windows" / (std::string(name) + ".exe"),
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec)) {
      report.error = "cannot copy " + built.string();
      return false;
    }
    if (name == "irrx") {
      std::ofstream link(root / "Windows" / "irrx.lnk", std::ios::binary | std::ios::trunc);
      link << os::ToUtf8(os::FormatShortcut({u"\\Windows\\irrx.exe", u""}));
      if (!link.flush()) {
        report.error = "cannot write the infrared receiver's shortcut";
        return false;
      }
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
  if (made && hasInstaller) {
    made = os::SetShellOpenHandler(u".cab", u"\\Windows\\installer.exe") &&
           os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe");
  }
  os::PhoneDatabase::CloseThreadConnections();
  if (!made) {
    report.error = "cannot make the phone's registry";
    return false;
  }
  return true;
}

}  // namespace phone
