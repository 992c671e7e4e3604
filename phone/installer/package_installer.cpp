#include "phone/installer/package_installer.h"

#include <map>

#include "phone/installer/cabinet.h"
#include "phone/installer/install_names.h"
#include "phone/installer/setup_script.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/provisioning.h"
#include "platform/os/text.h"

namespace phone {
namespace {

struct PlannedFile {
  std::u16string path;
  int entry = -1;
};

std::u16string_view LastName(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string Title(std::u16string_view path) {
  std::u16string_view name = LastName(path);
  size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

bool ReadPackage(std::u16string_view path, std::vector<uint8_t>& bytes) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  int64_t size = file.Size();
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxCabinetBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  return file.Read(bytes.data(), bytes.size()) == size;
}

// Makes every missing folder of `folder`; false when a part is a file or
// cannot be made.
bool MakeFolders(std::u16string_view folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != u'\\') continue;
    std::u16string_view part = folder.substr(0, i);
    uint32_t attributes = os::GetFileAttributes(part);
    if (attributes == os::kInvalidAttributes) {
      if (!os::CreateDirectory(part)) return false;
    } else if (!(attributes & os::kAttrDirectory)) {
      return false;
    }
  }
  return true;
}

bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes) {
  size_t slash = path.rfind(u'\\');
  if (slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  os::File file = os::File::CreateForWrite(path);
  if (!file.IsOpen()) return false;
  bool written = bytes.empty() || file.Write(bytes.data(), bytes.size());
  return file.Close() && written;
}

InstallOutcome Failed(InstallOutcome outcome, std::u16string problem) {
  outcome.installed = false;
  outcome.problem = std::move(problem);
  return outcome;
}

}  // namespace

std::u16string ProgramFolderFor(std::u16string_view packagePath) {
  std::u16string title = Title(packagePath);
  std::u16string relative;
  if (title.empty() || title.find_first_of(u"\\/") != std::u16string::npos ||
      !RelativeInstallPath(title, relative))
    return {};
  return JoinPhonePath(u"\\Program Files", relative);
}

InstallOutcome InstallPackage(std::u16string_view packagePath) {
  InstallOutcome outcome;
  outcome.name = Title(packagePath);
  std::vector<uint8_t> bytes;
  if (!ReadPackage(packagePath, bytes)) return Failed(std::move(outcome), u"пакет не читается");
  Cabinet cabinet;
  if (!cabinet.Open(std::move(bytes)))
    return Failed(std::move(outcome), u"файл не является пакетом или повреждён");

  std::vector<PlannedFile> plan;
  SetupScript script;
  const int setup = cabinet.Find(kSetupDocumentName);
  if (setup >= 0) {
    std::vector<uint8_t> document;
    if (!cabinet.Extract(setup, document))
      return Failed(std::move(outcome), u"документ установки повреждён");
    std::u16string error;
    if (!ParseSetupScript(
            std::string_view(reinterpret_cast<const char*>(document.data()), document.size()),
            script, error))
      return Failed(std::move(outcome),
                    u"документ установки требует того, чего установщик не делает");
    if (!script.appName.empty()) outcome.name = script.appName;
    for (const SetupFolder& folder : script.folders) {
      for (const SetupFile& file : folder.files) {
        PlannedFile planned{JoinPhonePath(folder.path, file.destination),
                            cabinet.Find(file.source)};
        if (planned.path.empty()) return Failed(std::move(outcome), u"слишком длинный путь");
        if (planned.entry < 0 || planned.entry == setup)
          return Failed(std::move(outcome), u"в пакете нет файла " + file.source);
        plan.push_back(std::move(planned));
      }
    }
  } else {
    std::u16string folder = ProgramFolderFor(packagePath);
    if (folder.empty()) return Failed(std::move(outcome), u"имя пакета не годится для папки");
    const std::vector<CabinetEntry>& entries = cabinet.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      std::u16string relative;
      if (!RelativeInstallPath(entries[i].name, relative))
        return Failed(std::move(outcome), u"имя файла выводит за пределы папки");
      PlannedFile planned{JoinPhonePath(folder, relative), static_cast<int>(i)};
      if (planned.path.empty()) return Failed(std::move(outcome), u"слишком длинный путь");
      plan.push_back(std::move(planned));
    }
  }
  if (plan.empty()) return Failed(std::move(outcome), u"в пакете нет файлов");

  // Everything is unpacked before the first write; an entry named twice is
  // unpacked once.
  std::map<int, std::vector<uint8_t>> contents;
  size_t total = 0;
  for (const PlannedFile& planned : plan) {
    if (contents.count(planned.entry)) continue;
    std::vector<uint8_t>& data = contents[planned.entry];
    if (!cabinet.Extract(planned.entry, data))
      return Failed(std::move(outcome), u"данные пакета повреждены");
    total += data.size();
    if (total > kMaxUnpackedBytes) return Failed(std::move(outcome), u"пакет слишком велик");
  }
  for (const SetupFolder& folder : script.folders) {
    if (!MakeFolders(folder.path))
      return Failed(std::move(outcome), u"нельзя создать папку " + folder.path);
  }
  for (const PlannedFile& planned : plan) {
    if (!WriteFile(planned.path, contents[planned.entry]))
      return Failed(std::move(outcome), u"нельзя записать " + planned.path);
    outcome.files.push_back(planned.path);
  }
  if (script.hasHome) {
    os::ProvisioningResult result;
    if (os::ProcessProvisioningDocument(HomeProvisioningDocument(script), os::kCfgFlagProcess,
                                        result) != os::kProvisioningOk)
      return Failed(std::move(outcome), u"телефон не принял настройки экрана");
    outcome.homeApplied = true;
  }
  outcome.installed = true;
  return outcome;
}

}  // namespace phone
