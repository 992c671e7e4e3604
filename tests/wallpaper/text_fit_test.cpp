// Every text the wallpaper program shows fits its rectangle in the phone's
// font: the wait dialog, the browser with its longest realistic values
// (2,025 pictures, a 6000 x 4000 picture, a 40-character name), its menu
// and the options dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/wait_dialog.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"
#include "tests/support/text_fit.h"
#include "tests/wallpaper/picture_files.h"
#include "wallpaper/options_dialog.h"
#include "wallpaper/resources.h"
#include "wallpaper/wallpaper_dialog.h"

namespace wallpaper {
namespace {

constexpr char16_t kProgram[] = u"\\Program Files\\Stylekit\\wallpaper.exe";
// A 40-character picture name.
constexpr char16_t kLongName[] = u"2026 Закат над морем. Коктебель лето.bmp";

// A two-colour BMP of `width` x `height` kept small by run-length coding:
// each row is runs of 255 pixels.
std::string LargeRunLengthBmp(int width, int height) {
  std::string rows;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) {
      rows += static_cast<char>(std::min(left, 255));
      rows += static_cast<char>(y * 2 < height ? 0 : 1);
    }
    rows += std::string("\0\0", 2);
  }
  rows += std::string("\0\1", 2);
  std::string file;
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += static_cast<char>(value >> (8 * i));
  };
  const uint32_t offset = 14 + 40 + 2 * 4;
  file += "BM";
  put(offset + static_cast<uint32_t>(rows.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(8, 2);
  put(1, 4);  // run-length coded, 8 bits
  put(static_cast<uint32_t>(rows.size()), 4);
  put(2835, 4);
  put(2835, 4);
  put(2, 4);
  put(0, 4);
  put(0x00C08040, 4);
  put(0x00204080, 4);
  return file + rows;
}

class WallpaperTextFitTest : public testing::Test {
 protected:
  WallpaperTextFitTest() {
    os::SetProgramPathForTesting(kProgram);
    AddWallpaperResources();
    driver_.clock().SetSleepAdvances(true);
    phone_.MakeHostFolder("My Documents");
    phone_.MakeHostFolder("Program Files/Stylekit");
    check_.AllowShortened(kLongName);
  }
  ~WallpaperTextFitTest() override {
    ui::Resources::Program().Clear();
    os::SetProgramPathForTesting(u"");
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  testing_support::TextFitCheck check_;
};

TEST_F(WallpaperTextFitTest, TheWaitDialogShowsItsWholeMessage) {
  common::WaitDialog wait;
  wait.SetAnimation(u"***", 100, 25);
  ASSERT_TRUE(wait.Open(ui::Window(), ui::LoadString(kSearchingString), u"Wallpaper", 0));
  driver_.PumpUntilIdle();
  check_.ExpectFits(driver_, "wallpaper wait dialog");
  wait.Close(0);
  driver_.PumpUntilIdle();
}

TEST_F(WallpaperTextFitTest, TheBrowserWithItsLongestValuesItsMenuAndItsOptions) {
  // 2,024 small pictures, one of 6000 x 4000 first in the list, and one
  // with a long name.
  // All of them ticked in the settings, so that the count is as long as it
  // gets.
  const std::string tiny = wallpaper_testing::BmpFile(2, 2, gfx::Rgb(10, 120, 200));
  std::vector<std::string> names{"a_large.bmp", os::ToUtf8(kLongName)};
  for (int i = 0; i < 2023; ++i) names.push_back("p" + std::to_string(10000 + i) + ".bmp");
  std::string settings =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup><interval length=\"15\" "
      "visible=\"1\"/><size-limit visible=\"1\" size=\"176,180\"/></setup><backgrounds>";
  for (const std::string& name : names) {
    phone_.WriteHostFile("Storage Card/Pictures/" + name,
                         name == "a_large.bmp" ? LargeRunLengthBmp(6000, 4000) : tiny);
    settings += "<background image=\"\\Storage Card\\Pictures\\" + name + "\"/>";
  }
  phone_.WriteHostFile("Program Files/Stylekit/Wallpaper.xml",
                       settings + "</backgrounds></SlideShow>\n");
  WallpaperDialog dialog(kMainMenuBar);
  const int run = driver_.Start([&] { return dialog.Run(); });
  driver_.PumpUntilIdle();
  ASSERT_EQ(dialog.list().RowCount(), 2025);
  ASSERT_EQ(dialog.list().GetItemText(0), kLongName);
  check_.ExpectFits(driver_, "wallpaper browser, long name");
  driver_.Press(ui::VK_DOWN);
  ASSERT_EQ(dialog.list().GetItemText(1), u"a_large.bmp");
  const std::vector<gfx::DrawnText> shown = check_.ExpectFits(driver_, "wallpaper browser");
  std::vector<std::u16string> texts;
  for (const gfx::DrawnText& text : shown) texts.push_back(text.text);
  for (const std::u16string expected :
       {u"Размер: 6000 * 4000", u"2 из 2025 изображений", u"2025 изображений выбрано"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << os::ToUtf8(expected);
  }

  driver_.Press(ui::VK_TSOFT2);
  check_.ExpectFits(driver_, "wallpaper menu");
  driver_.Press(ui::VK_0 + 3);
  check_.ExpectFits(driver_, "wallpaper options");
  driver_.Press(ui::VK_TSOFT2);
  driver_.Press(ui::VK_TBACK);
  driver_.Finish(run);
}

}  // namespace
}  // namespace wallpaper
