// Opening a file that came from outside (by infrared or from the web): a
// package goes to the installer with its origin, so that the installer asks
// the user first; a program or a shortcut is never started, since either
// could start a phone program with a command line of the sender's choosing;
// any other document opens with its handler through the shell.
#pragma once

#include <string_view>

#include "phone/installer/installer_command.h"

namespace phone {

// True when something was started for the file.
bool OpenArrivedFile(std::u16string_view file, PackageOrigin origin);

}  // namespace phone
