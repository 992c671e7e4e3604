// The setup document a package may carry ("_setup.xml", a
// wap-provisioningdoc in the phone's 8-bit set): what the installer reads of
// it and refuses in it. It understands the characteristics a theme package
// uses — Install (the application's name), FileOperation (folders, each with
// files extracted from stored names), an empty Registry and Home (the values
// of HKCU\ControlPanel\Home) — and refuses a document asking for anything
// else, rather than install half of what a package meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phone {

inline constexpr std::u16string_view kSetupDocumentName = u"_setup.xml";

struct SetupFile {
  std::u16string destination;  // below its folder, checked by RelativeInstallPath
  std::u16string source;       // the stored name in the cabinet
};

struct SetupFolder {
  std::u16string path;  // a phone folder, macros expanded
  std::vector<SetupFile> files;
};

struct SetupParm {
  std::u16string name;
  std::u16string value;  // macros expanded where the document asks for it
};

struct SetupScript {
  std::u16string appName;
  std::vector<SetupFolder> folders;
  bool hasHome = false;
  std::vector<SetupParm> homeParms;
};

// Reads the document's bytes: UTF-8 when they say so (a byte-order mark or
// an XML declaration), else Windows-1251. False, with `error` saying why, for
// a document the installer cannot carry out whole.
bool ParseSetupScript(std::string_view bytes, SetupScript& script, std::u16string& error);

// The provisioning document that sets the script's Home values ("" when it
// has none).
std::u16string HomeProvisioningDocument(const SetupScript& script);

}  // namespace phone
