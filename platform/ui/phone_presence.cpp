/*
 * Lets a program run when the headless variable is set or the current display is a connected
 * server display, and otherwise prints the start commands to stderr.
 */
#include "platform/ui/phone_presence.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "platform/ui/display.h"
#include "platform/ui/server_display.h"

namespace ui {

bool ScreenAvailable(std::u16string_view programFile) {
  const char* headless = std::getenv(kHeadlessVariable);
  // Just the exact text "1" counts; another value falls through to the display check.
  if (headless && std::string(headless) == "1") return true;
  if (auto* server = dynamic_cast<ServerDisplay*>(&CurrentDisplay());
      server && server->connected()) {
    return true;
  }
  const std::string name = os::ToUtf8(programFile);
  const std::string root = os::PhoneRoot();
  // With an empty root the message drops its " in ..." part.
  const std::string dir = root.empty() ? "DIR" : root;
  std::fprintf(stderr,
               "%s runs inside a phone, and no phone is running%s%s.\n"
               "Start it with: phone run %s, then phone start %s '\\Program "
               "Files\\Stylekit\\%s'\n",
               name.c_str(), root.empty() ? "" : " in ", root.c_str(), dir.c_str(), dir.c_str(),
               name.c_str());
  return false;
}

}  // namespace ui
