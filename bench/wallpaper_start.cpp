// The wallpaper browser from its start to its first painted screen on a phone
// with 5,000 pictures on the storage card (the search of every place, the
// attributes of each file, the list filled and sorted, the first preview
// decoded), against find(1) listing the same pictures on the same card.
//
// Printed besides: the ratio to the floor of the work in this process, one
// walk of the card for the three kinds and a sort of the names found.
//
// The browser runs on the window system's headless display with a clock on
// which its please-wait dialog's fixed pauses (half a second after opening,
// 200 ms before closing) pass at once: they are waits, not work. The time
// ends when the first paint of the browser and its list is done.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <algorithm>

#include "bench/after_first_paint.h"
#include "bench/bench_support.h"
#include "common/file_finder.h"
#include "platform/os/clock.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "wallpaper/resources.h"
#include "wallpaper/wallpaper_dialog.h"

namespace {

using bench::MakeFolder;
using bench::Write;

constexpr int kFolders = 50;
constexpr int kPicturesPerFolder = 100;  // 5,000 on the card
constexpr int kRounds = 15;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// A 4 × 4 24-bit BMP.
std::string SmallBmp() {
  std::string file = "BM";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(54 + 48, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(4, 4);
  put(4, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  file.append(48, '\x80');
  return file;
}

// The browser, ended as soon as its first screen is painted.
class TimedBrowser : public bench::AfterFirstPaint<wallpaper::WallpaperDialog> {
 public:
  TimedBrowser() : AfterFirstPaint(wallpaper::kMainMenuBar) {}
  std::chrono::steady_clock::time_point painted;
  int rows = 0;

 protected:
  void OnFirstScreen(ui::Window) override {
    painted = std::chrono::steady_clock::now();
    rows = list().RowCount();
    End(2);
  }
};

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-wallpaper-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  MakeFolder(root + "/.phone");
  for (const char* folder :
       {"/Windows", "/My Documents", "/Application Data", "/Application Data/Home",
        "/Program Files", "/Program Files/Stylekit", "/Storage Card"}) {
    MakeFolder(root + folder);
  }
  os::SetPhoneRoot(root);
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\wallpaper.exe");
  Write(
      root + "/Program Files/Stylekit/Wallpaper.xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup><interval length=\"15\" "
      "visible=\"0\"/><size-limit visible=\"1\" size=\"176,180\"/></setup><backgrounds>"
      "<background image=\"\\Storage Card\\Album 7\\IMG_0705.jpg\"/></backgrounds></SlideShow>\n");
  const std::string card = root + "/Storage Card";
  const std::string picture = SmallBmp();
  const char* const kinds[] = {"jpg", "gif", "bmp"};
  int pictures = 0;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string path = card + "/Album " + std::to_string(folder);
    MakeFolder(path);
    for (int i = 0; i < kPicturesPerFolder; ++i, ++pictures) {
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.%s", pictures, kinds[pictures % 3]);
      Write(path + "/" + name, picture);
    }
  }

  wallpaper::AddWallpaperResources();
  const std::string listing = root + "/find.txt";
  const std::vector<std::string> find = {"find",   card,     "-type", "f",      "(",
                                         "-iname", "*.gif",  "-o",    "-iname", "*.jpg",
                                         "-o",     "-iname", "*.bmp", ")"};
  // Rounds of the two alternate, so that both see the same machine.
  int rows = 0;
  std::vector<double> times, findTimes, floorTimes;
  const std::u16string_view pictureKinds[] = {u"*.gif", u"*.jpg", u"*.bmp"};
  int floorFound = 0;
  {
    os::ManualClock clock;
    clock.SetSleepAdvances(true);
    for (int round = 0; round < kRounds; ++round) {
      TimedBrowser browser;
      const auto start = std::chrono::steady_clock::now();
      browser.Run();
      times.push_back(std::chrono::duration<double>(browser.painted - start).count());
      rows = browser.rows;
      findTimes.push_back(bench::Seconds([&] { bench::RunTool(find, listing); }));
      floorTimes.push_back(bench::Seconds([&] {
        common::FileFinder finder;
        floorFound = finder.SearchEach(u"\\Storage Card\\", pictureKinds, -1);
        std::vector<std::u16string> names;
        names.reserve(static_cast<size_t>(floorFound));
        for (int i = 0; i < floorFound; ++i) names.push_back(finder.Result(i).name);
        std::stable_sort(names.begin(), names.end());
      }));
    }
  }
  const double oursSeconds = bench::Median(times);
  const double findSeconds = bench::Median(findTimes);
  const double floorSeconds = bench::Median(floorTimes);
  int found = 0;
  if (FILE* f = std::fopen(listing.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, f)) ++found;
    std::fclose(f);
  }

  ui::Resources::Program().Clear();
  os::PhoneDatabase::CloseThreadConnections();
  nftw(root.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);

  std::printf("pictures on the card %d; the browser listed %d, find listed %d\n", pictures, rows,
              found);
  std::printf("browser to first screen %.2f ms, find %.2f ms (median of %d)\n", oursSeconds * 1e3,
              findSeconds * 1e3, kRounds);
  std::printf("one walk and sort in this process %.2f ms: the browser over that floor %.2f\n",
              floorSeconds * 1e3, oursSeconds / floorSeconds);
  if (rows != pictures || found != pictures || floorFound != pictures) {
    std::printf("the two disagree\n");
    return 1;
  }
  std::printf("ratio wallpaper_start %.2f\n", oursSeconds / findSeconds);
  return 0;
}
