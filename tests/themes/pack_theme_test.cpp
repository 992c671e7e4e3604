/*
 * Packs home layouts into cabinets on a temporary phone and reads them back with independent
 * tools. PackTheme may stop at a message box, so the fixture starts it through the test driver,
 * answers the questions from the test's own thread of control, and takes the result once the
 * driver has finished. The tests cover which plugin ids raise the question, which files go in and
 * under which names, and the cases where an empty path comes back. The temp folder must exist
 * before packing, and SetUp makes it.
 */
#include "themes/pack_theme.h"

#include <gtest/gtest.h>
#include <mspack.h>

#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

constexpr char kStandard[] = "{E09043DF-510E-4841-B652-388316977A7A}";
// Upper and lower case are mixed, so it is recognised only if ids are compared without regard to
// case.
constexpr char kStandardMixedCase[] = "{837fc251-FE69-43AD-84e0-ebcedeba0884}";
constexpr char kForeign[] = "{00000000-1111-2222-3333-444444444444}";

// The title carries language 0x0419, the one Pack loads with. The body goes in as raw XML after
// the plugins, so callers must escape what needs it.
std::string Layout(const std::vector<std::string>& plugins, const std::string& body = "") {
  std::string xml = "<home><title lang=\"0x0419\">Sun &amp; Sea</title>";
  for (const std::string& clsid : plugins) xml += "<plugin clsid=\"" + clsid + "\"/>";
  return xml + body + "</home>";
}

// The names of a cabinet's files, as libmspack lists them.
std::vector<std::string> CabinetNames(const std::string& hostPath) {
  // A cabinet that cannot be opened gives an empty list. Names are copied into strings because
  // closing the cabinet frees the entries.
  std::vector<std::string> names;
  mscab_decompressor* cabd = mspack_create_cab_decompressor(nullptr);
  if (mscabd_cabinet* cab = cabd->open(cabd, hostPath.c_str())) {
    for (mscabd_file* f = cab->files; f; f = f->next) names.push_back(f->filename);
    cabd->close(cabd, cab);
  }
  mspack_destroy_cab_decompressor(cabd);
  return names;
}

class PackThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.MakeHostFolder("temp");
    ui::Resources::Program().AddString(themes::kNonStandardPluginQuestion,
                                       u"Всё равно Продолжить?");
  }

  // Packs the layout on a UI thread; `answers` are given, in order, to the
  // questions it asks. Returns the package path and counts the questions.
  std::u16string Pack(const std::u16string& layoutPath, const std::vector<int>& answers = {}) {
    themes::HomeLayout theme;
    // The result is not checked, so that layouts which fail to load still reach PackTheme.
    theme.Load(layoutPath, 0x0419);
    std::u16string result;
    // The function holds theme and result by reference. Both must outlive it, so Finish has to
    // come before the return.
    driver_.Start([&] {
      result = themes::PackTheme(ui::Window(), theme);
      return 0;
    });
    for (int answer : answers) {
      ui::MessageBoxInfo box;
      // Running out of boxes early is not reported here; it shows as a lower questions_ count in
      // the test.
      if (!ui::ActiveMessageBox(box)) break;
      ++questions_;
      EXPECT_EQ(box.caption, u"Warning");
      EXPECT_EQ(box.style, 68u);
      EXPECT_EQ(box.text, u"Всё равно Продолжить?");
      EXPECT_TRUE(ui::AnswerMessageBox(driver_, answer));
    }
    ui::MessageBoxInfo extra;
    EXPECT_FALSE(ui::ActiveMessageBox(extra)) << "asked more than once";
    driver_.Finish();
    return result;
  }

  TempPhone phone_;
  ui::TestDriver driver_;
  // Adds up over calls of Pack, so a test that packs twice sets it back to 0 in between.
  int questions_ = 0;
};

TEST_F(PackThemeTest, StandardPluginsInAnyCasePackWithoutAQuestion) {
  EXPECT_TRUE(themes::IsStandardPlugin(u"{4E822425-A00F-497C-80FF-1C554665A369}"));
  // The last group is one digit short, so a matching beginning is not enough.
  EXPECT_FALSE(themes::IsStandardPlugin(u"{4E822425-A00F-497C-80FF-1C554665A36}"));
  phone_.WriteHostFile("Windows/x.home.xml", Layout({kStandard, kStandardMixedCase}));
  EXPECT_EQ(Pack(u"\\Windows\\x.home.xml"), u"\\temp\\x.hme");
  EXPECT_EQ(questions_, 0);
}

TEST_F(PackThemeTest, AsksOnceForSeveralForeignPluginsAndNoWritesNothing) {
  // Two foreign ids with a standard one between them must still lead to a single question.
  phone_.WriteHostFile("Windows/x.home.xml", Layout({kForeign, kStandard, kForeign}));
  EXPECT_EQ(Pack(u"\\Windows\\x.home.xml", {ui::IDNO}), u"");
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\x.hme"), os::kInvalidAttributes);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\_setup.xml"), os::kInvalidAttributes);

  questions_ = 0;
  EXPECT_EQ(Pack(u"\\Windows\\x.home.xml", {ui::IDYES}), u"\\temp\\x.hme");
  EXPECT_EQ(questions_, 1);
}

TEST_F(PackThemeTest, PacksTheImagesTheLayoutAndTheSetupDocumentInThatOrder) {
  phone_.WriteHostFile("Windows/sky.jpg", "sky-bytes");
  phone_.WriteHostFile("My Documents/btn.gif", "button-bytes");
  phone_.WriteHostFile("Windows/x.home.xml",
                       Layout({kStandard},
                              "<background bgimage=\"sky.jpg\"/>"
                              "<mru button-image=\"\\My Documents\\btn.gif\"/>"
                              "<other bgimage=\"gone.jpg\"/>"));
  ASSERT_EQ(Pack(u"\\Windows\\x.home.xml"), u"\\temp\\x.hme");
  // gone.jpg does not exist but has used up number 001, so the names go from 000 to 002. It is
  // missing from the cabinet yet still counted in the setup document's NumFiles.
  EXPECT_EQ(CabinetNames(phone_.Host("temp/x.hme")),
            (std::vector<std::string>{"sky~1.000", "btn~1.002", "x~1.003", "_setup.xml"}));
  // The setup document went into the package and then away.
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\_setup.xml"), os::kInvalidAttributes);
  EXPECT_EQ(std::system(("cabextract -q -d " + phone_.Host("out") + " " +
                         phone_.Host("temp/x.hme") + " >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(phone_.ReadHostFile("out/sky~1.000"), "sky-bytes");
  // The layout travels byte for byte, as it stood on the phone.
  EXPECT_EQ(phone_.ReadHostFile("out/x~1.003"), phone_.ReadHostFile("Windows/x.home.xml"));
  std::string setup = phone_.ReadHostFile("out/_setup.xml");
  EXPECT_NE(setup.find("value=\"Sun &amp; Sea\""), std::string::npos);
  EXPECT_NE(setup.find("<parm name=\"NumFiles\" value=\"4\" />"),
            std::string::npos);  // gone.jpg too
  EXPECT_NE(setup.find("%CE19%\\Home\\x.home.xml"), std::string::npos);
}

TEST_F(PackThemeTest, NothingToSendForBrokenLayoutsOrAMissingTempFolder) {
  phone_.WriteHostFile("Windows/broken.home.xml", "<home><plugin");
  phone_.WriteHostFile("Windows/nohome.home.xml", "<theme/>");
  phone_.WriteHostFile("Windows/ok.home.xml", Layout({kStandard}));
  EXPECT_EQ(Pack(u"\\Windows\\broken.home.xml"), u"");
  EXPECT_EQ(Pack(u"\\Windows\\nohome.home.xml"), u"");
  // The third layout is sound, so the missing folder is the only thing that can stop it.
  testing_support::RemoveTree(phone_.Host("temp"));
  EXPECT_EQ(Pack(u"\\Windows\\ok.home.xml"), u"");
}

TEST_F(PackThemeTest, ImagePathsThatNameNoFileAreLeftOut) {
  phone_.WriteHostFile("Windows/sky.jpg", "sky");
  const std::string tooLong(300, 'a');
  phone_.WriteHostFile("Windows/x.home.xml",
                       Layout({kStandard},
                              "<a bgimage=\"\"/>"           // the folder
                              "<b bgimage=\"\\Windows\"/>"  // a folder
                              "<c bgimage=\"" +
                                  tooLong +
                                  ".jpg\"/>"                           // too long
                                  "<d bgimage=\"\xE4\xB8\xAD.jpg\"/>"  // not in 1251
                                  "<e bgimage=\"sky.jpg\"/>"));
  ASSERT_EQ(Pack(u"\\Windows\\x.home.xml"), u"\\temp\\x.hme");
  // The four images left out took numbers 000 to 003, which puts sky.jpg at 004 and the layout at
  // 005.
  EXPECT_EQ(CabinetNames(phone_.Host("temp/x.hme")),
            (std::vector<std::string>{"sky~1.004", "x~1.005", "_setup.xml"}));
  // Nothing was written outside \temp\ .
  EXPECT_EQ(phone_.ReadHostFile("Windows/sky.jpg"), "sky");
}

TEST(PackagePathTest, StripsTheFolderAndUpToTwoExtensions) {
  EXPECT_EQ(themes::PackagePathFor(u"\\windows\\morning.home.xml"), u"\\temp\\morning.hme");
  // Two extensions go, .e and then .d, while .c stays in the name.
  EXPECT_EQ(themes::PackagePathFor(u"\\a\\b.c.d.e"), u"\\temp\\b.c.hme");
  EXPECT_EQ(themes::PackagePathFor(u"plain"), u"\\temp\\plain.hme");
}

}  // namespace
