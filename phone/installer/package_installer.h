// The phone's package installer: unpacks a cabinet (".cab" program packages,
// ".hme" theme packages) onto the phone. A package carrying a setup document
// ("_setup.xml") goes where the document says, and its Home values become
// the phone's through the provisioning service; one without goes whole into
// "\Program Files\<package name>\".
//
// Nothing is written until the whole package has been read, checked and
// unpacked in memory: a damaged package, or one naming a place outside its
// folders, leaves the phone as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phone {

struct InstallOutcome {
  bool installed = false;
  // The application's name from the setup document, else the package's
  // file name without its extension.
  std::u16string name;
  std::vector<std::u16string> files;  // phone paths written, in order
  bool homeApplied = false;
  // Why it failed (empty on success), in the words of the installer's
  // message.
  std::u16string problem;
};

InstallOutcome InstallPackage(std::u16string_view packagePath);

// The folder a package without a setup document goes to; empty when the
// package's name gives none.
std::u16string ProgramFolderFor(std::u16string_view packagePath);

}  // namespace phone
