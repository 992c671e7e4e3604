/*
 * Tests common::FileFinder on small folder trees built on a temporary phone. Search takes one path
 * with a pattern, SearchEach one folder with several patterns, and both return how many files that
 * call added. Results pile up over the calls until Clear, the latest find first, so the expected
 * lists read backwards from the order of discovery. A depth of 0 stays in the folder, and -1 goes
 * down without limit.
 */
#include "common/file_finder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

std::vector<std::u16string> Paths(const common::FileFinder& finder) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < finder.ResultCount(); ++i) paths.push_back(finder.Result(i).path);
  return paths;
}

class FileFinderTest : public ::testing::Test {
 protected:
  // The contents do not matter, since the searches go by name.
  void Files(std::initializer_list<const char*> relatives) {
    for (const char* relative : relatives) phone_.WriteHostFile(relative, "x");
  }
  TempPhone phone_;
  common::FileFinder finder_;
};

TEST_F(FileFinderTest, LatestSearchComesFirstEachInReverseListingOrder) {
  Files({"Snd/b.wav", "Snd/A.WAV", "Snd/d.mid", "Snd/c.mid", "Snd/e.txt"});
  EXPECT_EQ(finder_.Search(u"\\Snd\\*.wav", 0), 2);
  EXPECT_EQ(finder_.Search(u"\\snd\\*.mid", 0), 2);
  EXPECT_EQ(finder_.ResultCount(), 4);
  // Each search's hits stand in reverse: A.WAV is found before b.wav and so comes after it. The
  // folder is spelt as in the pattern, hence snd for one search and Snd for the other.
  EXPECT_EQ(Paths(finder_), (std::vector<std::u16string>{u"\\snd\\d.mid", u"\\snd\\c.mid",
                                                         u"\\Snd\\b.wav", u"\\Snd\\A.WAV"}));
  EXPECT_EQ(finder_.Result(3).name, u"A.WAV");
}

TEST_F(FileFinderTest, DepthLimitsHowFarDownTheSearchGoes) {
  Files({"T/f.wav", "T/S1/g.wav", "T/S1/S2/h.wav", "T/S1/S2/S3/i.wav", "T/S1/S2/S3/j.mid"});
  // One .wav lies on each of four levels, so every step of depth adds one until 3 reaches the
  // last. A depth of -2 behaves like 0. The file j.mid does not match and is not counted.
  struct Case {
    int depth;
    int found;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {-1, 4}, {-2, 1}};
  for (const Case& c : cases) {
    common::FileFinder finder;
    EXPECT_EQ(finder.Search(u"\\T\\*.wav", c.depth), c.found) << c.depth;
    EXPECT_EQ(finder.ResultCount(), c.found);
  }
}

TEST_F(FileFinderTest, FolderFilesComeBeforeEachSubfolderInTurn) {
  Files({"T/z.wav", "T/b/y.wav", "T/a/x.wav", "T/a/deep/w.wav"});
  EXPECT_EQ(finder_.Search(u"\\T\\*.wav", -1), 4);
  // Found: z, a\x, a\deep\w, b\y; the list holds them the other way round.
  EXPECT_EQ(Paths(finder_), (std::vector<std::u16string>{u"\\T\\b\\y.wav", u"\\T\\a\\deep\\w.wav",
                                                         u"\\T\\a\\x.wav", u"\\T\\z.wav"}));
}

TEST_F(FileFinderTest, AFolderNamedLikeThePatternIsDescendedButNotAResult) {
  Files({"T/x.wav/inner.wav"});
  // The folder x.wav matches the pattern too, but at depth 0 nothing is counted; one level down
  // its inner.wav is.
  EXPECT_EQ(finder_.Search(u"\\T\\*.wav", 0), 0);
  EXPECT_EQ(finder_.Search(u"\\T\\*.wav", 1), 1);
  EXPECT_EQ(finder_.Result(0).path, u"\\T\\x.wav\\inner.wav");
}

TEST_F(FileFinderTest, HiddenReadOnlyAndSystemFilesAreCollected) {
  Files({"T/a.wav", "T/b.wav", "T/c.wav"});
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\a.wav", os::kAttrHidden));
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\b.wav", os::kAttrReadOnly));
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\c.wav", os::kAttrSystem));
  EXPECT_EQ(finder_.Search(u"\\T\\*.wav", 0), 3);
}

TEST_F(FileFinderTest, RootAndBarePatterns) {
  Files({"top.wav", "Card/Music/Rock/Old/song.wav"});
  // A pattern without a leading backslash finds nothing, although top.wav lies in the root.
  EXPECT_EQ(finder_.Search(u"*.wav", -1), 0);
  EXPECT_EQ(finder_.Search(u"\\*.wav", 0), 1);
  EXPECT_EQ(finder_.Result(0).path, u"\\top.wav");
  finder_.Clear();
  EXPECT_EQ(finder_.Search(u"\\*.wav", -1), 2);
  // The root's own file is found first, so the deeper one stands in front.
  EXPECT_EQ(finder_.Result(0).path, u"\\Card\\Music\\Rock\\Old\\song.wav");
  EXPECT_EQ(finder_.Search(u"\\Missing\\*.wav", -1), 0);
  // A Windows file name cannot hold a colon, so this pattern finds nothing.
  EXPECT_EQ(finder_.Search(u"\\Card\\*.w:v", -1), 0);
}

TEST_F(FileFinderTest, LinkLoopsDoNotHangADeepSearch) {
  Files({"T/a.wav", "T/Sub/b.wav"});
  // The link up leads back to T, again leads to Sub itself, and side is a second way into Sub. The
  // search has to end and count each real file once, which makes two.
  ASSERT_EQ(symlink("..", phone_.Host("T/Sub/up").c_str()), 0);
  ASSERT_EQ(symlink("../Sub", phone_.Host("T/Sub/again").c_str()), 0);
  ASSERT_EQ(symlink("Sub", phone_.Host("T/side").c_str()), 0);
  EXPECT_EQ(finder_.Search(u"\\T\\*.wav", -1), 2);
}

TEST_F(FileFinderTest, ResultWalksEitherWayAndStaysRightAcrossSearches) {
  Files({"T/a.wav", "T/b.wav", "T/c.wav", "T/d.mid"});
  finder_.Search(u"\\T\\*.wav", 0);
  // The list is c, b, a. Asking for 2, 0 and 1 makes the finder step backward and forward from the
  // place it last stood.
  EXPECT_EQ(finder_.Result(2).name, u"a.wav");
  EXPECT_EQ(finder_.Result(0).name, u"c.wav");
  EXPECT_EQ(finder_.Result(1).name, u"b.wav");
  // A search puts results in front of the one the cursor rests on.
  finder_.Search(u"\\T\\*.mid", 0);
  EXPECT_EQ(finder_.Result(2).name, u"b.wav");
  EXPECT_EQ(finder_.Result(0).name, u"d.mid");
  // Four results have the indexes 0 to 3; anything outside gives an empty result.
  EXPECT_EQ(finder_.Result(4).path, u"");
  EXPECT_EQ(finder_.Result(-1).path, u"");
  finder_.Clear();
  EXPECT_EQ(finder_.ResultCount(), 0);
  EXPECT_EQ(finder_.Result(0).name, u"");
  EXPECT_EQ(finder_.Search(u"\\T\\*.*", 0), 4);
  EXPECT_EQ(finder_.Result(3).name, u"a.wav");
}

}  // namespace

namespace {

std::vector<std::u16string> Names(const common::FileFinder& finder) {
  std::vector<std::u16string> names;
  for (int i = 0; i < finder.ResultCount(); ++i) names.push_back(finder.Result(i).name);
  return names;
}

}  // namespace

TEST_F(FileFinderTest, SearchEachGivesWhatOneSearchPerPatternGives) {
  // The tree has a suffix in capitals, a double suffix that matches *.jpg alone, a file matching
  // no pattern and, below, a folder named like a match.
  Files({"T/b.gif", "T/a.JPG", "T/c.bmp", "T/x.txt", "T/Sub/d.gif", "T/Sub/e.jpg",
         "T/Sub/Deep/f.bmp", "T/Sub/Deep/g.gif", "T/A2/h.jpg", "T/k.gif.jpg"});
  phone_.MakeHostFolder("T/folder.gif");
  const std::u16string_view patterns[] = {u"*.gif", u"*.jpg", u"*.bmp"};
  for (int depth : {0, 1, -1}) {
    SCOPED_TRACE(depth);
    // New finders for each depth, since results would otherwise add up.
    common::FileFinder apart;
    int apartCount = 0;
    // The patterns are searched in the given order, since a later one's results go in front and
    // the lists are compared in order.
    for (std::u16string_view pattern : patterns)
      apartCount += apart.Search(u"\\T\\" + std::u16string(pattern), depth);
    common::FileFinder together;
    EXPECT_EQ(together.SearchEach(u"\\T\\", patterns, depth), apartCount);
    EXPECT_EQ(together.ResultCount(), apartCount);
    EXPECT_EQ(Paths(together), Paths(apart));
    EXPECT_EQ(Names(together), Names(apart));
  }
}

TEST_F(FileFinderTest, SearchEachCarriesTheListingsAttributesWhenAsked) {
  Files({"T/plain.gif", "T/system.gif", "T/hidden.jpg"});
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\system.gif", os::kAttrSystem));
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\hidden.jpg", os::kAttrHidden));
  const std::u16string_view patterns[] = {u"*.gif", u"*.jpg"};
  EXPECT_EQ(finder_.SearchEach(u"\\T\\", patterns, 0, os::FindDetail::kAttributes), 3);
  std::vector<std::pair<std::u16string, uint32_t>> found;
  for (int i = 0; i < finder_.ResultCount(); ++i)
    found.emplace_back(finder_.Result(i).name, finder_.Result(i).attributes);
  // The later pattern is *.jpg, so its file leads; plain.gif, with no attribute set, reports
  // kAttrNormal.
  EXPECT_EQ(found,
            (std::vector<std::pair<std::u16string, uint32_t>>{{u"hidden.jpg", os::kAttrHidden},
                                                              {u"system.gif", os::kAttrSystem},
                                                              {u"plain.gif", os::kAttrNormal}}));
}

// Down the subfolders too, each file with its own stored bits: none from a
// file of the same name elsewhere, from a folder beside whose name begins
// alike, or from a folder that holds the bits itself.
TEST_F(FileFinderTest, SearchEachCarriesStoredAttributesFromEverySubfolder) {
  Files({"T/a.gif", "T/Sub/a.gif", "T/Sub/Deep/b.gif", "T/Sub/Deep/c.gif", "T2/a.gif", "T-x/a.gif",
         "U/a.gif"});
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\Sub\\a.gif", os::kAttrHidden));
  // Spelt unlike the file's creation, yet the attributes have to turn up on the same c.gif.
  ASSERT_TRUE(os::SetFileAttributes(u"\\t\\sub\\DEEP\\C.GIF", os::kAttrSystem | os::kAttrReadOnly));
  // The file b.gif in this folder is expected as kAttrNormal, so the folder's own hidden bit must
  // not pass to its files.
  ASSERT_TRUE(os::SetFileAttributes(u"\\T\\Sub\\Deep", os::kAttrDirectory | os::kAttrHidden));
  for (const char16_t* other : {u"\\T2\\a.gif", u"\\T-x\\a.gif", u"\\U\\a.gif"}) {
    ASSERT_TRUE(os::SetFileAttributes(other, os::kAttrSystem));
  }
  const std::u16string_view gif[] = {u"*.gif"};
  EXPECT_EQ(finder_.SearchEach(u"\\T\\", gif, -1, os::FindDetail::kAttributes), 4);
  std::vector<std::pair<std::u16string, uint32_t>> found;
  for (int i = 0; i < finder_.ResultCount(); ++i)
    found.emplace_back(finder_.Result(i).path, finder_.Result(i).attributes);
  EXPECT_EQ(found, (std::vector<std::pair<std::u16string, uint32_t>>{
                       {u"\\T\\Sub\\Deep\\c.gif", os::kAttrSystem | os::kAttrReadOnly},
                       {u"\\T\\Sub\\Deep\\b.gif", os::kAttrNormal},
                       {u"\\T\\Sub\\a.gif", os::kAttrHidden},
                       {u"\\T\\a.gif", os::kAttrNormal}}));
}

TEST_F(FileFinderTest, KeepingEachFileOnceLeavesTheFirstFindingInItsPlace) {
  Files({"Windows/a.gif", "Windows/b.gif", "Pics/c.gif"});
  const std::u16string_view gif[] = {u"*.gif"};
  // Switched on before the first search, so that files found from then on are known.
  finder_.KeepEachFileOnce();
  EXPECT_EQ(finder_.SearchEach(u"\\Windows\\", gif, 0), 2);
  EXPECT_EQ(finder_.Search(u"\\Pics\\*.gif", 0), 1);
  // The same folder again, spelt another way: nothing new.
  EXPECT_EQ(finder_.SearchEach(u"\\WINDOWS\\", gif, 0), 0);
  EXPECT_EQ(finder_.Search(u"\\windows\\*.gif", 0), 0);
  EXPECT_EQ(Paths(finder_), (std::vector<std::u16string>{u"\\Pics\\c.gif", u"\\Windows\\b.gif",
                                                         u"\\Windows\\a.gif"}));
  // Clear also forgets which files were found, so they count as new again.
  finder_.Clear();
  EXPECT_EQ(finder_.Search(u"\\windows\\*.gif", 0), 2);
}
