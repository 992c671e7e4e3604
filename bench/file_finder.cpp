// FileFinder::Search over a deep tree of 50,000 files in 2,000 folders,
// against find(1) doing the same case-insensitive search of the same tree.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/file_finder.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"

namespace {

using bench::MakeFolder;

// Builds a tree of empty files under a temporary phone root, times both searches over it, and
// prints the ratio only if they found the same number of files. One serial number runs through all
// the folders, picking each file's name pattern and keeping the names distinct. Each of the ten
// patterns is used 5,000 times, and four of them end in .jpg in some case, so find should list
// 20,000 files.
constexpr int kTopFolders = 40;
constexpr int kSubFolders = 49;  // per top folder: 40 + 40 * 49 = 2,000 folders
constexpr int kFilesPerFolder = 25;
constexpr int kRounds = 7;

const char* const kNames[] = {"IMG_%04d.jpg", "Photo %d.JPG", "song%d.mp3",     "notes%d.txt",
                              "pic%d.Jpg",    "Scan%d.jpeg",  "clip%d.jpg.bak", "Фото %d.jpg",
                              "icon%d.png",   "Ring%d.wav"};

// A nonzero result stops the nftw walk. main asks for FTW_DEPTH, so a folder comes after its
// contents and is empty by the time it is removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

void Touch(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
}

void FillFolder(const std::string& folder, int& serial) {
  char name[64];
  for (int i = 0; i < kFilesPerFolder; ++i, ++serial) {
    // Serial 11 takes pattern 11 % 10 = 1 and becomes "Photo 11.JPG".
    std::snprintf(name, sizeof name, kNames[serial % std::size(kNames)], serial);
    Touch(folder + "/" + name);
  }
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-finder-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  MakeFolder(root + "/.phone");
  os::SetPhoneRoot(root);
  // The phone root must be set by now: find walks this real path, while FileFinder is given the
  // same folder as \Tree.
  std::string tree = os::PhoneRoot() + "/Tree";
  MakeFolder(tree);
  int serial = 0;
  for (int top = 0; top < kTopFolders; ++top) {
    std::string folder = tree + "/Album " + std::to_string(top);
    MakeFolder(folder);
    FillFolder(folder, serial);
    for (int sub = 0; sub < kSubFolders; ++sub) {
      std::string inner = folder + "/day" + std::to_string(sub);
      MakeFolder(inner);
      FillFolder(inner, serial);
    }
  }

  int ours = 0;
  double oursSeconds = bench::MedianSeconds(kRounds, [&] {
    common::FileFinder finder;
    ours = finder.Search(u"\\Tree\\*.jpg", -1);
  });

  // find is started directly, its listing written to a file and counted
  // after the timing, as the finder's results are counted after its.
  const std::string listing = root + "/find.txt";
  // The pattern reaches find unexpanded, as no shell is involved. The listing lies beside the
  // tree, not in it, so find never meets its own output.
  const std::vector<std::string> find = {"find", tree, "-iname", "*.jpg"};
  // RunTool stands first in the && below, so find runs in every round, and one failure keeps
  // `found` false.
  bool found = true;
  double findSeconds =
      bench::MedianSeconds(kRounds, [&] { found = bench::RunTool(find, listing) && found; });
  // Each run truncates the listing, so these lines are the last round's matches only.
  int theirs = 0;
  if (FILE* f = std::fopen(listing.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, f)) ++theirs;
    std::fclose(f);
  }
  // After a failed run the listing may be partial, so its count is replaced by -1.
  if (!found) theirs = -1;

  os::PhoneDatabase::CloseThreadConnections();
  nftw(root.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);

  std::printf("files %d, folders %d; FileFinder found %d, find found %d\n", serial,
              kTopFolders * (kSubFolders + 1), ours, theirs);
  std::printf("FileFinder %.2f ms, find %.2f ms (median of %d)\n", oursSeconds * 1e3,
              findSeconds * 1e3, kRounds);
  if (ours != theirs) {
    std::printf("the two searches disagree\n");
    return 1;
  }
  std::printf("ratio file_finder %.2f\n", oursSeconds / findSeconds);
  return 0;
}
