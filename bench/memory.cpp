// Peak resident memory of the programs with large pictures, each case in a
// child process of its own (its peak as the system reports it for the
// child, which starts as a copy of this small parent):
// - the wallpaper browser with a 6000 × 4000 JPEG selected (limit 30 MB);
// - the theme browser with 50 themes whose backgrounds are 3000 × 2000 JPEGs,
//   first screen and a dozen Down keys (limit 30 MB);
// - pictures that claim 10000 × 10000 in a few bytes (a 35-byte GIF, a 2 KB
//   JPEG, a 54-byte BMP) selected in the wallpaper browser and drawn as the
//   home screen's background by the phone's server (limit 40 MB).
// The peer is djpeg -scale 1/8 decoding the 6000 × 4000 picture, measured
// the same way. The last line is the largest peak over its limit.
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/after_first_paint.h"
#include "bench/bench_photo.h"
#include "bench/bench_support.h"
#include "phone/home_screen.h"
#include "platform/os/clock.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "themes/resources.h"
#include "themes/theme_browser.h"
#include "wallpaper/resources.h"
#include "wallpaper/wallpaper_dialog.h"

namespace {

using bench::MakeFolder;
using bench::Photo;
using bench::Write;

constexpr double kMiB = 1024.0 * 1024.0;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
std::string Le32(int64_t v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16 & 0xFFFF));
}

// Headers claiming 10000 × 10000 with (almost) no pixels behind them.
std::string HugeGif() {
  std::string gif = "GIF89a" + Le16(10000) + Le16(10000) + std::string("\x80\x00\x00", 3);
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += "\x2C" + Le16(0) + Le16(0) + Le16(10000) + Le16(10000) + std::string(1, '\0');
  return gif + std::string("\x02\x04\x84\x8F\xA9\xCB", 6);
}
std::string HugeBmp() {
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(10000) + Le32(10000) + Le16(1) +
         Le16(24) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
}
std::string HugeJpeg() {
  std::string jpeg = Photo(40, 40, 5);
  const size_t frame = jpeg.find("\xFF\xC0");
  const char side[] = {static_cast<char>(10000 >> 8), static_cast<char>(10000 & 0xFF)};
  jpeg.replace(frame + 5, 2, side, 2);
  jpeg.replace(frame + 7, 2, side, 2);
  return jpeg;
}

// The browser, ended once its first screen is painted.
class FirstScreenWallpaper : public bench::AfterFirstPaint<wallpaper::WallpaperDialog> {
 public:
  FirstScreenWallpaper() : AfterFirstPaint(wallpaper::kMainMenuBar) {}
  int rows = 0;

 protected:
  void OnFirstScreen(ui::Window) override {
    rows = list().RowCount();
    End(2);
  }
};

// The theme browser: its first screen, then a dozen Down keys.
class ScrolledThemes : public bench::AfterFirstPaint<themes::ThemeBrowser> {
 public:
  ScrolledThemes() : AfterFirstPaint(themes::kMainMenuBar) {}

 protected:
  void OnFirstScreen(ui::Window window) override { PressDown(window); }

  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id != kKeyDone) return AfterFirstPaint::OnDialogMessage(m, result);
    PressDown(m.window);
    result = 0;
    return true;
  }

 private:
  void PressDown(ui::Window window) {
    if (keys_++ == 12) {
      End(2);
      return;
    }
    window.Post(ui::WM_KEYDOWN, ui::VK_DOWN);
    window.Post(kKeyDone);
  }

  static constexpr uint32_t kKeyDone = ui::WM_USER + 901;
  int keys_ = 0;
};

// A phone folder with the suite's folders; pictures go on its card.
struct BenchPhone {
  BenchPhone() {
    const char* tmp = std::getenv("TMPDIR");
    root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-memory-XXXXXX";
    if (!mkdtemp(root.data())) root.clear();
    for (const char* folder :
         {"/.phone", "/Windows", "/My Documents", "/Application Data", "/Application Data/Home",
          "/Program Files", "/Program Files/Stylekit", "/Storage Card"}) {
      MakeFolder(root + folder);
    }
    Write(root + "/Program Files/Stylekit/Wallpaper.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup><interval length=\"15\" "
          "visible=\"0\"/><size-limit visible=\"1\" size=\"176,180\"/></setup>"
          "<backgrounds/></SlideShow>\n");
  }
  ~BenchPhone() {
    if (!root.empty()) nftw(root.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
  }
  std::string root;
};

// The peak resident size of a child running `work`, in MiB; -1 when it failed.
double PeakOfChild(const std::function<bool()>& work) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss * 1024.0 / kMiB;
}

double PeakOfTool(const std::vector<std::string>& argv) {
  return PeakOfChild([&] {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    execvp(args[0], args.data());
    return false;
  });
}

bool RunWallpaper(const std::string& root) {
  os::SetPhoneRoot(root);
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\wallpaper.exe");
  wallpaper::AddWallpaperResources();
  os::ManualClock clock;
  clock.SetSleepAdvances(true);
  FirstScreenWallpaper browser;
  browser.Run();
  return browser.rows == 1;
}

bool RunThemes(const std::string& root) {
  os::SetPhoneRoot(root);
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\themes.exe");
  themes::AddThemesResources();
  os::ManualClock clock;
  clock.SetSleepAdvances(true);
  ScrolledThemes browser;
  browser.Run();
  return browser.themes().size() == 50 && browser.selected() == 12;
}

bool RunHomeScreen(const std::string& root, const std::u16string& background) {
  os::SetPhoneRoot(root);
  phone::HomeScreen screen;
  phone::HomeSettings settings;
  settings.background = background;
  const gfx::Bitmap shown =
      screen.Render(settings, os::SystemTime{2026, 12, 5, 18, 21, 0, 0, 0}, true);
  return !shown.IsEmpty();
}

}  // namespace

int main() {
  bool ok = true;
  double largest = 0;
  auto report = [&](const char* what, double peak, double limit) {
    std::printf("peak resident: %-58s %6.1f MB (limit %.0f)\n", what, peak, limit);
    if (peak < 0) ok = false;
    largest = std::max(largest, peak / limit);
  };

  double djpeg = 0;
  {
    BenchPhone phone;
    const std::string photo = phone.root + "/Storage Card/photo.jpg";
    Write(photo, Photo(6000, 4000, 3));
    report("wallpaper, a 6000x4000 JPEG selected",
           PeakOfChild([&] { return RunWallpaper(phone.root); }), 30);
    djpeg = PeakOfTool({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", photo});
  }
  {
    BenchPhone phone;
    for (int i = 0; i < 5; ++i) {
      char name[64];
      const std::string picture = Photo(3000, 2000, i * 37);
      for (int k = i; k < 50; k += 5) {
        std::snprintf(name, sizeof name, "/Windows/photo%02d.jpg", k);
        Write(phone.root + name, picture);
        char layout[256];
        std::snprintf(layout, sizeof layout,
                      "<home><title>Theme %02d</title><background "
                      "bgimage=\"\\Windows\\photo%02d.jpg\"/></home>",
                      k, k);
        std::snprintf(name, sizeof name, "/Windows/theme%02d.home.xml", k);
        Write(phone.root + name, layout);
      }
    }
    report("themes, 50 themes of 3000x2000 JPEGs, first screen and 12 keys",
           PeakOfChild([&] { return RunThemes(phone.root); }), 30);
  }
  const struct {
    const char* name;
    std::string bytes;
  } huge[] = {{"huge.gif", HugeGif()}, {"huge.jpg", HugeJpeg()}, {"huge.bmp", HugeBmp()}};
  for (const auto& picture : huge) {
    BenchPhone phone;
    Write(phone.root + "/Storage Card/" + picture.name, picture.bytes);
    const std::string size = std::to_string(picture.bytes.size());
    report(("wallpaper, " + std::string(picture.name) + " (" + size + " bytes) selected").c_str(),
           PeakOfChild([&] { return RunWallpaper(phone.root); }), 40);
    std::u16string path = u"\\Storage Card\\";
    for (const char* c = picture.name; *c; ++c) path.push_back(static_cast<char16_t>(*c));
    report(("server's home screen, " + std::string(picture.name) + " as background").c_str(),
           PeakOfChild([&] { return RunHomeScreen(phone.root, path); }), 40);
  }
  std::printf("peer: djpeg -scale 1/8 of the 6000x4000 JPEG %.1f MB\n", djpeg);
  if (!ok) {
    std::printf("a case failed\n");
    return 1;
  }
  std::printf("ratio memory %.2f\n", largest);
  return 0;
}
