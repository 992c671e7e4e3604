// The phone's package installer: unpacks a cabinet (".cab" program packages,
// ".hme" theme packages) onto the phone. A package carrying a setup document
// ("_setup.xml") goes where the document says — files, shortcuts, registry
// values — and its Home values become the phone's through the provisioning
// service; one without goes whole into "\Program Files\<package name>\", with
// a shortcut in "\Windows\Start Menu\" when it holds exactly one program.
//
// All or nothing: the whole package is read, checked and unpacked in memory
// before the first write, and a failure while writing puts back what was
// written (files, folders, registry values). A package never replaces the
// phone's own files: nothing read-only or system, nothing in the suite's
// folder, nothing under "\Windows\" that the installer did not put there
// itself, and no path that passes through a link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phone {

// HKEY_LOCAL_MACHINE key of the files the installer has put on the phone:
// one value per file, named by its phone path in lower case, holding the
// package's name. Only these may be replaced under "\Windows\".
inline constexpr std::u16string_view kInstalledFilesKey = u"Software\\Stylekit\\Installer\\Files";

// The suite's own folder, which no package writes into.
inline constexpr std::u16string_view kSuiteFolder = u"\\Program Files\\Stylekit";
inline constexpr std::u16string_view kStartMenuFolder = u"\\Windows\\Start Menu";

struct InstallOutcome {
  bool installed = false;
  // The application's name from the setup document, else the package's
  // file name without its extension.
  std::u16string name;
  std::vector<std::u16string> files;      // phone paths written, in order
  std::vector<std::u16string> shortcuts;  // of them, the shortcuts
  std::vector<std::u16string> folders;    // where the files went
  int registryValues = 0;                 // values written
  bool homeApplied = false;
  // The installer's message on success: what was installed and where.
  std::u16string summary;
  // Why it failed (empty on success), in the words of the installer's
  // message.
  std::u16string problem;
};

InstallOutcome InstallPackage(std::u16string_view packagePath);

// The folder a package without a setup document goes to; empty when the
// package's name gives none.
std::u16string ProgramFolderFor(std::u16string_view packagePath);

}  // namespace phone
