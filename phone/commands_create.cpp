// `phone create`: lays out a phone from what this build (or installation)
// has of the suite.
#include <cstdio>
#include <string>

#include "phone/commands.h"
#include "phone/create_phone.h"

namespace phone {

int CreateCommand(const std::string& dir, const std::string& ownExecutable) {
  CreateReport report;
  if (!CreatePhone(dir, SourcesOfBuild(ownExecutable), report)) {
    return internal::Fail("create", report.error);
  }
  std::printf("phone made in %s:", dir.c_str());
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

}  // namespace phone
