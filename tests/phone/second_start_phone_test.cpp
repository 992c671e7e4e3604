// A second start of a dialog program on a running headless phone, as a user
// makes it: the program is started from the launcher, the launcher is
// brought forward, and the program is chosen in the launcher again. The
// running instance comes to the front, no second process stays, and the
// title band still shows the caption the user reads.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/gfx/png.h"
#include "platform/os/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_display.h"
#include "platform/ui/window.h"
#include "tests/support/phone_command.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::Phone;
using testing_support::PhoneCommand;
using Result = testing_support::PhoneResult;

// How many host processes run the executable at `hostPath`.
int ProcessesOf(const std::string& hostPath) {
  char wanted[PATH_MAX];
  if (!realpath(hostPath.c_str(), wanted)) return -1;
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    char exe[PATH_MAX];
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
    if (n > 0 && std::string(exe, static_cast<size_t>(n)) == wanted) ++count;
  }
  closedir(proc);
  return count;
}

struct Program {
  const char* name;  // its file in \Program Files\Stylekit
  const char* key;   // the launcher's digit for it
  std::u16string instanceTitle;
  std::u16string caption;  // what its title band shows ("" for "Обои (n)")
};

class SecondStartOnAPhone : public testing::Test {
 protected:
  void SetUp() override {
    if (access(PhoneCommand().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "the phone command is not built (" << PhoneCommand() << ")";
    }
    dir_ = "'" + phone_.root() + "'";
    const Result made = Phone("create " + dir_);
    ASSERT_EQ(made.code, 0) << made.output;
    for (const char* program :
         {"launcher.exe", "themes.exe", "wallpaper.exe", "startmenu.exe", "sounds.exe"}) {
      if (made.output.find(program) == std::string::npos) {
        GTEST_SKIP() << program << " is not built: " << made.output;
      }
    }
    const Result run = Phone("run " + dir_ + " --headless");
    ASSERT_EQ(run.code, 0) << run.output;
    running_ = true;
    Wait();
  }
  void TearDown() override {
    if (running_) Phone("stop " + dir_);
  }

  void Wait() { ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0); }
  void Keys(const std::string& keys) {
    ASSERT_EQ(Phone("key " + dir_ + " " + keys).code, 0) << keys;
    Wait();
  }
  void Start(const std::string& program) {
    ASSERT_EQ(Phone("start " + dir_ + " '" + program + "'").code, 0) << program;
    Wait();
  }
  gfx::Bitmap Shot(const std::string& name) {
    const std::string path = phone_.Host(name);
    EXPECT_EQ(Phone("shot " + dir_ + " '" + path + "'").code, 0);
    gfx::Bitmap screen;
    EXPECT_TRUE(gfx::LoadPng(path, screen)) << path;
    return screen;
  }
  std::string Stored(const char* program) const {
    return phone_.Host(std::string(".phone/programs/Program Files/Stylekit/") + program);
  }
  // The one process of `program` once any second one has ended (within
  // about ten seconds).
  int SettledProcessesOf(const char* program) const {
    int count = ProcessesOf(Stored(program));
    for (int i = 0; i < 200 && count > 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      count = ProcessesOf(Stored(program));
    }
    return count;
  }

  testing_support::TempPhone phone_;
  std::string dir_;
  bool running_ = false;
};

bool SameTitleBand(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (a.width() != b.width() || a.height() < ui::kTitleBandHeight ||
      b.height() < ui::kTitleBandHeight) {
    return false;
  }
  for (int y = 0; y < ui::kTitleBandHeight; ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}

// The caption the phone's window list holds for the dialog found by its
// instance title: the same window answers to the Russian caption.
bool ShowsCaption(const Program& p) {
  std::unique_ptr<ui::ServerDisplay> display = ui::ServerDisplay::Connect(ui::ServerSocketPath());
  if (!display) return false;
  const ui::ForeignWindow byTitle = display->FindForeignWindow(ui::kDialogClass, p.instanceTitle);
  if (byTitle.IsNull()) return false;
  if (!p.caption.empty()) {
    return display->FindForeignWindow(ui::kDialogClass, p.caption).id == byTitle.id;
  }
  // "Обои (n)": n is the number of pictures the browser found.
  for (int n = 0; n <= 1000; ++n) {
    const std::u16string caption = u"Обои (" + os::FromUtf8(std::to_string(n)) + u")";
    if (display->FindForeignWindow(ui::kDialogClass, caption).id == byTitle.id) return true;
  }
  return false;
}

TEST_F(SecondStartOnAPhone, TheRunningInstanceComesForwardAndStaysAlone) {
  const Program programs[] = {
      {"themes.exe", "1", u"Theme", u"Темы"},
      {"wallpaper.exe", "2", u"Slideshow", u""},
      {"startmenu.exe", "3", u"Quickset", u"Программы"},
      {"sounds.exe", "4", u"RingTones", u"Звуки"},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    Keys(p.key);  // the launcher starts it
    const gfx::Bitmap first = Shot(std::string("first_") + p.name + ".png");
    ASSERT_EQ(SettledProcessesOf(p.name), 1);
    EXPECT_TRUE(ShowsCaption(p));

    Start("\\Program Files\\Stylekit\\launcher.exe");  // the launcher comes forward
    EXPECT_FALSE(SameTitleBand(Shot(std::string("launcher_") + p.name + ".png"), first));
    EXPECT_EQ(ProcessesOf(Stored("launcher.exe")), 1);

    Keys(p.key);  // chosen again
    const gfx::Bitmap again = Shot(std::string("again_") + p.name + ".png");
    EXPECT_TRUE(SameTitleBand(again, first));
    EXPECT_EQ(SettledProcessesOf(p.name), 1);
    EXPECT_TRUE(ShowsCaption(p));

    Keys("back");  // the program ends, the launcher is in front again
    for (int i = 0; i < 200 && ProcessesOf(Stored(p.name)) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(ProcessesOf(Stored(p.name)), 0);
  }
}

}  // namespace
