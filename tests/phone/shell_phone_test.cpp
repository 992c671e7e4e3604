// The phone's shell on a running headless phone, driven through the `phone`
// command as a user would: a theme applied in the themes program and a
// background set in the wallpaper program show on the home screen, and the
// Start menu lists and opens its entries in the order the phone read when
// it started. Every program is a real process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/decoded_image.h"
#include "common/home_layout.h"
#include "common/home_renderer.h"
#include "common/start_menu_order.h"
#include "phone/home_screen.h"
#include "platform/gfx/png.h"
#include "platform/os/phone_database.h"
#include "platform/os/registry.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/phone_command.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::Phone;
using testing_support::PhoneCommand;
using Result = testing_support::PhoneResult;

class ShellOnAPhone : public testing::Test {
 protected:
  void SetUp() override {
    if (access(PhoneCommand().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "the phone command is not built (" << PhoneCommand() << ")";
    }
    dir_ = "'" + phone_.root() + "'";
    const Result made = Phone("create " + dir_);
    ASSERT_EQ(made.code, 0) << made.output;
    for (const char* program : {"themes.exe", "wallpaper.exe", "startmenu.exe"}) {
      if (made.output.find(program) == std::string::npos) {
        GTEST_SKIP() << program << " is not built: " << made.output;
      }
    }
  }
  void TearDown() override {
    if (running_) Phone("stop " + dir_);
  }

  void Run(const std::string& start = "") {
    const Result run = Phone("run " + dir_ + " --headless" + start);
    ASSERT_EQ(run.code, 0) << run.output;
    running_ = true;
    ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  }
  void Stop() {
    ASSERT_EQ(Phone("stop " + dir_).code, 0);
    running_ = false;
  }
  void Keys(const std::string& keys) {
    ASSERT_EQ(Phone("key " + dir_ + " " + keys).code, 0) << keys;
    ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  }
  void Start(const std::string& program) {
    ASSERT_EQ(Phone("start " + dir_ + " '" + program + "'").code, 0) << program;
    ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0);
  }
  std::string Value(const std::string& key, const std::string& name) {
    Result r = Phone("reg " + dir_ + " get '" + key + "' " + name);
    if (r.code != 0) return "";
    if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r.output;
  }
  gfx::Bitmap Shot(const std::string& name) {
    const std::string path = phone_.Host(name);
    EXPECT_EQ(Phone("shot " + dir_ + " '" + path + "'").code, 0);
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      Phone("shot " + dir_ + " '" + std::string(keep) + "/" + name + "'");
    }
    gfx::Bitmap screen;
    EXPECT_TRUE(gfx::LoadPng(path, screen)) << path;
    return screen;
  }

  testing_support::TempPhone phone_;
  std::string dir_;
  bool running_ = false;
};

TEST_F(ShellOnAPhone, TheAppliedThemeAndTheWallpaperShowOnTheHomeScreen) {
  Run(" --start '\\Program Files\\Stylekit\\themes.exe'");
  Keys("enter");      // apply the selected theme ...
  Keys("left-soft");  // ... yes
  const std::u16string scheme = os::FromUtf8(Value("ControlPanel\\Home", "Scheme"));
  ASSERT_FALSE(scheme.empty());
  Keys("back");  // the browser ends: the home screen is in front
  const gfx::Bitmap themed = Shot("shell_home_theme.png");
  ASSERT_EQ(themed.width(), 176);
  ASSERT_EQ(themed.height(), 220);

  // The layout's own numbers: its tray colours in ten bands across the top
  // row, its button face under the soft keys.
  common::HomeLayout layout;
  ASSERT_TRUE(layout.Load(scheme, 0x0419, common::HomeLayout::kFullScale));
  ASSERT_FALSE(layout.backgroundAtTop()) << os::ToUtf8(scheme) << " has no tray to see";
  const gfx::Color left = layout.trayLeftColor(), right = layout.trayRightColor();
  for (int band : {0, 4, 9}) {
    const gfx::Color expected =
        gfx::Rgb(static_cast<uint8_t>(gfx::RedOf(left) +
                                      band * ((gfx::RedOf(right) - gfx::RedOf(left)) / 10)),
                 static_cast<uint8_t>(gfx::GreenOf(left) +
                                      band * ((gfx::GreenOf(right) - gfx::GreenOf(left)) / 10)),
                 static_cast<uint8_t>(gfx::BlueOf(left) +
                                      band * ((gfx::BlueOf(right) - gfx::BlueOf(left)) / 10)));
    EXPECT_COLOR(themed.GetPixel(common::TrayBandLeft(band, 176) + 1, 0), expected) << band;
  }
  EXPECT_COLOR(themed.GetPixel(170, 219), layout.buttonFaceColor());
  EXPECT_COLOR(themed.GetPixel(100, 205), layout.buttonFaceColor());

  // A background set in the wallpaper program (Menu, 1) replaces the
  // theme's picture under the theme's plug-ins.
  Start("\\Program Files\\Stylekit\\wallpaper.exe");
  Keys("right-soft 1");
  const std::u16string background = os::FromUtf8(Value("ControlPanel\\Home", "BgImage"));
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(os::FromUtf8(Value("ControlPanel\\Home", "Scheme")), scheme);
  Keys("back");
  const gfx::Bitmap papered = Shot("shell_home_wallpaper.png");

  gfx::Bitmap picture(176, 200);
  gfx::Canvas dc(picture);
  common::DecodedImage image;
  ASSERT_TRUE(image.LoadFile(dc, background)) << os::ToUtf8(background);
  image.Draw(dc, 0, 0, 176, 200);
  // Below the plug-ins: the picture itself.
  int plugins = 0;
  for (const common::PluginLayout& p : layout.plugins()) plugins = p.top + p.height;
  ASSERT_LT(plugins, 150);
  for (gfx::Point at : {gfx::Point{10, 150}, {88, 170}, {170, 199}, {60, plugins + 2}}) {
    EXPECT_COLOR(papered.GetPixel(at.x, at.y), picture.GetPixel(at.x, at.y)) << at.x << "," << at.y;
  }
  // Over it, the theme's plug-ins as the home screen draws them for these
  // settings: every pixel but those of the time bands.
  phone::HomeScreen home;
  const gfx::Bitmap expected = home.Render(phone::CurrentHomeSettings(), os::SystemTime{}, false);
  std::vector<bool> timeRow(220, false);
  for (const common::PluginLayout& p : layout.plugins()) {
    if (!os::EqualsNoCase(p.clsid, phone::kDateTimePlugin)) continue;
    for (int y = std::max(p.top, 0); y < std::min(p.top + p.height, 220); ++y) timeRow[y] = true;
  }
  int differing = 0;
  for (int y = 0; y < 220; ++y) {
    for (int x = 0; x < 176 && !timeRow[y]; ++x) {
      differing += papered.GetPixel(x, y) != expected.GetPixel(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_NE(papered.GetPixel(10, 150), themed.GetPixel(10, 150)) << "the picture changed";
}

// Shortcuts to a program of the test that notes each start in starts.log.
class StartMenuOnAPhone : public ShellOnAPhone {
 protected:
  void SetUp() override {
    ShellOnAPhone::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing_support::RemoveTree(phone_.Host("Windows/Start Menu"));
    phone_.MakeHostFolder("Windows/Start Menu/F");
    const std::string program = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_record_start";
    phone_.InstallProgram("Windows/rec.exe", program);
    for (const char* name : {"a", "b", "c", "F/d"}) {
      const std::string argument = std::string(name).substr(std::string(name).rfind('/') + 1);
      phone_.WriteHostFile(
          std::string("Windows/Start Menu/") + name + ".lnk",
          os::ToUtf8(os::FormatShortcut({u"\\Windows\\rec.exe", os::FromUtf8(argument)})));
    }
    SaveOrder({u"c.lnk", u"a.lnk"});
  }

  void SaveOrder(const std::vector<std::u16string>& order) {
    std::u16string data;
    for (const std::u16string& name : order) data += name + u'\0';
    data += u'\0';
    os::RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, common::kStartMenuKey, key),
              os::kErrorSuccess);
    ASSERT_EQ(os::RegSetValue(key, common::kStartMenuOrderValue, os::kRegMultiSz, data.data(),
                              static_cast<uint32_t>(data.size() * 2)),
              os::kErrorSuccess);
    os::PhoneDatabase::CloseThreadConnections();
  }
  // The arguments of the starts noted since the last call.
  std::vector<std::string> Started() {
    std::vector<std::string> started;
    for (int i = 0; i < 250; ++i) {
      const std::string log = phone_.ReadHostFile("starts.log");
      if (log.size() > seen_) {
        for (size_t at = seen_; at < log.size();) {
          const size_t end = log.find('\n', at);
          if (end == std::string::npos) break;
          const std::string line = log.substr(at, end - at);
          started.push_back(line.substr(line.find('\t') + 1));
          at = end + 1;
          seen_ = at;
        }
        return started;
      }
      usleep(20000);
    }
    return started;
  }
  // From the home screen: Пуск, then `keys` in the Start menu.
  std::vector<std::string> Open(const std::string& keys) {
    Keys("left-soft");
    Keys(keys);
    return Started();
  }

  size_t seen_ = 0;
};

using Starts = std::vector<std::string>;

TEST_F(StartMenuOnAPhone, EntriesInTheOrderReadAtStartFoldersAndBack) {
  Run();
  Keys("back");  // the launcher ends: the home screen
  Keys("left-soft");
  Shot("shell_start_menu.png");
  // Rows c, a, b, F: the third is b.
  Keys("3");
  EXPECT_EQ(Started(), Starts{"b"});
  EXPECT_EQ(Open("4 1"), Starts{"d"}) << "F opened as a list of its own";
  EXPECT_EQ(Open("4 back 1"), Starts{"c"}) << "Back returned to the top";
  EXPECT_EQ(Open("enter"), Starts{"c"});

  // The order editor saves a new order: c moved down below a.
  Start("\\Program Files\\Stylekit\\startmenu.exe");
  Keys("2 right left-soft enter back");
  os::PhoneDatabase::CloseThreadConnections();
  EXPECT_EQ(common::ReadStartMenuOrder(),
            (std::vector<std::u16string>{u"a.lnk", u"c.lnk", u"b.lnk", u"F"}));
  // The running phone keeps the order it read ...
  EXPECT_EQ(Open("1"), Starts{"c"});
  // ... until it is switched off and on again.
  Stop();
  Run();
  Keys("back");
  EXPECT_EQ(Open("1"), Starts{"a"});
  EXPECT_EQ(Open("3"), Starts{"b"});
}

}  // namespace
