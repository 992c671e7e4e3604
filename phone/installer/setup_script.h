// The setup document a package may carry ("_setup.xml", a
// wap-provisioningdoc in the phone's 8-bit set): what the installer reads of
// it and refuses in it. It carries out
//   Install        the application's name (the counts beside it are not
//                  trusted: what the document holds is counted instead);
//   FileOperation  folders, each with files extracted from stored names and
//                  shortcuts to phone paths;
//   Registry       keys under HKCU or HKLM, each with values of the string,
//                  integer or multiplestring type, created or replaced;
//   Home           the values of HKCU\ControlPanel\Home;
// and refuses, whole and before anything is written, a document asking for
// anything else or for what the phone cannot hold — naming what it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/registry.h"

namespace phone {

inline constexpr std::u16string_view kSetupDocumentName = u"_setup.xml";

// More than this many registry values, or keys, or shortcuts, is refused.
inline constexpr size_t kMaxSetupRegistryValues = 1000;
inline constexpr size_t kMaxSetupRegistryKeys = 256;
inline constexpr size_t kMaxSetupShortcuts = 64;

// The separator of a multiplestring value's texts.
inline constexpr char16_t kMultiStringSeparator = u'\uF000';

struct SetupFile {
  std::u16string destination;  // below its folder, checked by CheckInstallName
  std::u16string source;       // the stored name in the cabinet
};

struct SetupShortcut {
  std::u16string name;    // the shortcut's file name below its folder (".lnk")
  std::u16string target;  // an absolute phone path, macros expanded
};

struct SetupFolder {
  std::u16string path;  // a phone folder, macros expanded
  std::vector<SetupFile> files;
  std::vector<SetupShortcut> shortcuts;
};

struct SetupParm {
  std::u16string name;
  std::u16string value;  // macros expanded where the document asks for it
};

struct SetupRegistryKey {
  os::RegRoot root = os::kHkeyCurrentUser;
  std::u16string path;  // below the root, "\"-separated, never empty
  std::vector<os::RegValueWrite> values;
};

struct SetupScript {
  std::u16string appName;
  std::vector<SetupFolder> folders;
  std::vector<SetupRegistryKey> registry;
  bool hasHome = false;
  std::vector<SetupParm> homeParms;
};

// Reads the document's bytes: UTF-8 when they say so (a byte-order mark or
// an XML declaration), else Windows-1251. False, with `error` saying why in
// the words of the installer's message, for a document the installer
// cannot carry out whole.
bool ParseSetupScript(std::string_view bytes, SetupScript& script, std::u16string& error);

// The provisioning document that sets the script's Home values ("" when it
// has none).
std::u16string HomeProvisioningDocument(const SetupScript& script);

// A registry key path as the installer shows it ("HKCU\Software\Tool").
std::u16string RegistryKeyName(const SetupRegistryKey& key);

}  // namespace phone
