#include "platform/ui/shell_file_info.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

// The colours an icon uses besides its transparent ones.
std::set<gfx::Color> Ink(const gfx::Bitmap& icon) {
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
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  struct Case {
    std::u16string path;
    std::u16string name;
  };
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
  EXPECT_NE(Ink(folder.smallIcon), Ink(program.smallIcon));
  EXPECT_NE(Ink(program.smallIcon), Ink(document.smallIcon));
  EXPECT_NE(Ink(folder.smallIcon), Ink(document.smallIcon));
}

TEST(ShellFileInfoTest, NothingThereGivesNothing) {
  testing_support::TempPhone phone;
  ui::ShellFileInfo info;
  info.displayName = u"stale";
  EXPECT_FALSE(ui::GetShellFileInfo(u"\\nothing.lnk", info));
  EXPECT_TRUE(info.displayName.empty());
  EXPECT_TRUE(info.smallIcon.IsEmpty());
  EXPECT_FALSE(ui::GetShellFileInfo(u"no\\phone\\path", info));
}

}  // namespace
