// Packs 200 files of 64 KiB with PackageWriter and, on the same files, with
// `gcab -c` (stored, no compression), a few rounds each; prints the ratio of
// the medians, ours / gcab.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "themes/package_writer.h"

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileSize = 64 * 1024;
constexpr int kRounds = 7;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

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
  std::string names;
  for (int i = 0; i < kFiles; ++i) {
    for (size_t k = 0; k < kFileSize; ++k) data[k] = static_cast<char>((k * 31 + i) & 0xFF);
    std::string name = "pic" + std::to_string(i) + ".jpg";
    std::ofstream(root + "/src/" + name, std::ios::binary) << data;
    names += " " + name;
  }

  std::vector<double> ours;
  std::vector<double> peer;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(Seconds([&] {
      themes::PackageWriter writer;
      for (int i = 0; i < kFiles; ++i) {
        std::u16string path = u"\\src\\" + os::FromUtf8("pic" + std::to_string(i) + ".jpg");
        writer.AddFile(path.c_str());
      }
      ok = writer.WritePackage(u"\\temp\\ours.hme") && ok;
    }));
    std::string command = "cd " + root + "/src && gcab -c " + root + "/temp/peer.cab" + names;
    peer.push_back(Seconds([&] { ok = std::system(command.c_str()) == 0 && ok; }));
  }
  nftw(root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  if (!ok) {
    std::fprintf(stderr, "a packing run failed\n");
    return 1;
  }
  double a = Median(ours);
  double b = Median(peer);
  std::printf("PackageWriter %.1f ms, gcab -c %.1f ms (median of %d, %d files of %zu bytes)\n",
              a * 1000, b * 1000, kRounds, kFiles, kFileSize);
  std::printf("ratio package %.2f\n", a / b);
  return 0;
}
