// The `phone` command of the build, run as a user runs it from a shell, for
// the tests that drive a whole phone.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

inline std::string PhoneCommand() {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/../../phone/phone";
}

struct PhoneResult {
  int code = -1;
  std::string output;
};

// Runs `phone ARGUMENTS`; `streams` says which of its outputs are kept.
inline PhoneResult Phone(const std::string& arguments, const std::string& streams = "2>&1") {
  PhoneResult result;
  const std::string line = PhoneCommand() + " " + arguments + " " + streams;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testing_support
