/*
 * Checks the display name and small icon given for phone paths, first by single queries and then
 * through a batch that must give the same answers. Each test writes its files into a fresh
 * temporary phone, and the tests that need .hme to count as a known extension register an open
 * handler for it first. GetShellFileInfo serves as the reference: the batch and the name-only
 * lookup are compared with what it says about the same path.
 */
#include "platform/ui/shell_file_info.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/os/find_file.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

// The colours an icon uses besides its transparent ones.
std::set<gfx::Color> Ink(const gfx::Bitmap& icon) {
  // Only the set of colours is kept, not their places or number, so two icons count as different
  // when they use different colours.
  std::set<gfx::Color> ink;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      if (icon.GetPixel(x, y) != ui::kShellIconTransparent) ink.insert(icon.GetPixel(x, y));
    }
  }
  return ink;
}

TEST(ShellFileInfoTest, KnownExtensionsAreHiddenAndEachKindHasItsIcon) {
  testing_support::TempPhone phone;
  phone.MakeHostFolder("Start/Games.lnk");  // a folder keeps its whole name
  for (const char* file : {"Mail.lnk", "Tool.EXE", "theme.hme", "notes.txt", "README", "a.b.lnk"}) {
    phone.WriteHostFile(std::string("Start/") + file, "x");
  }
  // Registering a handler makes .hme a known extension, which is why theme.hme is shown as theme
  // below while notes.txt keeps its ending.
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  struct Case {
    std::u16string path;
    std::u16string name;
  };
  // Only the last known extension goes, so a.b.lnk becomes a.b. The folder Games.lnk keeps its
  // name with or without a trailing backslash, although a file of that name would lose the ending.
  const Case cases[] = {
      {u"\\Start\\Mail.lnk", u"Mail"},       {u"\\Start\\Tool.EXE", u"Tool"},
      {u"\\Start\\theme.hme", u"theme"},     {u"\\Start\\notes.txt", u"notes.txt"},
      {u"\\Start\\README", u"README"},       {u"\\Start\\a.b.lnk", u"a.b"},
      {u"\\Start\\Games.lnk", u"Games.lnk"}, {u"\\Start\\Games.lnk\\", u"Games.lnk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.path));
    ui::ShellFileInfo info;
    ASSERT_TRUE(ui::GetShellFileInfo(c.path, info));
    EXPECT_EQ(info.displayName, c.name);
    EXPECT_EQ(info.smallIcon.width(), ui::kShellSmallIconSize);
    EXPECT_EQ(info.smallIcon.height(), ui::kShellSmallIconSize);
    EXPECT_EQ(info.smallIcon.GetPixel(0, 0), ui::kShellIconTransparent);
  }
  ui::ShellFileInfo folder, program, document;
  ASSERT_TRUE(ui::GetShellFileInfo(u"\\Start\\Games.lnk", folder));
  ASSERT_TRUE(ui::GetShellFileInfo(u"\\Start\\Mail.lnk", program));
  ASSERT_TRUE(ui::GetShellFileInfo(u"\\Start\\notes.txt", document));
  // Three comparisons cover all pairs of folder, program and document.
  EXPECT_NE(Ink(folder.smallIcon), Ink(program.smallIcon));
  EXPECT_NE(Ink(program.smallIcon), Ink(document.smallIcon));
  EXPECT_NE(Ink(folder.smallIcon), Ink(document.smallIcon));
}

TEST(ShellFileInfoTest, ABatchAnswersAsTheShellDoesForEachPath) {
  testing_support::TempPhone phone;
  phone.MakeHostFolder("Start/Games.lnk");
  for (const char* file : {"Mail.lnk", "Tool.EXE", "theme.hme", "notes.txt", "README", "a.b.lnk"})
    phone.WriteHostFile(std::string("Start/") + file, "x");
  phone.WriteHostFile("top.wav", "x");
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  // Mixes existing files, other spellings of their case, folders, the root, missing entries and a
  // path that is not a phone path. The batch must agree on failures as well as on finds.
  const std::u16string paths[] = {
      u"\\Start\\Mail.lnk", u"\\Start\\Tool.EXE", u"\\start\\THEME.hme", u"\\Start\\notes.txt",
      u"\\Start\\README",   u"\\Start\\a.b.lnk",  u"\\Start\\Games.lnk", u"\\Start\\Games.lnk\\",
      u"\\Start\\missing",  u"\\Missing\\a.txt",  u"\\top.wav",          u"\\",
      u"\\Start",           u"no\\phone\\path",   u"\\Start\\theme.hme",
  };
  // A batch that was told of some of the files beforehand answers the same.
  ui::ShellFileInfoBatch batch, told;
  // Know is given only files that exist here. The second one is spelled in another case than the
  // path asked for later.
  told.Know(u"\\Start\\Mail.lnk");
  told.Know(u"\\START\\notes.txt");
  // The second round asks the same batches again, so answers they may have kept from the first are
  // also compared with a fresh query.
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string& path : paths) {
      SCOPED_TRACE(os::ToUtf8(path));
      ui::ShellFileInfo alone, batched;
      const bool found = ui::GetShellFileInfo(path, alone);
      ui::ShellFileInfo toldInfo;
      EXPECT_EQ(told.Get(path, toldInfo), found);
      EXPECT_EQ(toldInfo.displayName, alone.displayName);
      EXPECT_EQ(batch.Get(path, batched), found);
      EXPECT_EQ(batched.displayName, alone.displayName);
      EXPECT_EQ(Ink(batched.smallIcon), Ink(alone.smallIcon));
      // A missing icon and a fully transparent one both have no ink, so emptiness is compared
      // separately.
      EXPECT_EQ(batched.smallIcon.IsEmpty(), alone.smallIcon.IsEmpty());
    }
  }
}

// For files a listing found, the name alone is what the shell would show.
TEST(ShellFileInfoTest, AListedFilesNameIsTheShellsDisplayName) {
  testing_support::TempPhone phone;
  // The edge cases are a name that is nothing but an extension, one that ends in a dot, and two
  // whose endings differ only in case.
  for (const char* file : {"Mail.lnk", "Tool.EXE", "theme.hme", "Theme2.HME", "notes.txt", "README",
                           "a.b.lnk", ".hme", "x.", "tune.wav"})
    phone.WriteHostFile(std::string("Start/") + file, "x");
  phone.WriteHostFile("top.hme", "x");
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  ui::ShellFileInfoBatch batch;
  for (int round = 0; round < 2; ++round) {
    os::FindFile listing(u"\\Start\\*");
    os::FindData data;
    int files = 0;
    while (listing.Next(data)) {
      const std::u16string path = u"\\Start\\" + data.name;
      SCOPED_TRACE(os::ToUtf8(path));
      ui::ShellFileInfo alone;
      ASSERT_TRUE(ui::GetShellFileInfo(path, alone));
      EXPECT_EQ(batch.ListedFileName(path), alone.displayName);
      ++files;
    }
    // Guards against a listing that finds nothing, which would make the loop pass without a check.
    // The ten are the files in Start; top.hme lies in the root.
    EXPECT_EQ(files, 10);
    EXPECT_EQ(batch.ListedFileName(u"\\top.hme"), u"top");
  }
}

TEST(ShellFileInfoTest, NothingThereGivesNothing) {
  testing_support::TempPhone phone;
  ui::ShellFileInfo info;
  // Filled beforehand to show that a failed query clears the result rather than leaving old values
  // in it.
  info.displayName = u"stale";
  EXPECT_FALSE(ui::GetShellFileInfo(u"\\nothing.lnk", info));
  EXPECT_TRUE(info.displayName.empty());
  EXPECT_TRUE(info.smallIcon.IsEmpty());
  EXPECT_FALSE(ui::GetShellFileInfo(u"no\\phone\\path", info));
}

}  // namespace
