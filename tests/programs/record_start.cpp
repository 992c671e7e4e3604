// Appends one line to <phone root>/starts.log: its own phone path, a tab and
// the command line it was started with. Several may run at once; each line
// is one write to a file opened for appending, so lines never mix.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"

int main() {
  std::string root = os::PhoneRoot();
  if (root.empty()) return 1;
  std::string line =
      os::ToUtf8(os::ProgramFilePath()) + "\t" + os::ToUtf8(os::CommandLine()) + "\n";
  int fd = open((root + "/starts.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return 1;
  bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return close(fd) == 0 && written ? 0 : 1;
}
