// Writes COUNT values named ID0, ID1, ... (each holding its number) under
// HKEY_CURRENT_USER "Software\Writers\Shared", reopening the key for every
// write, and makes the keys "Software\Writers\K0", "K50", ... on the way, so
// that two writers at once create the same keys and contend for every write.
// Usage: prog_registry_writer ID COUNT. Exit status 0 when every call succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/registry.h"
#include "platform/os/text.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string id = argv[1];
  const int count = std::atoi(argv[2]);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    os::RegKey key;
    long result = os::RegCreateKey(os::kHkeyCurrentUser, u"Software\\Writers\\Shared", key);
    if (result == os::kErrorSuccess) {
      uint32_t value = static_cast<uint32_t>(i);
      result = os::RegSetValue(key, os::FromUtf8(id + std::to_string(i)), os::kRegDword, &value,
                               sizeof(value));
    }
    if (result == os::kErrorSuccess && i % 50 == 0) {
      os::RegKey made;
      result = os::RegCreateKey(os::kHkeyCurrentUser,
                                os::FromUtf8("Software\\Writers\\K" + std::to_string(i)), made);
    }
    if (result != os::kErrorSuccess) {
      std::fprintf(stderr, "writer %s: write %d failed with %ld\n", id.c_str(), i, result);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
