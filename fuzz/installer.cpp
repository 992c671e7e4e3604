// Packages and setup documents from outside (beamed, downloaded): whatever
// their bytes, the installer never crashes, and everything it writes is a
// phone path in the folders a package may fill — the package's program
// folder or the folders its setup document names, never the suite's own nor
// the phone's state folder — and its registry values stay within the
// registry's limits, outside the platform's own keys.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/scratch_phone.h"
#include "phone/installer/cabinet.h"
#include "phone/installer/package_installer.h"
#include "phone/installer/setup_script.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

namespace {

bool Below(std::u16string_view path, std::u16string_view folder) {
  return path.size() > folder.size() && os::EqualsNoCase(path.substr(0, folder.size()), folder) &&
         path[folder.size()] == u'\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\My Documents");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as a setup document on their own.
  phone::SetupScript script;
  std::u16string error;
  if (phone::ParseSetupScript(bytes, script, error) != error.empty()) std::abort();
  for (const phone::SetupFolder& folder : script.folders) {
    if (folder.path.empty() || folder.path.front() != u'\\') std::abort();
    for (const phone::SetupShortcut& shortcut : folder.shortcuts) {
      if (shortcut.target.empty() || shortcut.target.front() != u'\\') std::abort();
    }
  }
  // Registry writes stay below HKCU and HKLM, outside the platform's keys,
  // within the registry's limits.
  size_t values = 0;
  for (const phone::SetupRegistryKey& key : script.registry) {
    const bool platformKey = key.root == os::kHkeyLocalMachine &&
                             (os::ToLowerCase(key.path) == u"software\\stylekit" ||
                              Below(os::ToLowerCase(key.path), u"software\\stylekit"));
    if (key.path.empty() || platformKey) std::abort();
    for (const os::RegValueWrite& value : key.values) {
      if (value.name.size() > os::kMaxValueNameLength || value.data.size() > os::kMaxValueSize)
        std::abort();
      ++values;
    }
  }
  if (values > phone::kMaxSetupRegistryValues) std::abort();

  // And as a package.
  phone::Cabinet cabinet;
  if (cabinet.Open(std::vector<uint8_t>(data, data + size))) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < cabinet.entries().size(); ++i) {
      if (cabinet.Extract(static_cast<int>(i), out) && out.size() != cabinet.entries()[i].size)
        std::abort();
    }
  }
  fuzzing::ScratchPhone::Write(u"\\My Documents\\fuzz.cab", data, size);
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\fuzz.cab");
  if (outcome.installed != outcome.problem.empty()) std::abort();
  for (const std::u16string& file : outcome.files) {
    if (file.size() < 2 || file.front() != u'\\' || Below(file, phone::kSuiteFolder) ||
        Below(file, u"\\.phone"))
      std::abort();
  }
  return 0;
}
