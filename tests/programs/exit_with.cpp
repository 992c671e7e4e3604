// Exits with the number its command line gives ("2", "-1"); with "hang" it
// never ends on its own.
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

int main() {
  std::u16string commandLine = os::CommandLine();
  if (commandLine == u"hang") os::Sleep(os::kInfinite);
  return static_cast<int>(os::ParseDecimal(commandLine));
}
