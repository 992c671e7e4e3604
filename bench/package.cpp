// Packs 200 files of 64 KiB with PackageWriter and, on the same files, with
// `gcab -c` (stored, no compression), a few rounds each; prints the ratio of
// the medians, ours / gcab.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "themes/package_writer.h"

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileSize = 64 * 1024;
constexpr int kRounds = 7;

int Remove(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-package-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  mkdir((root + "/.phone").c_str(), 0700);
  mkdir((root + "/src").c_str(), 0755);
  mkdir((root + "/temp").c_str(), 0755);
  os::SetPhoneRoot(root);

  std::string data(kFileSize, '\0');
  // gcab stores the paths it is given; -n keeps only the names, as we do.
  std::vector<std::string> gcab = {"gcab", "-n", "-c", root + "/temp/peer.cab"};
  for (int i = 0; i < kFiles; ++i) {
    for (size_t k = 0; k < kFileSize; ++k) data[k] = static_cast<char>((k * 31 + i) & 0xFF);
    std::string name = "pic" + std::to_string(i) + ".jpg";
    std::ofstream(root + "/src/" + name, std::ios::binary) << data;
    gcab.push_back(root + "/src/" + name);
  }

  std::vector<double> ours;
  std::vector<double> peer;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(bench::Seconds([&] {
      themes::PackageWriter writer;
      for (int i = 0; i < kFiles; ++i) {
        std::u16string path = u"\\src\\" + os::FromUtf8("pic" + std::to_string(i) + ".jpg");
        writer.AddFile(path.c_str());
      }
      ok = writer.WritePackage(u"\\temp\\ours.hme") && ok;
    }));
    peer.push_back(bench::Seconds([&] { ok = bench::RunTool(gcab) && ok; }));
  }
  nftw(root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  if (!ok) {
    std::fprintf(stderr, "a packing run failed\n");
    return 1;
  }
  double a = bench::Median(ours);
  double b = bench::Median(peer);
  std::printf("PackageWriter %.1f ms, gcab -c %.1f ms (median of %d, %d files of %zu bytes)\n",
              a * 1000, b * 1000, kRounds, kFiles, kFileSize);
  std::printf("ratio package %.2f\n", a / b);
  return 0;
}
