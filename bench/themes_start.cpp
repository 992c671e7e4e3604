// The theme browser from its start to its first painted screen with 50
// themes whose backgrounds are 3000 × 2000 JPEG photographs, against
// djpeg -scale 1/8 decoding the five pictures that screen shows (the
// selected preview and the four thumbnails), in the same run; and the time
// of a Down key, which previews the next theme.
//
// The browser runs on the window system's headless display with a clock on
// which its fixed pauses pass at once. The time ends when the first paint
// of the browser is done.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/after_first_paint.h"
#include "bench/bench_photo.h"
#include "bench/bench_support.h"
#include "platform/os/clock.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "themes/resources.h"
#include "themes/theme_browser.h"

namespace {

using bench::MakeFolder;
using bench::Write;

constexpr int kThemes = 50;
constexpr int kWidth = 3000, kHeight = 2000;
constexpr int kRounds = 5;
constexpr int kDownKeys = 12;
constexpr int kShown = 5;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// The browser: the time of its first paint, then of each Down key (a key's
// selection change paints before its handling ends).
class TimedBrowser : public bench::AfterFirstPaint<themes::ThemeBrowser> {
 public:
  TimedBrowser() : AfterFirstPaint(themes::kMainMenuBar) {}
  std::chrono::steady_clock::time_point painted;
  std::vector<double> keys;

 protected:
  void OnFirstScreen(ui::Window window) override {
    painted = std::chrono::steady_clock::now();
    PressDown(window);
  }

  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id != kKeyDone) return AfterFirstPaint::OnDialogMessage(m, result);
    keys.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - keyStart_).count());
    PressDown(m.window);
    result = 0;
    return true;
  }

 private:
  void PressDown(ui::Window window) {
    if (static_cast<int>(keys.size()) == kDownKeys) {
      End(2);
      return;
    }
    keyStart_ = std::chrono::steady_clock::now();
    window.Post(ui::WM_KEYDOWN, ui::VK_DOWN);
    window.Post(kKeyDone);
  }

  static constexpr uint32_t kKeyDone = ui::WM_USER + 901;
  std::chrono::steady_clock::time_point keyStart_;
};

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-themes-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  for (const char* folder :
       {"/.phone", "/Windows", "/My Documents", "/Application Data", "/Application Data/Home",
        "/Program Files", "/Program Files/Stylekit"}) {
    MakeFolder(root + folder);
  }
  os::SetPhoneRoot(root);
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\themes.exe");
  std::vector<std::string> pictures;
  for (int i = 0; i < kThemes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%02d.jpg", i);
    // Five different photographs, each behind ten themes.
    if (i < kShown) pictures.push_back(bench::Photo(kWidth, kHeight, i * 37));
    Write(root + "/Windows/" + name, pictures[i % kShown]);
    char layout[256];
    std::snprintf(layout, sizeof layout,
                  "<home><title>Theme %02d</title><background bgimage=\"\\Windows\\%s\"/>"
                  "<scheme><color name=\"COLOR_TRAYGRADLEFT\" value=\"#102030\"/>"
                  "<color name=\"COLOR_TRAYGRADRIGHT\" value=\"#405060\"/></scheme></home>",
                  i, name);
    char file[64];
    std::snprintf(file, sizeof file, "/Windows/theme%02d.home.xml", i);
    Write(root + file, layout);
  }

  themes::AddThemesResources();
  std::vector<double> times, keyTimes, djpegTimes;
  bool ok = true;
  {
    os::ManualClock clock;
    clock.SetSleepAdvances(true);
    for (int round = 0; round < kRounds; ++round) {
      TimedBrowser browser;
      const auto start = std::chrono::steady_clock::now();
      browser.Run();
      times.push_back(std::chrono::duration<double>(browser.painted - start).count());
      keyTimes.push_back(bench::Median(browser.keys));
      ok = ok && static_cast<int>(browser.themes().size()) == kThemes &&
           static_cast<int>(browser.keys.size()) == kDownKeys && browser.selected() == kDownKeys;
      djpegTimes.push_back(bench::Seconds([&] {
        for (int i = 0; i < kShown; ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "/Windows/photo%02d.jpg", i);
          ok = bench::RunTool({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", root + name}) &&
               ok;
        }
      }));
    }
  }
  ui::Resources::Program().Clear();
  os::PhoneDatabase::CloseThreadConnections();
  nftw(root.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);

  const double ours = bench::Median(times), key = bench::Median(keyTimes);
  const double djpeg = bench::Median(djpegTimes);
  std::printf("%d themes with %dx%d JPEG backgrounds\n", kThemes, kWidth, kHeight);
  std::printf(
      "browser to first screen %.2f ms; djpeg -scale 1/8 of the %d pictures shown %.2f ms\n",
      ours * 1e3, kShown, djpeg * 1e3);
  std::printf("a Down key (the next theme previewed): %.2f ms (median of %d keys, %d rounds)\n",
              key * 1e3, kDownKeys, kRounds);
  if (!ok) {
    std::printf("the browser or djpeg failed\n");
    return 1;
  }
  std::printf("ratio themes_start %.2f\n", ours / djpeg);
  return 0;
}
