/*
 * Drives the whole wallpaper browser on a temporary phone: picture files and a settings file are
 * written first, then the dialog runs, keys and commands are sent, and the screen, the list and
 * the files are checked. The settings have to be written before Open, because the dialog reads its
 * ticks from them as it starts. Checks of the drawing compare screen pixels, with client points
 * moved into the work area by OnScreen. Finish ends a run with 1 for Accept and 2 for Cancel or
 * Back. The program path and the program's resources are shared by the process, so the fixture
 * sets them up and clears them around each test.
 */
#include "wallpaper/wallpaper_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/decoded_image.h"
#include "common/provisioning_requests.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/os/file.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"
#include "tests/wallpaper/picture_files.h"
#include "tests/wallpaper/timed_runs.h"
#include "wallpaper/resources.h"
#include "wallpaper/slideshow_document.h"

namespace wallpaper {
namespace {

using wallpaper_testing::BmpFile;

constexpr char16_t kProgram[] = u"\\Program Files\\Stylekit\\wallpaper.exe";
// A path under the phone's host folder, with forward slashes, as WriteHostFile and ReadHostFile
// take it. The picture constants below are paths as the program sees them, with a leading
// backslash. This file lies in the folder of kProgram.
constexpr char kSettings[] = "Program Files/Stylekit/Wallpaper.xml";
constexpr char16_t kWide[] = u"\\Application Data\\Home\\wide.bmp";
constexpr char16_t kSmall[] = u"\\Storage Card\\Pictures\\small.bmp";
constexpr char16_t kBroken[] = u"\\Storage Card\\broken.jpg";
constexpr char16_t kPlain[] = u"\\Windows\\plain.bmp";
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0), kGreen = gfx::Rgb(0, 160, 0);

// Builds a complete settings document as one exact string. Tests also compare the file on the
// phone with this string, so a change of layout here matters only where both sides come from this
// function.
std::string Settings(int minutes, bool on, const std::vector<std::u16string>& images) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow><setup><interval length=\"" +
      std::to_string(minutes) + "\" visible=\"" + (on ? "1" : "0") +
      "\"/><size-limit visible=\"1\" size=\"176,180\"/></setup><backgrounds>";
  for (const std::u16string& image : images) {
    // Paths are escaped because they stand inside an attribute: an ampersand or a quote in a file
    // name would otherwise make the document malformed.
    xml += "<background image=\"" + os::ToUtf8(common::EscapeXml(image)) + "\"/>";
  }
  return xml + "</backgrounds></SlideShow>\n";
}

// A screen point of a dialog client point (the dialog fills the work area).
gfx::Point OnScreen(int x, int y) {
  return {x + ui::kWorkArea.left, y + ui::kWorkArea.top};
}

// The browser with the paints it received: each paint's invalid area.
class ProbedDialog : public WallpaperDialog {
 public:
  ProbedDialog() : WallpaperDialog(kMainMenuBar) {}
  std::vector<gfx::Rect> paints;

 protected:
  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    // The base class handles the message first: lastPaintedArea describes a paint only once that
    // paint has been done. Reading it before the call would record the area of the paint before.
    const bool handled = WallpaperDialog::OnDialogMessage(m, result);
    if (m.id == ui::WM_PAINT) paints.push_back(lastPaintedArea());
    return handled;
  }
};

// A phone with five pictures where the browser looks (one of them found by
// two of its patterns, one that does not decode) and one system file.
class WallpaperDialogTest : public testing::Test {
 protected:
  // The phone and the driver are members and so exist before this body runs. The program path is
  // set before any dialog is made, since the settings file is looked for beside the program.
  WallpaperDialogTest() {
    os::SetProgramPathForTesting(kProgram);
    AddWallpaperResources();
    driver_.clock().SetSleepAdvances(true);
    phone_.WriteHostFile("Application Data/Home/wide.bmp", BmpFile(200, 100, kRed));
    phone_.WriteHostFile("Storage Card/Pictures/small.bmp", BmpFile(50, 40, kGreen));
    phone_.WriteHostFile("Storage Card/broken.jpg", "not a picture at all");
    phone_.WriteHostFile("Windows/plain.bmp", BmpFile(10, 10, kRed));
    phone_.WriteHostFile("Windows/system.bmp", BmpFile(10, 10, kRed));
    phone_.MakeHostFolder("My Documents");
    // 0x4 is the system attribute. It keeps this file out of the list, although its name and
    // folder are like those of plain.bmp: the tests expect four rows from five pictures.
    EXPECT_TRUE(os::SetFileAttributes(u"\\Windows\\system.bmp", 0x4));
  }
  ~WallpaperDialogTest() override {
    // Both settings outlive the fixture object, so they are put back here. Without this the next
    // test would start with this one's bitmaps, among them a strip that was replaced by an empty
    // one.
    ui::Resources::Program().Clear();
    os::SetProgramPathForTesting(u"");
  }

  void WriteSettings(const std::string& xml) { phone_.WriteHostFile(kSettings, xml); }
  std::string ReadSettings() { return phone_.ReadHostFile(kSettings); }

  // Pumping until idle lets the list fill and the first preview be painted, so that a test can
  // look at the screen straight away. The dialog is captured by reference and must live until
  // Finish.
  int Open(WallpaperDialog& dialog) {
    const int run = driver_.Start([&] { return dialog.Run(); });
    driver_.PumpUntilIdle();
    return run;
  }
  // The command is posted, not sent, so nothing has happened until the pump has run. When this
  // returns the command has been handled, or a dialog it opened is waiting for keys.
  void Command(const WallpaperDialog& dialog, int command) {
    dialog.window().Post(ui::WM_COMMAND, ui::MakeCommand(command));
    driver_.PumpUntilIdle();
  }
  // Compares the hidden full path, because the visible text of a row is only the file name. Gives
  // -1 when the path is not listed.
  int RowOf(const WallpaperDialog& dialog, std::u16string_view path) {
    for (int row = 0; row < dialog.list().RowCount(); ++row) {
      if (dialog.list().GetItemHidden(row) == path) return row;
    }
    return -1;
  }
  // Moves with real key presses, so every row on the way is selected in turn and may be decoded
  // for the preview. The list must have the focus. A missing path fails here, but the assertion
  // leaves only this helper: the calling test goes on.
  void Select(WallpaperDialog& dialog, std::u16string_view path) {
    const int row = RowOf(dialog, path);
    ASSERT_GE(row, 0);
    while (dialog.list().SelectedRow() < row) driver_.Press(ui::VK_DOWN);
    while (dialog.list().SelectedRow() > row) driver_.Press(ui::VK_UP);
  }
  // Whether the screen shows the whole of `text` as the preview's texts are
  // drawn, in `rect` of the dialog's client area over the preview area's
  // colour. The expected picture is drawn without a clip, so a text that
  // does not fit the rectangle (cut at its right or bottom) never matches.
  bool ShowsText(const gfx::Rect& rect, std::u16string_view text) {
    constexpr int kSpare = 200;
    // The bitmap is larger than the rectangle by the spare margin at the right and bottom, so that
    // text running over has somewhere to land and can be noticed. Font, colours and flags have to
    // equal those of the preview, since the comparison is exact for each pixel.
    gfx::Bitmap expected(rect.Width() + kSpare, rect.Height() + kSpare, kPreviewAreaColour);
    gfx::Canvas canvas(expected);
    const gfx::Font font(13, gfx::kFontWeightNormal, gfx::FontFamily::kSwiss);
    canvas.SelectFont(&font);
    canvas.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
    canvas.SetTextColor(kPreviewTextColour);
    canvas.DrawText(text, gfx::Rect{0, 0, rect.Width(), rect.Height()},
                    kPreviewTextFlags | gfx::DT_NOCLIP);
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        const bool inside = x < rect.Width() && y < rect.Height();
        // A pixel outside the rectangle that is not background means that the text overflows, so
        // the answer is false before the screen is even read.
        if (!inside && expected.GetPixel(x, y) != kPreviewAreaColour) return false;
      }
    }
    const gfx::Bitmap screen = driver_.Screen();
    const gfx::Point corner = OnScreen(rect.left, rect.top);
    for (int y = 0; y < rect.Height(); ++y) {
      for (int x = 0; x < rect.Width(); ++x) {
        if (screen.GetPixel(corner.x + x, corner.y + y) != expected.GetPixel(x, y)) return false;
      }
    }
    return true;
  }
  // Counts exact matches only, with the right and bottom edges left out. The pictures are mostly
  // of one colour, so a scaled one still has that very colour throughout, and its count must be
  // width times height.
  int CountOnScreen(const gfx::Rect& clientRect, gfx::Color colour) {
    const gfx::Bitmap screen = driver_.Screen();
    int count = 0;
    for (int y = clientRect.top; y < clientRect.bottom; ++y) {
      for (int x = clientRect.left; x < clientRect.right; ++x) {
        const gfx::Point p = OnScreen(x, y);
        // The comparison adds 1 for a match and 0 otherwise.
        count += screen.GetPixel(p.x, p.y) == colour;
      }
    }
    return count;
  }
  void KeepScreen(const char* name) {
    // Screens are saved only when the environment variable names a folder; in an ordinary run this
    // does nothing.
    if (const char* keep = std::getenv("STYLEKIT_KEEP_SCREENS")) {
      driver_.SaveScreen(std::string(keep) + "/" + name);
    }
  }

  // Members are destroyed in reverse order, so the driver goes before the phone and its files.
  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
};

// The box is 64 x 65 with its corner at 4, 112. A 200 x 100 picture becomes 64 x 32, and half of
// the 33 spare rows, rounded down to 16, puts its top at 128. A 100 x 200 one becomes 32 x 65, and
// half of the 32 spare columns puts its left at 20. Smaller pictures are not enlarged: 1 x 1 stays
// one pixel.
TEST(PreviewPlace, FitsTheImageBox) {
  struct Case {
    gfx::Size size;
    gfx::Rect place;
  } cases[] = {
      {{200, 100}, {4, 128, 68, 160}},   // wider: box width, centred vertically
      {{50, 40}, {11, 124, 61, 164}},    // fits: own size, centred
      {{64, 65}, {4, 112, 68, 177}},     // exactly the box
      {{100, 200}, {20, 112, 52, 177}},  // higher: box height, centred across
      {{70, 70}, {4, 112, 69, 177}},     // square and too big: by the height
      {{1, 1}, {35, 144, 36, 145}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
    const gfx::Rect place = PreviewPlace(c.size);
    EXPECT_EQ(place.left, c.place.left);
    EXPECT_EQ(place.top, c.place.top);
    EXPECT_EQ(place.right, c.place.right);
    EXPECT_EQ(place.bottom, c.place.bottom);
  }
}

TEST_F(WallpaperDialogTest, ListsWhatTheSearchFoundSortedAndTicksTheDocumentsPictures) {
  // plain.bmp is found by both of the \Windows patterns; it is listed once
  // and ticks that one entry although the document names it three times.
  WriteSettings(Settings(30, false, {kWide, kPlain, kPlain, kPlain, u"\\gone.gif"}));
  ProbedDialog dialog;
  // The document has five entries but the caption counts two: three of them are the same
  // plain.bmp, and \gone.gif is not on the phone, so no row stands for it.
  const int run = Open(dialog);
  std::vector<std::u16string> names;
  int tickedPlain = 0;
  for (int row = 0; row < dialog.list().RowCount(); ++row) {
    names.push_back(dialog.list().GetItemText(row));
    // Adds up the ticks of all rows with this path, so a second row for the same file would show
    // as a count of 2.
    if (dialog.list().GetItemHidden(row) == kPlain) tickedPlain += dialog.list().IsChecked(row);
  }
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"broken.jpg", u"plain.bmp", u"small.bmp", u"wide.bmp"}));
  EXPECT_EQ(tickedPlain, 1);
  EXPECT_TRUE(dialog.list().IsChecked(RowOf(dialog, kWide)));
  EXPECT_FALSE(dialog.list().IsChecked(RowOf(dialog, kSmall)));
  EXPECT_EQ(dialog.list().SelectedRow(), 0);
  EXPECT_EQ(driver_.FocusedWindow(), dialog.list().window());
  EXPECT_EQ(driver_.Caption(), u"Обои (2)");
  EXPECT_TRUE(ShowsText(kPositionText, u"1 из 4 изображений"));
  EXPECT_TRUE(ShowsText(kSelectedCountText, u"2 изображений выбрано"));
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, PreviewIsScaledIntoTheBoxAndABrokenPictureShowsGreyAndNoSize) {
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  // broken.jpg is selected first: the box stays grey, the size reads 0 * 0.
  EXPECT_EQ(CountOnScreen(kImageBox, kImageBoxColour), kImageBox.Width() * kImageBox.Height());
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 0 * 0"));

  Select(dialog, kWide);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 200 * 100"));
  // 200 x 100 fills the box's width as 64 x 32. Of the 65 rows, 16 above and 17 below remain grey,
  // and the three counts together cover the whole box.
  EXPECT_EQ(CountOnScreen({4, 128, 68, 160}, kRed), 64 * 32);
  EXPECT_EQ(CountOnScreen({4, 112, 68, 128}, kImageBoxColour), 64 * 16);
  EXPECT_EQ(CountOnScreen({4, 160, 68, 177}, kImageBoxColour), 64 * 17);
  KeepScreen("wallpaper_browser.png");

  Select(dialog, kSmall);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 50 * 40"));
  EXPECT_EQ(CountOnScreen({11, 124, 61, 164}, kGreen), 50 * 40);
  // The same count over the whole box as over the picture's place: nothing green lies outside it,
  // and the picture was not enlarged.
  EXPECT_EQ(CountOnScreen(kImageBox, kGreen), 50 * 40);
  // The frames, one pixel outside the box's top and left.
  const gfx::Point frame = OnScreen(3, 111);
  EXPECT_EQ(driver_.Pixel(frame.x, frame.y), gfx::kBlack);
  const gfx::Point areaTop = OnScreen(50, 109);
  EXPECT_EQ(driver_.Pixel(areaTop.x, areaTop.y), gfx::kBlack);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, AStretchedPictureShownAgainLooksAsItDidTheFirstTime) {
  // Stripes of three colours, so that a stretch from the wrong place or at
  // the wrong size shows.
  gfx::Bitmap stripes(200, 100);
  for (int y = 0; y < stripes.height(); ++y) {
    for (int x = 0; x < stripes.width(); ++x) {
      // Mixing x / 3 and y / 2 makes the pattern change in both directions, so a shift across or
      // down gives other pixels. One colour alone would hide it.
      stripes.Row(y)[x] = (x / 3 + y / 2) % 3 == 0 ? kRed : (x / 3) % 2 ? kGreen : gfx::kWhite;
    }
  }
  const std::vector<uint8_t> file = gfx::EncodeBmp(stripes);
  phone_.WriteHostFile("Application Data/Home/wide.bmp", std::string(file.begin(), file.end()));
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  // Reads the image box from the screen row by row. The expected pixels below are gathered in the
  // same order, so the two vectors can be compared element by element.
  auto box = [&] {
    const gfx::Bitmap screen = driver_.Screen();
    std::vector<gfx::Color> pixels;
    for (int y = kImageBox.top; y < kImageBox.bottom; ++y) {
      for (int x = kImageBox.left; x < kImageBox.right; ++x) {
        const gfx::Point p = OnScreen(x, y);
        pixels.push_back(screen.GetPixel(p.x, p.y));
      }
    }
    return pixels;
  };
  // What the picture looks like decoded and drawn into its place directly.
  gfx::Bitmap drawn(ui::kWorkArea.Width(), ui::kWorkArea.Height(), kImageBoxColour);
  gfx::Canvas canvas(drawn);
  common::DecodedImage image;
  ASSERT_TRUE(image.LoadFile(canvas, kWide, {kImageBox.Width(), kImageBox.Height()}));
  // The place comes from the same function the test above checks with fixed numbers, so what is
  // compared here is the drawing, not the arithmetic of the place.
  const gfx::Rect place = PreviewPlace({image.Width(), image.Height()});
  image.Draw(canvas, place.left, place.top, place.Width(), place.Height());
  std::vector<gfx::Color> expected;
  for (int y = kImageBox.top; y < kImageBox.bottom; ++y) {
    for (int x = kImageBox.left; x < kImageBox.right; ++x) expected.push_back(drawn.GetPixel(x, y));
  }

  Select(dialog, kWide);
  EXPECT_EQ(box(), expected);
  // Guards the comparison: two boxes that were both left grey would be equal too.
  EXPECT_GT(CountOnScreen(kImageBox, kRed), 0);
  EXPECT_GT(CountOnScreen(kImageBox, kGreen), 0);
  // Going to another picture and back makes the dialog show one it has already decoded, a
  // different path from the first showing, which must give the same pixels.
  Select(dialog, kSmall);
  Select(dialog, kWide);
  EXPECT_EQ(box(), expected);
  // Painted again for another reason, the picture is drawn the same again.
  dialog.window().Invalidate(kPreviewArea, false);
  driver_.PumpUntilIdle();
  EXPECT_EQ(box(), expected);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, AKeyThatLeavesTheSelectionRedrawsOnlyTheCountAndDecodesNothing) {
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  Select(dialog, kWide);
  // This counter also rises when a picture seen before is shown again: Up goes to small.bmp,
  // passed on the way down, and still adds one. The counter of file decodes, used in the next
  // test, does not rise then.
  const int decodes = dialog.previewDecodes();
  // Forgets the paints of opening and selecting, so that the list holds just what the next key
  // causes.
  dialog.paints.clear();
  driver_.Press(ui::VK_DOWN);  // wide.bmp is the last row: the selection stays
  ASSERT_EQ(dialog.list().SelectedRow(), RowOf(dialog, kWide));
  EXPECT_EQ(dialog.previewDecodes(), decodes);
  ASSERT_EQ(dialog.paints.size(), 1u);
  EXPECT_EQ(dialog.paints[0], kSelectedCountText);
  // The picture stays on the screen, as its size does.
  EXPECT_EQ(CountOnScreen({4, 128, 68, 160}, kRed), 64 * 32);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 200 * 100"));

  dialog.paints.clear();
  driver_.Press(ui::VK_UP);  // a new selection: the preview area is painted again
  EXPECT_EQ(dialog.previewDecodes(), decodes + 1);
  // Stops the test when nothing was painted, since the next line reads the first element.
  ASSERT_FALSE(dialog.paints.empty());
  EXPECT_EQ(dialog.paints[0], kPreviewArea);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, APictureSeenAMomentAgoIsShownAgainWithoutDecodingUnlessSavedOver) {
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  Select(dialog, kSmall);
  Select(dialog, kWide);
  // Taken after both pictures have been shown. small.bmp and wide.bmp are neighbouring rows, so
  // each later Select is one key press and no third picture can change the count.
  const int decoded = dialog.previewFileDecodes();
  Select(dialog, kSmall);  // back to a picture seen before
  EXPECT_EQ(dialog.previewFileDecodes(), decoded);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 50 * 40"));
  EXPECT_EQ(CountOnScreen({11, 124, 61, 164}, kGreen), 50 * 40);

  // Saved over with another picture: the new one is decoded and shown.
  phone_.WriteHostFile("Application Data/Home/wide.bmp", BmpFile(120, 60, kGreen));
  Select(dialog, kWide);
  EXPECT_EQ(dialog.previewFileDecodes(), decoded + 1);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 120 * 60"));
  EXPECT_EQ(CountOnScreen(kImageBox, kRed), 0);
  // 120 x 60 scales to 64 x 32 just as 200 x 100 did, so the place is the same and the colour
  // tells the new file from the old one.
  EXPECT_EQ(CountOnScreen({4, 128, 68, 160}, kGreen), 64 * 32);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, EnterTogglesTheTickAndTheCountsFollow) {
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  EXPECT_EQ(driver_.Caption(), u"Обои (0)");
  // The first row is broken.jpg: a picture that cannot be decoded can still be ticked and counted.
  driver_.Press(ui::VK_RETURN);
  EXPECT_TRUE(dialog.list().IsChecked(0));
  EXPECT_EQ(driver_.Caption(), u"Обои (1)");
  EXPECT_TRUE(ShowsText(kSelectedCountText, u"1 изображений выбрано"));
  driver_.Press(ui::VK_DOWN);
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(driver_.Caption(), u"Обои (2)");
  driver_.Press(ui::VK_RETURN);
  EXPECT_FALSE(dialog.list().IsChecked(1));
  EXPECT_EQ(driver_.Caption(), u"Обои (1)");
  EXPECT_TRUE(ShowsText(kSelectedCountText, u"1 изображений выбрано"));
  // Clear selection from the menu unticks all; the caption and the count
  // show it as the menu closes.
  driver_.Press(ui::VK_RETURN);
  EXPECT_EQ(driver_.Caption(), u"Обои (2)");
  // The right soft key opens the menu, and the digit 2 picks its entry.
  driver_.Press(ui::VK_TSOFT2);
  driver_.Press(ui::VK_0 + 2);  // Снять Выделение
  for (int row = 0; row < dialog.list().RowCount(); ++row) {
    EXPECT_FALSE(dialog.list().IsChecked(row));
  }
  EXPECT_EQ(driver_.Caption(), u"Обои (0)");
  EXPECT_TRUE(ShowsText(kSelectedCountText, u"0 изображений выбрано"));
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, TicksAreDrawnFromTheStripAndCountedWithoutIt) {
  // The strip's tick colour in the first row's check cell.
  const gfx::Color tick = gfx::Rgb(0, 128, 0);
  const gfx::Rect firstRow{0, 0, 40, 20};
  // The pass with the strip has to come first: the empty bitmap registered in the second pass
  // stays until the fixture clears the resources.
  for (bool strip : {true, false}) {
    SCOPED_TRACE(strip ? "with the strip" : "without it");
    if (!strip) ui::Resources::Program().AddBitmap(kCheckStrip, {});
    WriteSettings(Settings(15, false, {}));
    ProbedDialog dialog;
    const int run = Open(dialog);
    EXPECT_EQ(CountOnScreen(firstRow, tick), 0);
    driver_.Press(ui::VK_RETURN);
    // Both sides are yes or no: tick pixels must appear with the strip and must be missing without
    // it, while the caption counts the tick either way.
    EXPECT_EQ(CountOnScreen(firstRow, tick) > 0, strip);
    EXPECT_EQ(driver_.Caption(), u"Обои (1)");
    driver_.Press(ui::VK_TBACK);
    EXPECT_EQ(driver_.Finish(run), 2);
  }
}

// wide.bmp is ticked before small.bmp, but the saved order is small, wide, as in the sorted list.
// The order of ticking leaves no trace.
TEST_F(WallpaperDialogTest, AcceptWritesTheTickedPicturesInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::u16string> tick;  // rows ticked before Accept
    std::vector<std::u16string> saved;
  } cases[] = {
      {"none ticked", {}, {}},
      {"two ticked", {kWide, kSmall}, {kSmall, kWide}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(Settings(30, true, {kBroken}));
    ProbedDialog dialog;
    const int run = Open(dialog);
    // broken.jpg sorts first, so it is selected on opening, and the settings have it ticked.
    // Unticking it leaves just the rows named by the case.
    driver_.Press(ui::VK_RETURN);  // unticks broken.jpg
    for (const std::u16string& path : c.tick) {
      Select(dialog, path);
      driver_.Press(ui::VK_RETURN);
    }
    driver_.Press(ui::VK_TSOFT1);  // Accept
    EXPECT_EQ(driver_.Finish(run), 1);
    SlideshowDocument saved;
    // Loaded afresh from the file, so the check covers what was written and not what the dialog
    // holds in memory.
    ASSERT_TRUE(saved.Load(SlideshowDocument::DefaultPath()));
    std::vector<std::u16string> images;
    for (int i = 0; i < saved.ImageCount(); ++i) images.push_back(saved.Image(i));
    EXPECT_EQ(images, c.saved);
    EXPECT_EQ(saved.Setup().intervalMinutes, 30);
    if (c.saved.empty()) {
      const std::string xml = ReadSettings();
      // Settings writes an opening and a closing tag even with no pictures, so this short form
      // shows that the dialog wrote the file anew.
      EXPECT_NE(xml.find("<backgrounds />"), std::string::npos) << xml;
    }
  }
}

TEST_F(WallpaperDialogTest, CancelAndBackWriteNothing) {
  for (bool back : {false, true}) {
    SCOPED_TRACE(back ? "Back" : "Cancel");
    const std::string before = Settings(30, true, {kWide});
    WriteSettings(before);
    ProbedDialog dialog;
    const int run = Open(dialog);
    // Ticks a row, so that there is a change to throw away. Without it an unchanged file would
    // prove nothing.
    driver_.Press(ui::VK_RETURN);
    if (back) {
      driver_.Press(ui::VK_TBACK);
    } else {
      Command(dialog, kCommandCancel);
    }
    EXPECT_EQ(driver_.Finish(run), 2);
    EXPECT_EQ(ReadSettings(), before);
  }
}

// The background changes while the browser is still open, without Accept. It is separate from the
// slideshow: the picture is not ticked, and the settings file stays the same to the byte.
TEST_F(WallpaperDialogTest, SetAsBackgroundAppliesTheSelectedPictureAtOnce) {
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  Select(dialog, kSmall);
  Command(dialog, kCommandSetBackground);
  EXPECT_EQ(common::GetHomeBackground(), kSmall);
  EXPECT_FALSE(dialog.list().IsChecked(RowOf(dialog, kSmall)));
  EXPECT_EQ(ReadSettings(), Settings(15, false, {}));
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, AnUnreadableSettingsFileIsReportedAndNothingIsTicked) {
  WriteSettings("<SlideShow><setup>");  // not well formed
  ProbedDialog dialog;
  // Started directly instead of through Open, because the message box comes up while the dialog is
  // starting and has to be answered before the list can be checked.
  const int run = driver_.Start([&] { return dialog.Run(); });
  ui::MessageBoxInfo box;
  ASSERT_TRUE(ui::ActiveMessageBox(box));
  EXPECT_EQ(box.text, u"Something wrong during loading the xml file");
  EXPECT_EQ(box.caption, u"Wrong");
  EXPECT_EQ(box.window.Owner(), dialog.window());
  ASSERT_TRUE(ui::AnswerMessageBox(driver_, ui::IDOK));
  driver_.PumpUntilIdle();
  EXPECT_EQ(dialog.list().RowCount(), 4);
  EXPECT_EQ(driver_.Caption(), u"Обои (0)");
  driver_.Press(ui::VK_RETURN);
  driver_.Press(ui::VK_TSOFT1);  // Accept: the file cannot be saved, and is not made
  // Accept still ends with 1 although nothing was saved. The malformed text stays as it was, so
  // the tick made above is not kept.
  EXPECT_EQ(driver_.Finish(run), 1);
  EXPECT_EQ(ReadSettings(), "<SlideShow><setup>");
}

TEST_F(WallpaperDialogTest, NoPicturesAtAllShowsZeroes) {
  for (const char* file : {"Application Data/Home/wide.bmp", "Storage Card/Pictures/small.bmp",
                           "Storage Card/broken.jpg", "Windows/plain.bmp"}) {
    // system.bmp is left on the phone, so the empty list also shows that a system file alone adds
    // no row.
    std::remove(phone_.Host(file).c_str());
  }
  WriteSettings(Settings(15, false, {}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  EXPECT_EQ(dialog.list().RowCount(), 0);
  EXPECT_TRUE(ShowsText(kSizeText, u"Размер: 0 * 0"));
  EXPECT_TRUE(ShowsText(kPositionText, u"0 из 0 изображений"));
  EXPECT_TRUE(ShowsText(kSelectedCountText, u"0 изображений выбрано"));
  EXPECT_EQ(driver_.Caption(), u"Обои (0)");
  // Nothing is selected, so there is nothing to set: the background stays.
  common::ApplyHomeBackground(kWide);
  Command(dialog, kCommandSetBackground);
  EXPECT_EQ(common::GetHomeBackground(), kWide);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

TEST_F(WallpaperDialogTest, OptionsStoreTheSetupAndStartTheSlideshowOnlyWhenAccepted) {
  WriteSettings(Settings(45, true, {kWide}));
  ProbedDialog dialog;
  const int run = Open(dialog);
  dialog.window().Post(ui::WM_COMMAND, ui::MakeCommand(kCommandOptions));
  driver_.PumpUntilIdle();
  EXPECT_EQ(driver_.Caption(), u"Параметры");
  // The settings already say that the slideshow is on, so the empty list of timed runs shows that
  // neither opening the browser nor cancelling the options registers one.
  driver_.Press(ui::VK_TSOFT2);  // Cancel: nothing stored or registered
  EXPECT_EQ(ReadSettings(), Settings(45, true, {kWide}));
  EXPECT_TRUE(wallpaper_testing::TimedRuns().empty());

  dialog.paints.clear();
  const int decodes = dialog.previewDecodes();
  driver_.PumpUntilIdle();
  Command(dialog, kCommandOptions);
  driver_.Press(ui::VK_TSOFT1);  // Accept "15 minutes", the choice shown for 45
  SlideshowDocument saved;
  // Read while the browser is still open: accepting the options saves at once and does not wait
  // for the browser's own Accept. The one picture of the document must still be there beside the
  // new setup.
  ASSERT_TRUE(saved.Load(SlideshowDocument::DefaultPath()));
  EXPECT_EQ(saved.Setup().intervalMinutes, 15);
  EXPECT_TRUE(saved.Setup().slideshowOn);
  EXPECT_EQ(saved.ImageCount(), 1);
  const auto runs = wallpaper_testing::TimedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].application, kProgram);
  EXPECT_EQ(runs[0].arguments, u"-T");
  const os::SystemTime now = os::LocalTime();
  // Compared as minutes of the day, so that a carry into the next hour needs no special case:
  // 10:50 is 650, and 665 is 11:05.
  EXPECT_EQ(runs[0].start.hour * 60 + runs[0].start.minute, now.hour * 60 + now.minute + 15);
  // Back in the browser the preview is painted afresh.
  EXPECT_GT(dialog.previewDecodes(), decodes);
  driver_.Press(ui::VK_TBACK);
  EXPECT_EQ(driver_.Finish(run), 2);
}

}  // namespace
}  // namespace wallpaper
