// Replays fuzz inputs without libFuzzer: every file named on the command line,
// and every file inside every folder named there, is fed to the target once.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Arguments pass through RunPath, which recurses into folders and hands other paths to RunFile,
// which calls the target in this same process. Paths that cannot be read are summed as failures
// and the run goes on, but a target that traps or aborts ends it before the summary.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

int RunPath(const std::string& path, int& count) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "missing %s\n", path.c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    // Counted before the read, so a file that cannot be opened still counts.
    ++count;
    return RunFile(path);
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return 1;
  int failures = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Following these two entries would recurse without end.
    if (name == "." || name == "..") continue;
    failures += RunPath(path + "/" + name, count);
  }
  closedir(dir);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  int count = 0;
  for (int i = 1; i < argc; ++i) failures += RunPath(argv[i], count);
  std::printf("replayed %d inputs\n", count);
  // An empty folder gives no failures, yet must not pass as a replay.
  if (count == 0) return 1;
  return failures == 0 ? 0 : 1;
}
