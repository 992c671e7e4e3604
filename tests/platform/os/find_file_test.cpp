/*
 * Tests wildcard matching and folder listing. MatchesWildcard is checked alone against a table;
 * the other cases put entries into a temporary phone through the host and walk them with FindFile,
 * calling Next until it gives false. Results come sorted without regard to letter case, which the
 * tests rely on when they compare whole lists. What the phone cannot name or reach is left out
 * silently, and a bad pattern gives a find that is not open.
 */
#include "platform/os/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

// A pattern that cannot be opened and one that matches nothing both give an empty list here; tests
// that care about the difference use IsOpen.
std::vector<std::u16string> Names(std::u16string_view pattern) {
  std::vector<std::u16string> names;
  os::FindFile find(pattern);
  os::FindData data;
  while (find.Next(data)) names.push_back(data.name);
  return names;
}

TEST(FindFileTest, WildcardsFollowThePhoneRules) {
  // A final ".*" also matches a name without a dot, so *.* takes README and файл.* takes ФАЙЛ, but
  // x.* does not take xy. In *.jpg the dot must be there, so the name jpg fails. For *a the star
  // has to reach past the earlier letters a in banana to the last one.
  struct Case {
    std::u16string pattern;
    std::u16string name;
    bool matches;
  } cases[] = {
      {u"*.*", u"README", true},
      {u"*.*", u"a.b.c", true},
      {u"*", u"anything.at.all", true},
      {u"*.jpg", u"Photo.JPG", true},
      {u"*.jpg", u"photo.jpeg", false},
      {u"*.jpg", u"jpg", false},
      {u"*.home.xml", u"Morning.Home.XML", true},
      {u"*.home.xml", u"morning.xml", false},
      {u"?.wav", u"a.wav", true},
      {u"?.wav", u"ab.wav", false},
      {u"a*b*c", u"axxbyyc", true},
      {u"a*b*c", u"axxbyy", false},
      {u"*a", u"banana", true},
      {u"файл.*", u"ФАЙЛ", true},
      {u"файл.*", u"ФАЙЛ.txt", true},
      {u"x.*", u"xy", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::MatchesWildcard(c.pattern, c.name), c.matches)
        << os::ToUtf8(c.pattern) << " " << os::ToUtf8(c.name);
  }
}

TEST(FindFileTest, ListingIsSortedWithoutLetterCaseAndKeepsTheHostSpelling) {
  TempPhone phone;
  for (const char* name : {"b.jpg", "C.JPG", "a.Jpg", "d.png", "Ёлка.jpg", "ель.jpg"}) {
    phone.WriteHostFile(std::string("Pics/") + name, "x");
  }
  phone.MakeHostFolder("Pics/E.jpg");
  // Ёлка comes after ель because small ё (U+0451) sorts behind е (U+0435). Comparing the capital Ё
  // (U+0401) as written would put it first.
  EXPECT_EQ(Names(u"\\PICS\\*.jpg"),
            (std::vector<std::u16string>{u"a.Jpg", u"b.jpg", u"C.JPG", u"E.jpg", u"ель.jpg",
                                         u"Ёлка.jpg"}));
  // Six files and the folder E.jpg make seven.
  EXPECT_EQ(Names(u"\\Pics\\*.*").size(), 7u);
}

TEST(FindFileTest, NeverListsDotsStateOrNamesThePhoneCannotHold) {
  TempPhone phone;
  phone.WriteHostFile("ok.txt", "x");
  phone.WriteHostFile("bad:name.txt", "x");
  // A lone byte E9 is not valid UTF-8, so this name has no UTF-16 form to list. The colon above
  // and the line break below are characters a phone name may not hold.
  phone.WriteHostFile("latin1-\xE9.txt", "x");
  phone.WriteHostFile("new\nline.txt", "x");
  // A pipe is neither file nor folder, so it is skipped although its name is fine.
  ASSERT_EQ(mkfifo(phone.Host("pipe.txt").c_str(), 0600), 0);
  EXPECT_EQ(Names(u"\\*"), (std::vector<std::u16string>{u"ok.txt"}));
  EXPECT_EQ(Names(u"\\*.*"), (std::vector<std::u16string>{u"ok.txt"}));
}

TEST(FindFileTest, LinksAreListedOnlyWhenTheyStayInside) {
  TempPhone phone;
  phone.WriteHostFile("Windows/a.wav", "x");
  // The first two links leave the root and the third leads nowhere, so none of them is listed. The
  // last two stay inside and are marked with kAttrReparsePoint, together with the kind of their
  // target.
  ASSERT_EQ(symlink("/etc", phone.Host("etc").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", phone.Host("passwd").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", phone.Host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("Windows", phone.Host("Win").c_str()), 0);
  ASSERT_EQ(symlink("Windows/a.wav", phone.Host("link.wav").c_str()), 0);
  os::FindFile find(u"\\*.*");
  std::vector<std::pair<std::u16string, uint32_t>> seen;
  os::FindData data;
  while (find.Next(data)) seen.emplace_back(data.name, data.attributes);
  EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, uint32_t>>{
                      {u"link.wav", os::kAttrReparsePoint},
                      {u"Win", os::kAttrDirectory | os::kAttrReparsePoint},
                      {u"Windows", os::kAttrDirectory},
                  }));
}

TEST(FindFileTest, EntriesCarryStoredAttributesSizeAndTime) {
  TempPhone phone;
  phone.WriteHostFile("Windows/hidden.wav", "12345");
  phone.WriteHostFile("Windows/plain.wav", "1");
  phone.MakeHostFolder("Windows/Sub");
  // The attributes are set under another spelling than the disk's, so the listing must match them
  // to entries without regard to letter case.
  ASSERT_TRUE(os::SetFileAttributes(u"\\windows\\HIDDEN.wav", os::kAttrHidden));
  ASSERT_TRUE(os::SetFileAttributes(u"\\windows\\sub", os::kAttrSystem));
  os::FileInfo info;
  ASSERT_TRUE(os::GetFileInfo(u"\\Windows\\hidden.wav", info));

  os::FindFile find(u"\\Windows\\*");
  os::FindData data;
  ASSERT_TRUE(find.Next(data));
  EXPECT_EQ(data.name, u"hidden.wav");
  EXPECT_EQ(data.attributes, os::kAttrHidden);
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.lastWrite.ticks, info.lastWrite.ticks);
  ASSERT_TRUE(find.Next(data));
  EXPECT_EQ(data.attributes, os::kAttrNormal);
  ASSERT_TRUE(find.Next(data));
  EXPECT_EQ(data.attributes, os::kAttrDirectory | os::kAttrSystem);
  EXPECT_FALSE(find.Next(data));
  // Running out of entries also closes the find.
  EXPECT_FALSE(find.IsOpen());

  // The cheap walk gives names and kinds only.
  os::FindFile kinds(u"\\Windows\\*", os::FindDetail::kKindOnly);
  ASSERT_TRUE(kinds.Next(data));
  // The file is hidden and has five bytes, but this walk does not look them up: it reports a plain
  // file of size 0.
  EXPECT_EQ(data.attributes, os::kAttrNormal);
  EXPECT_EQ(data.size, 0u);
}

TEST(FindFileTest, BadPatternsListNothing) {
  TempPhone phone;
  phone.WriteHostFile("Windows/a.wav", "x");
  const std::u16string patterns[] = {
      u"",
      u"*.wav",
      u"\\Windows\\",
      u"\\Windows\\a:b",
      u"\\..\\*.*",
      u"\\.phone\\*.*",
      u"\\Windows/*.wav",
      u"\\Missing\\*.*",
      u"\\Windows\\a.wav\\*",
      u"\\" + std::u16string(300, u'x') + u"\\*.*",
  };
  // These fail as soon as the find is made: no folder or file part, a forbidden character, a way
  // out of the root, the state folder, a missing folder, or a file used as one.
  for (const std::u16string& pattern : patterns) {
    os::FindFile find(pattern);
    EXPECT_FALSE(find.IsOpen()) << os::ToUtf8(pattern);
  }
  EXPECT_EQ(Names(u"\\*.wav"), std::vector<std::u16string>{});
  // A pattern without wildcards finds the one file and returns it as the disk spells it.
  EXPECT_EQ(Names(u"\\Windows\\A.WAV"), std::vector<std::u16string>{u"a.wav"});
}

}  // namespace
