/*
 * Sorts an arrived file by its extension, ignoring case, into refused, passed to the handler
 * registered for packages, or opened through the shell.
 */
#include "phone/installer/open_arrived.h"

#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"

namespace phone {

bool OpenArrivedFile(std::u16string_view file, PackageOrigin origin) {
  const std::u16string_view extension = os::FileExtension(file);
  if (os::EqualsNoCase(extension, u".exe") || os::EqualsNoCase(extension, u".lnk")) return false;
  if (os::EqualsNoCase(extension, u".cab") || os::EqualsNoCase(extension, u".hme")) {
    const std::u16string installer = os::ShellOpenHandler(extension);
    if (installer.empty()) return false;
    // The command line is where the installer learns the origin that makes it ask.
    os::Process process = os::StartProgram(installer, InstallerCommandLine(file, origin));
    return process.valid();
  }
  return os::ShellOpen(file);
}

}  // namespace phone
