/*
 * Checks the document that keeps the slideshow's setup and picture list in Wallpaper.xml: what
 * Load takes from a file, what a failed Load leaves behind, and what Save writes. The temporary
 * phone gives the same file a device path and a host path, so a test can write raw XML on one side
 * and load or save through the document on the other. Where structure matters, the saved file is
 * turned into one line of names and attributes, which ignores layout but not order. Save needs a
 * usable file to be there already, so its tests write one first.
 */
#include "wallpaper/slideshow_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/file.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/xml/node.h"
#include "tests/support/temp_phone.h"

namespace wallpaper {
namespace {

// One file under two names, the device path here and the host path below. They have to be changed
// together, or Write would fill a file that Load does not open.
constexpr char16_t kPath[] = u"\\Program Files\\Stylekit\\Wallpaper.xml";
constexpr char kHostPath[] = "Program Files/Stylekit/Wallpaper.xml";

class SlideshowDocumentTest : public ::testing::Test {
 protected:
  // The body goes in unescaped, so a test can pass comments, stray text or repeated elements. It
  // has to be well formed itself if Load is to get past the parsing.
  void Write(const std::string& slideShowBody) {
    phone_.WriteHostFile(kHostPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SlideShow>" +
                                        slideShowBody + "</SlideShow>\n");
  }
  std::string Saved() const { return phone_.ReadHostFile(kHostPath); }

  // The saved SlideShow element as names and attributes in document order:
  // name(attr=value ...)[children ...].
  std::u16string SavedSlideShow() {
    // Read through the general XML document, so elements that SlideshowDocument passes over show
    // up in the description too.
    common::XmlDocument document;
    EXPECT_TRUE(document.Load(kPath));
    return Describe(document.Root()->SelectNode(u"SlideShow").Raw());
  }
  // Calls itself for the children, depth first, and leaves out brackets that would be empty. An
  // element a with x=1 and one bare child b becomes a(x=1)[b].
  static std::u16string Describe(const xml::Node& node) {
    std::u16string text = node.Name();
    // Text and comments give just their node name, so a difference in their content does not show.
    if (node.Type() != xml::NodeType::kElement) return text;
    std::u16string attributes;
    for (const xml::Attribute& a : node.Attributes()) {
      attributes += (attributes.empty() ? u"" : u" ") + a.Name() + u"=" + a.Value();
    }
    if (!attributes.empty()) text += u"(" + attributes + u")";
    xml::NodeList children = node.Children();
    if (children.empty()) return text;
    text += u"[";
    for (size_t i = 0; i < children.size(); ++i) text += (i ? u" " : u"") + Describe(children[i]);
    return text + u"]";
  }

  testing_support::TempPhone phone_;
};

// Takes the attributes as ready text, so a case can leave one out or pass none at all.
std::string SetupXml(const std::string& interval, const std::string& sizeLimit) {
  return "<setup><interval " + interval + "/><size-limit " + sizeLimit + "/></setup>";
}

TEST_F(SlideshowDocumentTest, LivesBesideTheProgram) {
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\wallpaper.exe");
  EXPECT_EQ(SlideshowDocument::DefaultPath(), kPath);
  // The program path outlives the test object, so it is cleared again for the tests that follow.
  os::SetProgramPathForTesting(u"");
}

TEST_F(SlideshowDocumentTest, NewDocumentHoldsTheDefaults) {
  SlideshowDocument document;
  // The fields are the size limit's switch, the minutes, the slideshow's switch and the size, in
  // that order. The two switches are easily confused: the first belongs to size-limit, the third
  // to interval.
  EXPECT_EQ(document.Setup(), (SlideshowSetup{true, 0, true, {176, 180}}));
  EXPECT_EQ(document.ImageCount(), 0);
  EXPECT_EQ(document.Image(0), u"");
}

TEST_F(SlideshowDocumentTest, ReadsSetupAndImages) {
  Write(SetupXml("length=\"15\" visible=\"2\"", "visible=\"1\" size=\"640,480\"") +
        "<backgrounds><background image=\"\\My Documents\\a.jpg\"/><background/>"
        "<background image=\"\\Temp\\c.gif\"/></backgrounds>");
  SlideshowDocument document;
  ASSERT_TRUE(document.Load(kPath));
  EXPECT_EQ(document.Setup(), (SlideshowSetup{true, 15, true, {640, 480}}));
  // The background without an image still takes a place in the list. Image gives an empty text for
  // it just as for -1 or 3, so the count is what tells an empty entry from an index out of range.
  ASSERT_EQ(document.ImageCount(), 3);
  EXPECT_EQ(document.Image(0), u"\\My Documents\\a.jpg");
  EXPECT_EQ(document.Image(1), u"");
  EXPECT_EQ(document.Image(2), u"\\Temp\\c.gif");
  EXPECT_EQ(document.Image(3), u"");
  EXPECT_EQ(document.Image(-1), u"");
}

// Indexes count background elements and not child nodes: with a comment between the two, c.jpg is
// still entry 1. The name is compared with its letter case, so Background is no entry.
TEST_F(SlideshowDocumentTest, OnlyBackgroundElementsAreEntries) {
  struct Case {
    const char* what;
    std::string backgrounds;
  } cases[] = {
      {"a comment", "<background image=\"a.jpg\"/><!-- b.jpg --><background image=\"c.jpg\"/>"},
      {"text", "\n  <background image=\"a.jpg\"/>stray\n  <background image=\"c.jpg\"/>\n"},
      {"other elements",
       "<picture image=\"x.gif\"/><background image=\"a.jpg\"/>"
       "<Background image=\"y.gif\"/><background image=\"c.jpg\"/><b/>"},
      {"a processing instruction",
       "<background image=\"a.jpg\"/><?note x?>"
       "<background image=\"c.jpg\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(SetupXml("length=\"15\" visible=\"1\"", "visible=\"1\" size=\"1,2\"") + "<backgrounds>" +
          c.backgrounds + "</backgrounds>");
    SlideshowDocument document;
    ASSERT_TRUE(document.Load(kPath));
    ASSERT_EQ(document.ImageCount(), 2);
    EXPECT_EQ(document.Image(0), u"a.jpg");
    EXPECT_EQ(document.Image(1), u"c.jpg");
  }
}

// A number is read after leading blanks and up to the first character that does not fit, and is 0
// when there is none: " -3min" gives -3 and "x" gives 0. A switch is on for a value other than 0,
// so 7 and -1 are on, and a missing one is off. The size is split at the comma with 0 for an
// absent part: "200" gives 200 and 0. The last case shows that a Property child can stand in for
// an attribute.
TEST_F(SlideshowDocumentTest, SetupValuesAreParsedAsTheCLibraryDoes) {
  struct Case {
    std::string setup;
    SlideshowSetup expected;
  } cases[] = {
      {SetupXml("length=\"5\" visible=\"0\"", "visible=\"0\" size=\"200\""),
       {false, 5, false, {200, 0}}},
      {SetupXml("length=\" -3min\"", "visible=\"7\" size=\" 12 , 34\""),
       {true, -3, false, {12, 34}}},
      {SetupXml("length=\"x\" visible=\"-1\"", "size=\",9\""), {false, 0, true, {0, 9}}},
      {SetupXml("", "size=\"\""), {false, 0, false, {0, 0}}},
      {"<setup><interval length=\"9\" visible=\"1\"/></setup>", {false, 9, true, {0, 0}}},
      {"<setup><interval><Property Name=\"length\" Value=\"30\"/></interval>"
       "<size-limit><Property Name=\"size\" Value=\"1,2\"/></size-limit></setup>",
       {false, 30, false, {1, 2}}},
  };
  for (const Case& c : cases) {
    Write(c.setup + "<backgrounds/>");
    SlideshowDocument document;
    ASSERT_TRUE(document.Load(kPath)) << c.setup;
    EXPECT_EQ(document.Setup(), c.expected) << c.setup;
  }
}

// A false from Load does not mean that nothing changed. Once SlideShow is found the old list is
// dropped, then the setup is read and after it the pictures, and what was read before a missing
// part stays. A caller who needs the old values has to keep a copy.
TEST_F(SlideshowDocumentTest, PartialFilesKeepWhatWasRead) {
  SlideshowDocument document;
  document.SetImages({u"\\a.jpg"});

  // No SlideShow at all: the document is left as it was.
  phone_.WriteHostFile(kHostPath, "<Other/>");
  EXPECT_FALSE(document.Load(kPath));
  EXPECT_EQ(document.ImageCount(), 1);
  // Never closed, so it fails in the parser, before there is an element to look for.
  phone_.WriteHostFile(kHostPath, "<SlideShow>");
  EXPECT_FALSE(document.Load(kPath));
  EXPECT_EQ(document.ImageCount(), 1);

  // No setup: the list is emptied, the setup kept.
  document.SetSetup(false, 4, false, 1, 2);
  // The file does list a picture, yet the count ends at 0: without a setup, reading stops before
  // the backgrounds are reached.
  Write("<backgrounds><background image=\"x\"/></backgrounds>");
  EXPECT_FALSE(document.Load(kPath));
  EXPECT_EQ(document.ImageCount(), 0);
  EXPECT_EQ(document.Setup(), (SlideshowSetup{false, 4, false, {1, 2}}));

  // No backgrounds: the setup of the file is taken over.
  document.SetImages({u"\\a.jpg"});
  Write(SetupXml("length=\"20\" visible=\"1\"", "visible=\"1\" size=\"3,4\""));
  EXPECT_FALSE(document.Load(kPath));
  EXPECT_EQ(document.ImageCount(), 0);
  EXPECT_EQ(document.Setup(), (SlideshowSetup{true, 20, true, {3, 4}}));

  EXPECT_FALSE(document.Load(u"\\Program Files\\Stylekit\\missing.xml"));
}

// Save replaces the parts it owns and writes them as system, setup and backgrounds, whatever order
// they had. An element it does not know, such as note, is kept with its attributes.
TEST_F(SlideshowDocumentTest, SaveWritesTheFixedShape) {
  Write(
      "<note keep=\"yes\"/><setup><interval length=\"1\" visible=\"1\"/></setup>"
      "<system author=\"someone\"/><backgrounds><background image=\"old\"/></backgrounds>");
  SlideshowDocument document;
  // The first argument ends up as the size limit's visible and the third as the interval's.
  document.SetSetup(false, 45, true, 176, 180);
  // The characters &, < and > have a meaning in XML. They must be escaped on the way out and come
  // back unchanged, which the description and the second document both check.
  const std::u16string images[] = {u"\\My Documents\\a & b.jpg", u"\\Temp\\<c>.gif"};
  document.SetImages(2, images);
  ASSERT_TRUE(document.Save(kPath));
  EXPECT_EQ(SavedSlideShow(),
            u"SlideShow[note(keep=yes) "
            u"system(author=NORVANE Inc version=1.0 contacturl=" +
                std::u16string(kSlideshowContactUrl) +
                u") setup[interval(length=45 visible=1) size-limit(visible=0 size=176,180)] "
                u"backgrounds[background(image=\\My Documents\\a & b.jpg) "
                u"background(image=\\Temp\\<c>.gif)]]");

  // A second document is used so that values still held by the first cannot pass for saved ones.
  SlideshowDocument reread;
  ASSERT_TRUE(reread.Load(kPath));
  EXPECT_EQ(reread.Setup(), document.Setup());
  ASSERT_EQ(reread.ImageCount(), 2);
  EXPECT_EQ(reread.Image(0), images[0]);
  EXPECT_EQ(reread.Image(1), images[1]);
}

// Save writes the parsed values and not the file's own text: visible 2 comes back as 1, and the
// missing size-limit is written out as off with size 0,0.
TEST_F(SlideshowDocumentTest, ValuesAreWrittenBackNormalised) {
  Write("<setup><interval length=\"10\" visible=\"2\"/></setup><backgrounds/>");
  SlideshowDocument document;
  ASSERT_TRUE(document.Load(kPath));
  // A count of 0 goes with a null pointer; the result is a backgrounds element without children,
  // not a missing one.
  document.SetImages(0, nullptr);
  ASSERT_TRUE(document.Save(kPath));
  EXPECT_EQ(SavedSlideShow(),
            u"SlideShow[system(author=NORVANE Inc version=1.0 contacturl=" +
                std::u16string(kSlideshowContactUrl) +
                u") setup[interval(length=10 visible=1) size-limit(visible=0 size=0,0)] "
                u"backgrounds]");
}

TEST_F(SlideshowDocumentTest, SavingTwiceEqualsSavingOnce) {
  // With two setups in the file the saved one has to come first, because Load takes the first it
  // finds. A Save that merely added its own at the end would read back as 99 minutes.
  Write(
      "<setup><interval length=\"1\" visible=\"0\"/></setup>"
      "<setup><interval length=\"99\" visible=\"1\"/></setup><backgrounds/><extra/>");
  SlideshowDocument document;
  document.SetSetup(true, 30, true, 10, 20);
  document.SetImages({u"\\a.jpg", u"\\b.jpg"});
  ASSERT_TRUE(document.Save(kPath));
  // Compared byte by byte, so that added blanks or a changed order on the second Save would show
  // as well.
  const std::string once = Saved();
  ASSERT_TRUE(document.Save(kPath));
  EXPECT_EQ(Saved(), once);

  // The file's second setup is kept, behind the saved one, and never read.
  EXPECT_EQ(SavedSlideShow(),
            u"SlideShow[extra system(author=NORVANE Inc version=1.0 contacturl=" +
                std::u16string(kSlideshowContactUrl) +
                u") setup[interval(length=30 visible=1) size-limit(visible=1 size=10,20)] "
                u"backgrounds[background(image=\\a.jpg) background(image=\\b.jpg)] "
                u"setup[interval(length=99 visible=1)]]");
  SlideshowDocument reread;
  ASSERT_TRUE(reread.Load(kPath));
  EXPECT_EQ(reread.Setup(), document.Setup());
  EXPECT_EQ(reread.ImageCount(), 2);
}

TEST_F(SlideshowDocumentTest, SaveNeverCreatesOrBreaksAFile) {
  SlideshowDocument document;
  EXPECT_FALSE(document.Save(u""));
  EXPECT_FALSE(document.Save(u"\\Program Files\\Stylekit\\Wallpaper.xml"));
  // The attributes are invalid when there is no file at the path, which proves that the failed
  // Save did not leave one behind.
  EXPECT_EQ(os::GetFileAttributes(kPath), os::kInvalidAttributes);

  // An unclosed element, a different root and an empty file. Each has to keep its content exactly,
  // so Save must find out that a file is unusable before it writes to it.
  const std::string unusable[] = {"<SlideShow>", "<Other/>", ""};
  for (const std::string& content : unusable) {
    phone_.WriteHostFile(kHostPath, content);
    EXPECT_FALSE(document.Save(kPath));
    EXPECT_EQ(Saved(), content);
  }
}

}  // namespace
}  // namespace wallpaper
