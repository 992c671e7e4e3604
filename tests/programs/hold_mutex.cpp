// Creates the named mutex its command line names. When the name was taken
// already it exits at once with 183. Otherwise it writes "1" to <phone root>/held,
// holds the mutex until <phone root>/release exists, and exits with 0.
#include <cstdio>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/named_mutex.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"

namespace {

bool Exists(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

}  // namespace

int main() {
  std::string root = os::PhoneRoot();
  if (root.empty()) return 1;
  os::NamedMutex mutex = os::NamedMutex::Create(os::CommandLine());
  if (!mutex.valid()) return 1;
  if (mutex.lastError() == os::kErrorAlreadyExists) return 183;
  FILE* held = std::fopen((root + "/held").c_str(), "wb");
  if (!held) return 1;
  bool written = std::fputs("1", held) >= 0;
  if (std::fclose(held) != 0 || !written) return 1;
  while (!Exists(root + "/release")) os::Sleep(5);
  return 0;
}
