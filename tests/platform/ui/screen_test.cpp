/*
 * Judges the composed screen by making windows, pumping their messages through the driver and
 * counting pixels of known colours in the resulting bitmap. Recorders act as the window
 * procedures: handlers installed with On do the painting, and the messages they keep show which
 * window got a key or an activation. Windows paint while messages are pumped, so tests pump until
 * idle before they look at painted content. The last test needs no windows and checks lookups in
 * the resource tables.
 */
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/png.h"
#include "platform/ui/display.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"
#include "tests/support/temp_phone.h"

namespace {

using ui::Window;
using ui_test::Recorder;

// Pixels of `color` inside `rect` of the bitmap.
int CountColor(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color color) {
  int count = 0;
  // Right and bottom are excluded, so a rect filled wholly with the colour counts Width() *
  // Height(), which the tests use to demand full coverage.
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += bitmap.GetPixel(x, y) == color;
  }
  return count;
}

// The window is given a pointer to the recorder, so the recorder has to outlive it; tests declare
// recorders first and destroy the windows before returning. With no owner given, the window stands
// on its own at the top level.
Window MakeWindow(Recorder& recorder, std::u16string text, gfx::Rect rect, uint32_t exStyle = 0,
                  Window owner = {}) {
  ui::CreateParams params;
  params.className = u"ScreenTest";
  params.text = std::move(text);
  params.style = ui::WS_VISIBLE;
  params.exStyle = exStyle;
  params.rect = rect;
  params.parent = owner;
  params.procedure = &recorder;
  return ui::CreateWindow(params);
}

TEST(ScreenTest, TitleBandShowsTheActiveCaptionAndTheWorkAreaTheWindow) {
  ui::TestDriver driver;
  Recorder recorder;
  // An empty caption leaves no ink in the title band, so the band must be one solid colour: 176 *
  // 20 = 3520 pixels.
  const Window window = MakeWindow(recorder, u"", ui::kWorkArea);
  driver.PumpUntilIdle();
  const gfx::Bitmap empty = driver.Screen();
  EXPECT_EQ(CountColor(empty, ui::kTitleBand, ui::kTitleBandColor), 176 * 20);
  EXPECT_EQ(CountColor(empty, ui::kWorkArea, ui::kWindowColor), 176 * 180);
  EXPECT_EQ(CountColor(empty, ui::kSoftKeyBand, ui::kSoftKeyBandColor), 176 * 20);
  window.SetText(u"Темы");
  driver.PumpUntilIdle();
  const gfx::Bitmap titled = driver.Screen();
  // The caption's ink sits at the left of the band, never over the work area.
  EXPECT_GT(CountColor(titled, {0, 0, 60, 20}, ui::kTitleTextColor), 20);
  EXPECT_EQ(CountColor(titled, {100, 0, 176, 20}, ui::kTitleTextColor), 0);
  EXPECT_EQ(CountColor(titled, ui::kWorkArea, ui::kWindowColor), 176 * 180);
  window.Destroy();
  driver.PumpUntilIdle();
  // With the window gone, the desktop has to show over the whole work area.
  EXPECT_EQ(CountColor(driver.Screen(), ui::kWorkArea, ui::kDesktopColor), 176 * 180);
}

// The screen a display is shown is composed again only where it changed;
// after every step it is the screen composed afresh.
TEST(ScreenTest, TheScreenPresentedPartByPartIsTheWholeScreen) {
  ui::TestDriver driver;
  // LastScreen, the picture last presented, is reached through HeadlessDisplay, so the test stops
  // if another display is current.
  auto* display = dynamic_cast<ui::HeadlessDisplay*>(&ui::CurrentDisplay());
  ASSERT_NE(display, nullptr);
  Recorder recorder;
  // Both windows read this colour when they paint. A step changes it before invalidating, so a
  // part that was painted but not presented would still show the old colour and differ from the
  // fresh picture.
  gfx::Color fill = gfx::Rgb(10, 200, 30);
  recorder.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    paint.canvas().FillRect(m.window.ClientRect(), fill);
    return 0;
  });
  const Window window = MakeWindow(recorder, u"Обои", ui::kWorkArea);
  const Window small = MakeWindow(recorder, u"", {20, 60, 60, 90});
  auto samePictures = [&] {
    driver.PumpUntilIdle();
    const gfx::Bitmap shown = display->LastScreen(), whole = driver.Screen();
    // The sizes are compared first, so the loops stay within both bitmaps. The inner lambda is
    // called on the spot so that it can stop at the first differing pixel.
    return shown.width() == whole.width() && shown.height() == whole.height() && [&] {
      for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
          if (shown.GetPixel(x, y) != whole.GetPixel(x, y)) return false;
        }
      }
      return true;
    }();
  };
  EXPECT_TRUE(samePictures());
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a part of a window painted anew",
       [&] {
         fill = gfx::Rgb(200, 10, 30);
         window.Invalidate({5, 100, 50, 120}, true);
       }},
      {"two parts far apart",
       [&] {
         // Two separate areas wait for the same pump; losing either would leave old pixels in the
         // presented picture.
         fill = gfx::Rgb(30, 10, 200);
         window.Invalidate({0, 0, 176, 10}, true);
         window.Invalidate({100, 150, 120, 170}, true);
       }},
      {"the other window", [&] { small.Invalidate(true); }},
      {"the wait cursor", [&] { ui::SetCursor(ui::IDC_WAIT); }},
      {"the cursor back and a new caption",
       [&] {
         // Both changes fall in the title band and are presented after one pump.
         ui::SetCursor(ui::IDC_ARROW);
         window.SetText(u"Темы");
       }},
      {"a window gone", [&] { small.Destroy(); }},
  };
  // The steps build on one another and must keep their order: the small window, for one, turns to
  // the colour that the step before it set.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_TRUE(samePictures());
  }
  window.Destroy();
  EXPECT_TRUE(samePictures());
}

// A window's pixels are read only between its paints: the screen never
// shows a paint half done, and shows the paint once it ends.
TEST(ScreenTest, APaintUnderWayIsComposedWhenItEnds) {
  ui::TestDriver driver;
  // Green and blue come from the WM_PAINT handlers. Red is used by the paint held open below and
  // nowhere else, so red on the screen proves that this paint was shown.
  const gfx::Color green = gfx::Rgb(10, 200, 30), blue = gfx::Rgb(30, 10, 200);
  const gfx::Color red = gfx::Rgb(200, 10, 30);
  Recorder under, over;
  under.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    paint.canvas().FillRect(m.window.ClientRect(), green);
    return 0;
  });
  over.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    paint.canvas().FillRect(m.window.ClientRect(), blue);
    return 0;
  });
  const Window window = MakeWindow(under, u"", ui::kWorkArea);
  const gfx::Rect small{20, 60, 60, 90};
  const Window above = MakeWindow(over, u"", small);
  driver.PumpUntilIdle();
  gfx::Bitmap screen;
  std::vector<gfx::Rect> changed;
  // This full composition is the starting point; the later calls pass false and go on with the
  // same bitmap and list.
  ui::ComposeScreen(screen, changed, true);
  ASSERT_EQ(CountColor(screen, small, blue), small.Width() * small.Height());
  auto composeElsewhere = [&] {
    // Composes on another thread while the test's thread may hold a paint open. The join keeps the
    // two threads from using screen and changed at once.
    std::thread([&] { ui::ComposeScreen(screen, changed, false); }).join();
  };
  {
    // Invalidated first, so that the paint opened next covers the whole client area.
    window.Invalidate(true);
    // Opened by the test instead of a handler, so it stays under way until the block closes.
    ui::PaintScope paint(window);
    paint.canvas().FillRect(window.ClientRect(), red);
    // The window above goes while the one under it is half painted.
    above.Destroy();
    composeElsewhere();
    // Taking the upper window away would uncover unfinished pixels, so no change is reported and
    // the old blue stays: 40 * 30 = 1200 pixels.
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(CountColor(screen, small, blue), small.Width() * small.Height());
  }
  // The paint ended with the block, so the change held back until now comes through, the uncovered
  // part included.
  composeElsewhere();
  EXPECT_FALSE(changed.empty());
  EXPECT_EQ(CountColor(screen, small, red), small.Width() * small.Height());
  const gfx::Bitmap whole = ui::ComposeScreen();
  // The bitmap updated in steps must hold as much red as one composed from nothing.
  EXPECT_EQ(CountColor(screen, ui::kScreenRect, red), CountColor(whole, ui::kScreenRect, red));
  EXPECT_EQ(CountColor(whole, ui::kWorkArea, red), ui::kWorkArea.Width() * ui::kWorkArea.Height());
  window.Destroy();
}

TEST(ScreenTest, WaitCursorShowsAnIndicator) {
  ui::TestDriver driver;
  const gfx::Rect corner{150, 0, 176, 20};
  EXPECT_EQ(CountColor(driver.Screen(), corner, ui::kWaitIndicatorColor), 0);
  // SetCursor returns the cursor it replaces, which lets the test put it back. The indicator shows
  // without a pump, as Screen() composes when called.
  const int previous = ui::SetCursor(ui::IDC_WAIT);
  EXPECT_GT(CountColor(driver.Screen(), corner, ui::kWaitIndicatorColor), 20);
  EXPECT_EQ(ui::SetCursor(previous), ui::IDC_WAIT);
  EXPECT_EQ(CountColor(driver.Screen(), corner, ui::kWaitIndicatorColor), 0);
}

TEST(ScreenTest, SoftKeysGoToTheMenuBarWhichDrawsInTheSoftKeyBand) {
  ui::TestDriver driver;
  Recorder dialog, bar;
  // Draws in the bar's own coordinates: the text's box, 0 to 88 across and 0 to 20 down, lands in
  // rows 200 to 220 of the screen, where the pixels are counted.
  bar.On(ui::WM_PAINT, [](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    paint.canvas().FillRect(m.window.ClientRect(), ui::kSoftKeyBandColor);
    paint.canvas().SetTextColor(ui::kSoftKeyTextColor);
    paint.canvas().DrawText(u"Меню", gfx::Rect{0, 0, 88, 20},
                            gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    return 0;
  });
  const Window owner = MakeWindow(dialog, u"Звуки", ui::kWorkArea);
  // A window made later would normally become the active one; WS_EX_NOACTIVATE leaves the
  // activation with the owner.
  const Window menuBar = MakeWindow(bar, u"", ui::kSoftKeyBand, ui::WS_EX_NOACTIVATE, owner);
  ui::SetMenuBar(owner, menuBar);
  EXPECT_EQ(ui::GetActiveWindow(), owner);
  EXPECT_EQ(ui::MenuBarOf(owner), menuBar);
  driver.PumpUntilIdle();
  EXPECT_GT(CountColor(driver.Screen(), {0, 200, 88, 220}, ui::kSoftKeyTextColor), 10);
  // The owner is active for all three presses, yet the two soft keys are passed to its menu bar
  // and Down stays with the owner.
  driver.Press(ui::VK_TSOFT1);
  driver.Press(ui::VK_TSOFT2);
  driver.Press(ui::VK_DOWN);
  // An ASSERT, because the indexing below needs both messages to be there.
  ASSERT_EQ(bar.Count(ui::WM_KEYDOWN), 2u);
  EXPECT_EQ(bar.Messages(ui::WM_KEYDOWN)[0].wParam, ui::VK_TSOFT1);
  EXPECT_EQ(bar.Messages(ui::WM_KEYDOWN)[1].wParam, ui::VK_TSOFT2);
  ASSERT_EQ(dialog.Count(ui::WM_KEYDOWN), 1u);
  EXPECT_EQ(dialog.Messages(ui::WM_KEYDOWN)[0].wParam, ui::VK_DOWN);
  testing_support::TempPhone phone;
  const std::string shot = phone.Host("screen.png");
  ASSERT_TRUE(driver.SaveScreen(shot));
  gfx::Bitmap saved;
  ASSERT_TRUE(gfx::LoadPng(shot, saved));
  // PNG is lossless, so the reloaded picture must have exactly as many text pixels.
  EXPECT_EQ(CountColor(saved, {0, 200, 88, 220}, ui::kSoftKeyTextColor),
            CountColor(driver.Screen(), {0, 200, 88, 220}, ui::kSoftKeyTextColor));
  // The bar is owned by this window and has to go with it.
  owner.Destroy();
  EXPECT_FALSE(menuBar.IsValid());
}

TEST(ScreenTest, FindAndForegroundAmongTopLevelWindows) {
  ui::TestDriver driver;
  Recorder a, b;
  const Window first = MakeWindow(a, u"Theme", ui::kWorkArea);
  const Window second = MakeWindow(b, u"Theme", ui::kWorkArea);
  EXPECT_EQ(ui::GetActiveWindow(), second);
  // Class names match whatever their case, while the window's text must match exactly, as the
  // lookup of "theme" shows.
  EXPECT_EQ(ui::FindWindow(u"screentest", u"Theme"), second);  // topmost first
  EXPECT_TRUE(ui::FindWindow(u"Dialog", u"Theme").IsNull());
  EXPECT_TRUE(ui::FindWindow(u"ScreenTest", u"theme").IsNull());
  // Raising a window changes both the activation and the order of the top-level list.
  EXPECT_TRUE(ui::SetForegroundWindow(first));
  EXPECT_EQ(ui::GetActiveWindow(), first);
  EXPECT_EQ(ui::TopLevelWindows().front(), first);
  driver.PumpUntilIdle();
  // Both windows had already been activated when they were made, so the latest message is the one
  // that counts.
  EXPECT_EQ(a.Messages(ui::WM_ACTIVATE).back().wParam, ui::WA_ACTIVE);
  EXPECT_EQ(b.Messages(ui::WM_ACTIVATE).back().wParam, ui::WA_INACTIVE);
  second.Destroy();
  first.Destroy();
  EXPECT_TRUE(ui::GetActiveWindow().IsNull());
}

TEST(ResourcesTest, MissingResourcesGiveEmptyAnswers) {
  // A separate table instead of Resources::Program(), so nothing has to be cleared afterwards.
  ui::Resources resources;
  // Static, because the table refers to these bytes without copying them: Data() below returns
  // this very address.
  static const uint8_t picture[] = {1, 2, 3};
  resources.AddString(10003, u"Отмена");
  resources.AddIcon(u"Folder", picture);
  resources.AddData(u"IMAGE", 5, picture);
  resources.AddBitmap(7, picture);
  EXPECT_EQ(resources.String(10003), u"Отмена");
  EXPECT_EQ(resources.String(1), u"");
  // String answers a missing id with an empty text, so HasString is what tells a missing string
  // from an empty one.
  EXPECT_FALSE(resources.HasString(1));
  EXPECT_EQ(resources.Icon(u"FOLDER").size(), 3u);
  EXPECT_TRUE(resources.Icon(u"File").empty());
  // The type's case does not matter, but type and id must both match: neither IMAGE with 6 nor RAW
  // with 5 finds anything.
  EXPECT_EQ(resources.Data(u"image", 5).data(), picture);
  EXPECT_TRUE(resources.Data(u"IMAGE", 6).empty());
  EXPECT_TRUE(resources.Data(u"RAW", 5).empty());
  EXPECT_EQ(resources.Bitmap(7).size(), 3u);
  EXPECT_TRUE(resources.Bitmap(8).empty());
  ui::DialogTemplate dialog;
  ui::MenuBarTemplate bar;
  ui::MenuTemplate menu;
  // These lookups fill the caller's template and report a missing one by returning false.
  EXPECT_FALSE(resources.Dialog(103, dialog));
  EXPECT_FALSE(resources.MenuBar(1, bar));
  EXPECT_FALSE(resources.Menu(1, menu));
  // No string 10004 was added, yet the bar is found: looking it up does not depend on its texts.
  resources.AddMenuBar(1, {2, {{0, 10003, false, 0}, {0, 10004, true, 1}}});
  ASSERT_TRUE(resources.MenuBar(1, bar));
  EXPECT_EQ(bar.softKeys.size(), 2u);
  EXPECT_TRUE(bar.softKeys[1].popup);
}

}  // namespace
