/*
 * Installs a package in stages that keep refusals ahead of changes. The cabinet is read and turned
 * into a Plan, either from its setup document or by the whole-folder rule; the plan's targets are
 * checked, its entries unpacked and repeated targets dropped. After that the writing starts,
 * through an InstallJournal that can put everything back. Helpers report a problem as a text for
 * the user, where an empty string means success, and InstallPackage turns any such text into a
 * failed outcome.
 */
#include "phone/installer/package_installer.h"

#include <sys/stat.h>

#include <map>

#include "phone/installer/cabinet.h"
#include "phone/installer/install_journal.h"
#include "phone/installer/install_names.h"
#include "phone/installer/setup_script.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/phone_root.h"
#include "platform/os/provisioning.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"

namespace phone {
namespace {

struct PlannedFile {
  std::u16string path;
  int entry = -1;       // the cabinet's entry, or -1 for a shortcut
  std::u16string text;  // a shortcut's contents
};

// What is to be written, with nothing written yet. PlanFromScript or PlanWhole fills it, CheckPlan
// judges it, DropRepeatedTargets thins out the files, and InstallPackage then carries it out in
// order.
struct Plan {
  std::vector<std::u16string> folders;
  std::vector<PlannedFile> files;
  std::vector<SetupRegistryKey> registry;
};

std::u16string_view LastName(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "\Temp\Tool.1.cab" gives "Tool.1". A file named just ".cab" gives an
// empty title, which ProgramFolderFor refuses.
std::u16string Title(std::u16string_view path) {
  std::u16string_view name = LastName(path);
  size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

// The character after the prefix must be a backslash, so "\Windows2\a" is not under "\Windows".
// The folder itself counts as under it.
bool IsUnder(std::u16string_view path, std::u16string_view folder) {
  return path.size() >= folder.size() && os::EqualsNoCase(path.substr(0, folder.size()), folder) &&
         (path.size() == folder.size() || path[folder.size()] == u'\\');
}

bool ReadPackage(std::u16string_view path, std::vector<uint8_t>& bytes) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  int64_t size = file.Size();
  // The sign is tested before the cast, since a negative size would turn into a huge unsigned one.
  // The limit is applied before the buffer is allocated.
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxCabinetBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  return file.Read(bytes.data(), bytes.size()) == size;
}

// Wipes what the outcome had gathered, so a failure never lists files that were undone. The name
// is kept for the message; folders needs no clearing, because InstallPackage fills it after the
// last step that can fail.
InstallOutcome Failed(InstallOutcome outcome, std::u16string problem) {
  outcome.installed = false;
  outcome.files.clear();
  outcome.shortcuts.clear();
  outcome.registryValues = 0;
  outcome.homeApplied = false;
  outcome.problem = std::move(problem);
  return outcome;
}

std::u16string NameProblem(NameFault fault, std::u16string_view name) {
  return fault == NameFault::kLeavesFolder
             ? u"имя файла «" + std::u16string(name) + u"» выводит за пределы папки"
             : u"имя файла «" + std::u16string(name) + u"» телефон не может хранить";
}

// Asks only whether the value exists, hence the null outputs. InstallPackage names its records
// with the same lower-casing; if the two differed, an update of a file under "\Windows" would be
// refused as foreign.
bool InstalledByUs(std::u16string_view path) {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyLocalMachine, kInstalledFilesKey, key) != os::kErrorSuccess)
    return false;
  return os::RegQueryValue(key, os::ToLowerCase(path), nullptr, nullptr, nullptr) ==
         os::kErrorSuccess;
}

// True when some part of the host path below the phone's root is a link.
bool PassesThroughLink(const std::string& hostPath) {
  const std::string root = os::PhoneRoot();
  // A path that does not begin with the root is answered like a link, so that the caller refuses
  // it.
  if (hostPath.compare(0, root.size(), root) != 0) return true;
  // Each round makes the prefix one part longer. With the root "/r" and the path
  // "/r/Windows/a.dll" it looks at "/r/Windows" and then "/r/Windows/a.dll"; the root itself is
  // not examined.
  for (size_t at = root.size(); at < hostPath.size();) {
    size_t next = hostPath.find('/', at + 1);
    if (next == std::string::npos) next = hostPath.size();
    struct stat info {};
    const std::string prefix = hostPath.substr(0, next);
    // lstat describes the link itself, where stat would follow it and hide it.
    if (lstat(prefix.c_str(), &info) != 0) return false;  // the rest is to be made
    if (S_ISLNK(info.st_mode)) return true;
    at = next;
  }
  return false;
}

// Why the installer may not write `path` (a file, or a folder when
// `folder`), or "" when it may.
std::u16string TargetProblem(std::u16string_view path, bool folder) {
  const std::u16string shown(path);
  if (IsUnder(path, kSuiteFolder))
    return u"папка " + std::u16string(kSuiteFolder) + u" принадлежит программам телефона";
  std::string host;
  if (!os::ResolvePhonePath(path, host) || !os::IsAmongPhoneFiles(host))
    return u"путь " + shown + u" ведёт за пределы файлов телефона";
  if (PassesThroughLink(host)) return u"путь " + shown + u" проходит через ссылку";
  const uint32_t attributes = os::GetFileAttributes(path);
  // Nothing is there yet, so a new file is allowed here even under "\Windows"; the tests below
  // concern replacing what exists.
  if (attributes == os::kInvalidAttributes) return {};
  if (folder) {
    return (attributes & os::kAttrDirectory) ? std::u16string()
                                             : u"на месте папки " + shown + u" файл";
  }
  if (attributes & os::kAttrDirectory) return u"на месте файла " + shown + u" папка";
  if (attributes & (os::kAttrReadOnly | os::kAttrSystem))
    return u"файл телефона " + shown + u" заменять нельзя";
  // Being neither read-only nor system is not enough under "\Windows": an existing file there also
  // needs a record from an earlier installation.
  if (IsUnder(path, u"\\Windows") && !InstalledByUs(path))
    return u"файл " + shown + u" в \\Windows поставлен не установщиком, заменять его нельзя";
  return {};
}

std::u16string ShortcutText(std::u16string_view target) {
  return os::FormatShortcut({std::u16string(target), u""});
}

// The plan of a package that carries a setup document.
std::u16string PlanFromScript(const SetupScript& script, Cabinet& cabinet, int setup, Plan& plan) {
  for (const SetupFolder& folder : script.folders) {
    plan.folders.push_back(folder.path);
    for (const SetupFile& file : folder.files) {
      PlannedFile planned{
          JoinPhonePath(folder.path, file.destination), cabinet.Find(file.source), {}};
      if (planned.path.empty()) return u"слишком длинный путь: " + file.destination;
      // Find's negative answer has to be caught here, because a negative entry means a shortcut in
      // the rest of the plan. The setup document itself may not be installed as a file.
      if (planned.entry < 0 || planned.entry == setup) return u"в пакете нет файла " + file.source;
      plan.files.push_back(std::move(planned));
    }
    for (const SetupShortcut& shortcut : folder.shortcuts) {
      PlannedFile planned{JoinPhonePath(folder.path, shortcut.name), -1,
                          ShortcutText(shortcut.target)};
      if (planned.path.empty()) return u"слишком длинный путь: " + shortcut.name;
      plan.files.push_back(std::move(planned));
    }
  }
  plan.registry = script.registry;
  return {};
}

// The plan of a package without one: everything into its program folder,
// and a shortcut to its one program.
std::u16string PlanWhole(std::u16string_view packagePath, const std::u16string& name,
                         const Cabinet& cabinet, Plan& plan) {
  const std::u16string folder = ProgramFolderFor(packagePath);
  if (folder.empty()) return u"имя пакета не годится для папки";
  plan.folders.push_back(folder);
  std::vector<std::u16string> programs;
  const std::vector<CabinetEntry>& entries = cabinet.entries();
  // Entry names come straight from the cabinet and have had no check yet, unlike the destinations
  // of a setup document, which the parser has checked. One bad name refuses the whole package.
  for (size_t i = 0; i < entries.size(); ++i) {
    std::u16string relative;
    if (const NameFault fault = CheckInstallName(entries[i].name, relative);
        fault != NameFault::kNone) {
      return NameProblem(fault, entries[i].name);
    }
    PlannedFile planned{JoinPhonePath(folder, relative), static_cast<int>(i), {}};
    if (planned.path.empty()) return u"слишком длинный путь: " + relative;
    if (os::EqualsNoCase(os::FileExtension(planned.path), u".exe"))
      programs.push_back(planned.path);
    plan.files.push_back(std::move(planned));
  }
  // With no program, or with several, no shortcut is planned. The Start Menu folder is not added
  // to plan.folders, so the summary does not name it as a place of installation.
  if (programs.size() == 1) {
    PlannedFile shortcut{JoinPhonePath(kStartMenuFolder, name + u".lnk"), -1,
                         ShortcutText(programs.front())};
    if (shortcut.path.empty()) return u"имя пакета не годится для ярлыка";
    plan.files.push_back(std::move(shortcut));
  }
  return {};
}

// Every place written must be one the installer may write: checked for the
// whole plan before anything is written.
std::u16string CheckPlan(const Plan& plan) {
  for (const std::u16string& folder : plan.folders) {
    if (std::u16string problem = TargetProblem(folder, true); !problem.empty()) return problem;
  }
  for (const PlannedFile& file : plan.files) {
    if (std::u16string problem = TargetProblem(file.path, false); !problem.empty()) return problem;
  }
  return {};
}

// A theme names one picture from several of its elements, and its package
// then carries the picture once per element, all for the same place: such
// repeats are written once. Two different contents for one place are refused.
std::u16string DropRepeatedTargets(std::vector<PlannedFile>& files,
                                   const std::map<int, std::vector<uint8_t>>& contents) {
  // A shortcut and a cabinet file never count as equal. Two different entries are compared byte by
  // byte, and at() throws for an entry that was not unpacked, so this must run after the unpacking
  // loop.
  auto sameContents = [&](const PlannedFile& a, const PlannedFile& b) {
    if (a.entry < 0 || b.entry < 0) return a.entry < 0 && b.entry < 0 && a.text == b.text;
    return a.entry == b.entry || contents.at(a.entry) == contents.at(b.entry);
  };
  // Maps a lower-cased path to its index in kept, so "\Windows\A.gif" and "\windows\a.gif" are one
  // place. The first one seen is kept, with its spelling.
  std::map<std::u16string, size_t> first;
  std::vector<PlannedFile> kept;
  for (PlannedFile& file : files) {
    const auto [place, isNew] = first.emplace(os::ToLowerCase(file.path), kept.size());
    if (isNew) {
      kept.push_back(std::move(file));
    } else if (!sameContents(kept[place->second], file)) {
      // Files has already been partly moved from at this point; the caller has to give up the
      // plan.
      return u"файл " + file.path + u" назван дважды с разным содержимым";
    }
  }
  files = std::move(kept);
  return {};
}

// Names the first shortcut and counts the others: with three shortcuts the text shows one and adds
// 2 more. It reads folders and shortcuts, so both must be filled before the call.
std::u16string Summary(const InstallOutcome& outcome) {
  std::u16string text = u"\"" + outcome.name + u"\" установлено";
  if (!outcome.folders.empty()) {
    text += u" в ";
    for (size_t i = 0; i < outcome.folders.size(); ++i) {
      if (i > 0) text += u", ";
      text += outcome.folders[i];
    }
  }
  text += u".";
  if (!outcome.shortcuts.empty()) {
    text += u" Ярлык: " + outcome.shortcuts.front();
    if (outcome.shortcuts.size() > 1)
      text += os::Format(u" и ещё %d", static_cast<int>(outcome.shortcuts.size() - 1));
    text += u".";
  }
  return text;
}

}  // namespace

// The title must be a single folder name. LastName cuts only at a backslash, so "\Temp\a/b.cab"
// gives the title "a/b", which RelativeInstallPath would take as two folders; the search for
// separators refuses it first.
std::u16string ProgramFolderFor(std::u16string_view packagePath) {
  std::u16string title = Title(packagePath);
  std::u16string relative;
  if (title.empty() || title.find_first_of(u"\\/") != std::u16string::npos ||
      !RelativeInstallPath(title, relative))
    return {};
  return JoinPhonePath(u"\\Program Files", relative);
}

// Up to the journal a failure can simply return, since nothing has been written. From the journal
// on, every failure has to go through undo. A step added here belongs on the side that matches
// whether it changes the phone.
InstallOutcome InstallPackage(std::u16string_view packagePath) {
  InstallOutcome outcome;
  outcome.name = Title(packagePath);
  std::vector<uint8_t> bytes;
  if (!ReadPackage(packagePath, bytes)) return Failed(std::move(outcome), u"пакет не читается");
  Cabinet cabinet;
  if (!cabinet.Open(std::move(bytes)))
    return Failed(std::move(outcome), u"пакет повреждён или это не пакет");

  Plan plan;
  SetupScript script;
  std::u16string problem;
  const int setup = cabinet.Find(kSetupDocumentName);
  if (setup >= 0) {
    std::vector<uint8_t> document;
    if (!cabinet.Extract(setup, document))
      return Failed(std::move(outcome), u"пакет повреждён: документ установки не читается");
    if (!ParseSetupScript(
            std::string_view(reinterpret_cast<const char*>(document.data()), document.size()),
            script, problem))
      return Failed(std::move(outcome), problem);
    // Replaces the title taken from the file name; from here on this name goes into messages and
    // into the installed-file records.
    if (!script.appName.empty()) outcome.name = script.appName;
    problem = PlanFromScript(script, cabinet, setup, plan);
  } else {
    problem = PlanWhole(packagePath, outcome.name, cabinet, plan);
  }
  if (!problem.empty()) return Failed(std::move(outcome), problem);
  // Registry keys alone are enough to install. Folders or Home values alone are not.
  if (plan.files.empty() && plan.registry.empty())
    return Failed(std::move(outcome), u"в пакете нет файлов");
  if (problem = CheckPlan(plan); !problem.empty()) return Failed(std::move(outcome), problem);

  // Everything is unpacked before the first write; an entry named twice is
  // unpacked once.
  std::map<int, std::vector<uint8_t>> contents;
  size_t total = 0;
  for (const PlannedFile& planned : plan.files) {
    // Shortcuts have no entry to unpack, and an entry used for several targets is unpacked and
    // counted once.
    if (planned.entry < 0 || contents.count(planned.entry)) continue;
    std::vector<uint8_t>& data = contents[planned.entry];
    if (!cabinet.Extract(planned.entry, data))
      return Failed(std::move(outcome), u"пакет повреждён: данные не распаковываются");
    total += data.size();
    // Tested after each entry, so the sum passes the limit by no more than one entry before the
    // package is refused.
    if (total > kMaxUnpackedBytes) return Failed(std::move(outcome), u"пакет слишком велик");
  }
  if (problem = DropRepeatedTargets(plan.files, contents); !problem.empty())
    return Failed(std::move(outcome), problem);

  // The journal has no destructor that undoes anything: on success it is simply dropped and the
  // changes stay.
  InstallJournal journal;
  // Moves outcome away, so its result must be returned at once and outcome not used afterwards.
  auto undo = [&](std::u16string why) {
    journal.Undo();
    return Failed(std::move(outcome), std::move(why));
  };
  for (const std::u16string& folder : plan.folders) {
    if (!journal.MakeFolders(folder)) return undo(u"нельзя создать папку " + folder);
  }
  std::vector<os::RegValueWrite> records;
  for (const PlannedFile& planned : plan.files) {
    std::vector<uint8_t> shortcut;
    if (planned.entry < 0) {
      const std::string text = os::ToUtf8(planned.text);
      shortcut.assign(text.begin(), text.end());
    }
    if (!journal.WriteFile(planned.path, planned.entry < 0 ? shortcut : contents[planned.entry]))
      return undo(u"нельзя записать " + planned.path);
    outcome.files.push_back(planned.path);
    if (planned.entry < 0) outcome.shortcuts.push_back(planned.path);
    os::RegValueWrite record{os::ToLowerCase(planned.path), os::kRegSz, {}};
    // Stores the name as UTF-16, low byte first, with its terminating zero: "A" becomes 41 00 00
    // 00. The appended character is that terminator.
    for (char16_t c : outcome.name + std::u16string(1, u'\0')) {
      record.data.push_back(static_cast<uint8_t>(c & 0xFF));
      record.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    records.push_back(std::move(record));
  }
  for (const SetupRegistryKey& key : plan.registry) {
    if (!journal.SetValues(key.root, key.path, key.values))
      return undo(u"реестр не принял раздел " + RegistryKeyName(key));
    outcome.registryValues += static_cast<int>(key.values.size());
  }
  // Written after all the files, in one call, so the records name only files that were written. If
  // this fails, undo removes the files as well.
  if (!records.empty() && !journal.SetValues(os::kHkeyLocalMachine, kInstalledFilesKey, records))
    return undo(u"реестр не принял список файлов");
  // This stays the last step that can fail. The journal records files, folders and registry values
  // it wrote itself, not what provisioning changes, so a later failure could not take the Home
  // settings back.
  if (script.hasHome) {
    os::ProvisioningResult result;
    if (os::ProcessProvisioningDocument(HomeProvisioningDocument(script), os::kCfgFlagProcess,
                                        result) != os::kProvisioningOk)
      return undo(u"телефон не принял настройки экрана");
    outcome.homeApplied = true;
  }
  outcome.folders = plan.folders;
  outcome.installed = true;
  outcome.summary = Summary(outcome);
  return outcome;
}

}  // namespace phone
