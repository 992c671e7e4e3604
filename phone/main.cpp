// The `phone` command: makes phones (and, later, runs them).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "phone/commands.h"
#include "phone/create_phone.h"

namespace {

std::string OwnExecutable() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

int Usage() {
  std::fprintf(stderr,
               "usage: phone create DIR   lay out a phone in DIR with the suite's programs\n"
               "                          and the demo content of this build\n");
  phone::PrintEmulatorUsage();
  return 2;
}

int Create(const std::string& folder) {
  phone::CreateReport report;
  if (!phone::CreatePhone(folder, phone::SourcesOfBuild(OwnExecutable()), report)) {
    std::fprintf(stderr, "phone: %s\n", report.error.c_str());
    return 1;
  }
  std::printf("phone made in %s:", folder.c_str());
  for (const std::string& name : report.programs) std::printf(" %s.exe", name.c_str());
  std::printf(", %d demo files", report.contentFiles);
  if (!report.missing.empty()) {
    std::printf(" (not built yet:");
    for (const std::string& name : report.missing) std::printf(" %s", name.c_str());
    std::printf(")");
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "create" && argc == 3) return Create(argv[2]);
  if (phone::IsEmulatorCommand(command)) {
    return phone::RunEmulatorCommand(std::vector<std::string>(argv + 1, argv + argc),
                                     OwnExecutable());
  }
  return Usage();
}
