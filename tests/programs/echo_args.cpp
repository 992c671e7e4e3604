// Writes the command line it was started with and its own phone path to
// <phone root>/echo_args.txt, one per line, and exits with 0.
#include <cstdio>
#include <string>

#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"

int main() {
  std::string root = os::PhoneRoot();
  if (root.empty()) return 1;
  std::string text = os::ToUtf8(os::CommandLine()) + "\n" + os::ToUtf8(os::ProgramFilePath());
  std::string temporary = root + "/echo_args.tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return 1;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) return 1;
  return std::rename(temporary.c_str(), (root + "/echo_args.txt").c_str()) == 0 ? 0 : 1;
}
