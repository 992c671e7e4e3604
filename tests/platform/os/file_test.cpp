/*
 * Exercises the phone's file calls against a temporary root folder on the host, reaching the same
 * files from both sides. Phone paths use backslashes and ignore letter case, while the host
 * helpers name the real file exactly, so a test can change something behind the platform's back or
 * check what truly ended up on disk. Attributes such as read-only and hidden are kept by the
 * platform and have to follow a file through moves, replacement and deletion. Later tests cover
 * sightings, which tell whether a file is still the one seen before, and the borders of the root:
 * links leading out, the state folder and malformed paths.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/find_file.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

std::string ReadAll(std::u16string_view path) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return "<none>";
  std::string data(static_cast<size_t>(file.Size()), '\0');
  if (file.Read(data.data(), data.size()) != static_cast<int64_t>(data.size())) return "<short>";
  return data;
}

// lstat does not follow a link in the last part of the path, so a link counts as existing even
// when its target does not. The name must match in letter case on a case-sensitive host, which the
// tests of renaming and creation depend on.
bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

TEST(FileTest, DispositionsOverExistingAndMissingFiles) {
  struct Case {
    os::Disposition disposition;
    bool exists;
    bool opens;
    std::string content;  // afterwards; "<none>" when there is no file
  } cases[] = {
      {os::Disposition::kCreateNew, true, false, "old"},
      {os::Disposition::kCreateNew, false, true, ""},
      {os::Disposition::kCreateAlways, true, true, ""},
      {os::Disposition::kCreateAlways, false, true, ""},
      {os::Disposition::kOpenExisting, true, true, "old"},
      {os::Disposition::kOpenExisting, false, false, "<none>"},
      {os::Disposition::kOpenAlways, true, true, "old"},
      {os::Disposition::kOpenAlways, false, true, ""},
      {os::Disposition::kTruncateExisting, true, true, ""},
      {os::Disposition::kTruncateExisting, false, false, "<none>"},
  };
  for (const Case& c : cases) {
    // A new phone for each case keeps a file created by one disposition from being found by the
    // next.
    TempPhone phone;
    if (c.exists)
      phone.WriteHostFile("Temp/a.txt", "old");
    else
      phone.MakeHostFolder("Temp");
    // The path is spelled in another case than Temp/a.txt on the host, so the rows with an
    // existing file also check that lookup ignores case.
    os::File file =
        os::File::Open(u"\\TEMP\\A.txt", os::kGenericRead | os::kGenericWrite, 0, c.disposition);
    // Both halves of the case fit in one number: a disposition of value 3 over an existing file
    // would show as 31.
    SCOPED_TRACE(static_cast<int>(c.disposition) * 10 + c.exists);
    EXPECT_EQ(file.IsOpen(), c.opens);
    // The handle is closed before the content is read back through a second one.
    EXPECT_TRUE(!file.IsOpen() || file.Close());
    EXPECT_EQ(ReadAll(u"\\temp\\a.txt"), c.content);
    // A created file keeps the case it was given; an existing one keeps its own.
    if (c.opens && !c.exists) {
      EXPECT_TRUE(HostExists(phone.Host("Temp/A.txt")));
    }
  }
}

TEST(FileTest, ReadWriteSeekAndSize) {
  TempPhone phone;
  os::File file = os::File::Open(u"\\notes.txt", os::kGenericRead | os::kGenericWrite, 0,
                                 os::Disposition::kCreateNew);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Write("hello world", 11));
  EXPECT_EQ(file.Size(), 11);
  EXPECT_EQ(file.Seek(6, os::SeekOrigin::kBegin), 6);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  // The position is 11 after reading "world", so a further read gives 0 for the end of the file;
  // -1 is kept for failure.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
  // Offsets count from the chosen origin: 11 - 5 = 6 from the end, then 6 - 6 = 0 from the current
  // place.
  EXPECT_EQ(file.Seek(-5, os::SeekOrigin::kEnd), 6);
  EXPECT_EQ(file.Seek(-6, os::SeekOrigin::kCurrent), 0);
  // A seek to before the start fails and leaves the position where it was, at 0, which the full
  // read of 11 bytes on the next line confirms.
  EXPECT_EQ(file.Seek(-1, os::SeekOrigin::kBegin), -1);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 11);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  // Once closed, the object answers each call with its failure value, and a second Close reports
  // false.
  EXPECT_EQ(file.Read(buffer, 1), -1);
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_EQ(file.Size(), -1);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(phone.ReadHostFile("notes.txt"), "hello world");
}

TEST(FileTest, ReadOnlyAccessCannotWrite) {
  TempPhone phone;
  phone.WriteHostFile("a.txt", "abc");
  os::File file = os::File::OpenForRead(u"\\a.txt");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_FALSE(file.Write("x", 1));
  // Read access limits what the handle can do, not what the disposition does: kCreateAlways still
  // empties the file.
  file = os::File::Open(u"\\a.txt", os::kGenericRead, 0, os::Disposition::kCreateAlways);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(phone.ReadHostFile("a.txt"), "");
}

TEST(FileTest, FoldersPipesAndMissingParentsAreNoFiles) {
  TempPhone phone;
  phone.MakeHostFolder("Windows");
  // A plain open of a pipe for reading waits until somebody writes to it, so an implementation
  // that opened before checking the file type would hang here instead of failing.
  ASSERT_EQ(mkfifo(phone.Host("pipe").c_str(), 0600), 0);
  for (os::Disposition d : {os::Disposition::kOpenExisting, os::Disposition::kOpenAlways,
                            os::Disposition::kCreateAlways}) {
    EXPECT_FALSE(os::File::Open(u"\\Windows", os::kGenericRead, 0, d).IsOpen());
    EXPECT_FALSE(os::File::Open(u"\\pipe", os::kGenericRead, 0, d).IsOpen());
    EXPECT_FALSE(os::File::Open(u"\\", os::kGenericRead, 0, d).IsOpen());
    EXPECT_FALSE(os::File::Open(u"\\No\\a.txt", os::kGenericWrite, 0, d).IsOpen());
  }
  // Opening a file under a missing folder must not create that folder as a side effect, even with
  // the creating dispositions.
  EXPECT_FALSE(HostExists(phone.Host("No")));
}

TEST(FileTest, ReadOnlyIsEnforcedByThePlatform) {
  TempPhone phone;
  phone.WriteHostFile("Windows/rules.xml", "keep");
  phone.WriteHostFile("Windows/new.xml", "new");
  ASSERT_TRUE(os::SetFileAttributes(u"\\Windows\\rules.xml", os::kAttrReadOnly));
  EXPECT_EQ(os::GetFileAttributes(u"\\WINDOWS\\RULES.XML"), os::kAttrReadOnly);
  for (os::Disposition d : {os::Disposition::kOpenExisting, os::Disposition::kOpenAlways,
                            os::Disposition::kCreateAlways, os::Disposition::kTruncateExisting}) {
    EXPECT_FALSE(os::File::Open(u"\\windows\\rules.xml", os::kGenericWrite, 0, d).IsOpen());
  }
  // No write access is asked for, but kCreateAlways would empty the file, so the protection has to
  // refuse this as well.
  EXPECT_FALSE(
      os::File::Open(u"\\windows\\rules.xml", os::kGenericRead, 0, os::Disposition::kCreateAlways)
          .IsOpen());
  EXPECT_FALSE(os::DeleteFile(u"\\Windows\\rules.xml"));
  // A read-only target blocks replacement too, and the refusal must come before either file is
  // touched: both contents are checked next.
  EXPECT_FALSE(os::ReplaceFile(u"\\Windows\\new.xml", u"\\Windows\\rules.xml"));
  EXPECT_EQ(ReadAll(u"\\Windows\\rules.xml"), "keep");
  EXPECT_EQ(ReadAll(u"\\Windows\\new.xml"), "new");

  // Moving keeps the protection with the file.
  ASSERT_TRUE(os::MoveFile(u"\\Windows\\rules.xml", u"\\Windows\\moved.xml"));
  EXPECT_FALSE(os::DeleteFile(u"\\Windows\\moved.xml"));
  // Setting kAttrNormal clears the protection, after which the same deletion goes through.
  ASSERT_TRUE(os::SetFileAttributes(u"\\Windows\\moved.xml", os::kAttrNormal));
  EXPECT_TRUE(os::DeleteFile(u"\\Windows\\moved.xml"));
}

TEST(FileTest, ReadOnlyFolderCannotBeRemoved) {
  TempPhone phone;
  phone.MakeHostFolder("Keep");
  // The directory bit may be passed along when setting attributes, and it is reported for a folder
  // whether or not it was passed.
  ASSERT_TRUE(os::SetFileAttributes(u"\\Keep", os::kAttrReadOnly | os::kAttrDirectory));
  EXPECT_EQ(os::GetFileAttributes(u"\\Keep"), os::kAttrReadOnly | os::kAttrDirectory);
  EXPECT_FALSE(os::RemoveDirectory(u"\\Keep"));
  // A folder may be named with a trailing backslash, and attributes of 0 clear the read-only mark
  // just as kAttrNormal does for a file.
  ASSERT_TRUE(os::SetFileAttributes(u"\\Keep\\", 0));
  EXPECT_TRUE(os::RemoveDirectory(u"\\Keep"));
}

TEST(FileTest, AttributesFollowTheFileNotItsSpelling) {
  TempPhone phone;
  phone.WriteHostFile("Sounds/Ring.wav", "x");
  phone.WriteHostFile("Sounds/Deep/Bell.wav", "x");
  EXPECT_EQ(os::GetFileAttributes(u"\\Sounds\\Ring.wav"), os::kAttrNormal);
  EXPECT_EQ(os::GetFileAttributes(u"\\Sounds"), os::kAttrDirectory);
  EXPECT_EQ(os::GetFileAttributes(u"\\Sounds\\none.wav"), os::kInvalidAttributes);
  EXPECT_FALSE(os::SetFileAttributes(u"\\Sounds\\none.wav", os::kAttrHidden));

  // The attributes are set under one spelling and read under another. The extra bit 0x1000 is
  // dropped without failing the call, so it is missing from what is read back.
  ASSERT_TRUE(os::SetFileAttributes(u"\\sounds\\RING.WAV",
                                    os::kAttrHidden | os::kAttrSystem | os::kAttrArchive | 0x1000));
  EXPECT_EQ(os::GetFileAttributes(u"\\Sounds\\Ring.wav"),
            os::kAttrHidden | os::kAttrSystem | os::kAttrArchive);
  ASSERT_TRUE(os::SetFileAttributes(u"\\Sounds\\Deep\\Bell.wav", os::kAttrHidden));

  // A folder moved with its content carries the content's attributes along.
  ASSERT_TRUE(os::MoveFile(u"\\Sounds", u"\\Tones"));
  EXPECT_EQ(os::GetFileAttributes(u"\\Tones\\ring.wav"),
            os::kAttrHidden | os::kAttrSystem | os::kAttrArchive);
  EXPECT_EQ(os::GetFileAttributes(u"\\Tones\\Deep\\Bell.wav"), os::kAttrHidden);
  // The attributes left with the moved folder, so a file that later takes the old path starts out
  // normal and does not inherit them.
  phone.WriteHostFile("Sounds/Ring.wav", "a new file where the old one was");
  EXPECT_EQ(os::GetFileAttributes(u"\\Sounds\\Ring.wav"), os::kAttrNormal);
}

TEST(FileTest, AttributesOfAFileGoneBehindOurBackDoNotReturn) {
  TempPhone phone;
  for (os::Disposition d : {os::Disposition::kCreateNew, os::Disposition::kCreateAlways,
                            os::Disposition::kOpenAlways}) {
    phone.WriteHostFile("a.txt", "x");
    ASSERT_TRUE(os::SetFileAttributes(u"\\a.txt", os::kAttrReadOnly | os::kAttrHidden));
    // Removing the file through the host leaves the platform no chance to forget its attributes.
    // If the old read-only mark still counted, the open for writing below would be refused.
    ASSERT_EQ(unlink(phone.Host("a.txt").c_str()), 0);
    os::File file = os::File::Open(u"\\a.txt", os::kGenericWrite, 0, d);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(os::GetFileAttributes(u"\\a.txt"), os::kAttrNormal);
    ASSERT_TRUE(os::DeleteFile(u"\\a.txt"));
  }
  // A folder made where a folder with attributes was.
  phone.MakeHostFolder("Dir");
  ASSERT_TRUE(os::SetFileAttributes(u"\\Dir", os::kAttrReadOnly));
  // The same holds for folders: the new one must report the directory bit alone.
  ASSERT_EQ(rmdir(phone.Host("Dir").c_str()), 0);
  ASSERT_TRUE(os::CreateDirectory(u"\\Dir"));
  EXPECT_EQ(os::GetFileAttributes(u"\\Dir"), os::kAttrDirectory);
}

TEST(FileTest, DeletedFilesLeaveNoAttributesBehind) {
  TempPhone phone;
  phone.WriteHostFile("a.txt", "x");
  ASSERT_TRUE(os::SetFileAttributes(u"\\a.txt", os::kAttrHidden));
  // Deleting under another spelling has to clear the attributes recorded for the real file, or the
  // file written at the same path below would come back hidden.
  ASSERT_TRUE(os::DeleteFile(u"\\A.TXT"));
  EXPECT_EQ(os::GetFileAttributes(u"\\a.txt"), os::kInvalidAttributes);
  phone.WriteHostFile("a.txt", "x");
  EXPECT_EQ(os::GetFileAttributes(u"\\a.txt"), os::kAttrNormal);
  // A trailing backslash names a folder, so it does not match a file, which stays in place.
  EXPECT_FALSE(os::DeleteFile(u"\\a.txt\\"));
  EXPECT_FALSE(os::DeleteFile(u"\\missing.txt"));
}

TEST(FileTest, MoveRefusesAnExistingTargetButRenamesLetterCase) {
  TempPhone phone;
  phone.WriteHostFile("a.txt", "a");
  phone.WriteHostFile("b.txt", "b");
  // B.TXT exists as b.txt, so the target is taken although the spelling differs.
  EXPECT_FALSE(os::MoveFile(u"\\a.txt", u"\\B.TXT"));
  EXPECT_FALSE(os::MoveFile(u"\\none.txt", u"\\c.txt"));
  EXPECT_FALSE(os::MoveFile(u"\\", u"\\c"));
  // Here the target resolves to the source itself. The check for an existing target must let this
  // through, or a change of letter case would be impossible.
  ASSERT_TRUE(os::MoveFile(u"\\a.txt", u"\\A.Txt"));
  EXPECT_TRUE(HostExists(phone.Host("A.Txt")));
  EXPECT_FALSE(HostExists(phone.Host("a.txt")));
  EXPECT_FALSE(os::MoveFile(u"\\a.txt", u"\\New\\b.txt"));  // no such folder
  EXPECT_TRUE(HostExists(phone.Host("A.Txt")));
}

TEST(FileTest, ReplacePutsTheNewFileInPlace) {
  TempPhone phone;
  phone.WriteHostFile("Windows/Wallpaper.xml", "old");
  phone.WriteHostFile("Windows/Wallpaper.tmp", "new");
  ASSERT_TRUE(os::SetFileAttributes(u"\\Windows\\Wallpaper.xml", os::kAttrHidden));
  ASSERT_TRUE(os::ReplaceFile(u"\\Windows\\Wallpaper.tmp", u"\\windows\\wallpaper.xml"));
  EXPECT_EQ(phone.ReadHostFile("Windows/Wallpaper.xml"), "new");
  EXPECT_FALSE(HostExists(phone.Host("Windows/Wallpaper.tmp")));
  // The replaced file's hidden mark goes away with it: the new file arrives with its own
  // attributes.
  EXPECT_EQ(os::GetFileAttributes(u"\\Windows\\Wallpaper.xml"), os::kAttrNormal);
  // The source was used up by the first replacement, so repeating the call fails.
  EXPECT_FALSE(os::ReplaceFile(u"\\Windows\\Wallpaper.tmp", u"\\Windows\\Wallpaper.xml"));
  EXPECT_FALSE(os::ReplaceFile(u"\\Windows\\Wallpaper.xml", u"\\Windows"));
  phone.WriteHostFile("fresh.tmp", "fresh");
  // The target need not exist; replacement then works like a plain move.
  EXPECT_TRUE(os::ReplaceFile(u"\\fresh.tmp", u"\\fresh.xml"));
  EXPECT_EQ(phone.ReadHostFile("fresh.xml"), "fresh");
}

TEST(FileTest, FoldersAreMadeOneLevelAtATime) {
  TempPhone phone;
  EXPECT_FALSE(os::CreateDirectory(u"\\A\\B"));
  ASSERT_TRUE(os::CreateDirectory(u"\\A"));
  // \a is the folder A made above, so it already exists.
  EXPECT_FALSE(os::CreateDirectory(u"\\a"));
  // The parent is found regardless of case and keeps its spelling on the host, hence A/B below.
  ASSERT_TRUE(os::CreateDirectory(u"\\a\\B"));
  EXPECT_TRUE(HostExists(phone.Host("A/B")));
  EXPECT_FALSE(os::RemoveDirectory(u"\\A"));  // not empty
  EXPECT_FALSE(os::RemoveDirectory(u"\\"));
  EXPECT_FALSE(os::CreateDirectory(u"\\"));
  EXPECT_TRUE(os::RemoveDirectory(u"\\A\\b"));
  EXPECT_TRUE(os::RemoveDirectory(u"\\a\\"));
  EXPECT_FALSE(HostExists(phone.Host("A")));
}

TEST(FileTest, LastWriteTimeCountsFrom1601) {
  TempPhone phone;
  phone.WriteHostFile("a.txt", "12345");
  // 2020-01-01 00:00:00.5 UTC.
  struct timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, phone.Host("a.txt").c_str(), times, 0), 0);
  os::FileInfo info;
  ASSERT_TRUE(os::GetFileInfo(u"\\A.txt", info));
  // Ticks are 100 ns counted from 1601, which lies 11644473600 seconds before 1970: (11644473600 +
  // 1577836800) * 10000000 + 5000000 for the half second gives this value.
  EXPECT_EQ(info.lastWrite.ticks, 132223104005000000ULL);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.attributes, os::kAttrNormal);
  EXPECT_FALSE(os::GetFileInfo(u"\\b.txt", info));
  // The structure still held the result for a.txt, so a failed call has to overwrite it, not leave
  // it alone.
  EXPECT_EQ(info.attributes, os::kInvalidAttributes);
}

TEST(FileTest, OnlyFilesHaveAStampAndItFollowsTheirContent) {
  TempPhone phone;
  phone.WriteHostFile("Pictures/a.bmp", "12345");
  phone.WriteHostFile("Pictures/c.bmp", "1234567");
  // The link leads to a file inside the root, so it is followed and reports that file's size of 5.
  ASSERT_EQ(symlink("a.bmp", phone.Host("Pictures/link.bmp").c_str()), 0);
  // 2020-01-01 00:00:00.5 UTC.
  struct timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, phone.Host("Pictures/a.bmp").c_str(), times, 0), 0);
  struct Case {
    std::u16string path;
    bool found;
  } cases[] = {
      {u"\\Pictures\\a.bmp", true},    {u"\\PICTURES\\A.BMP", true},
      {u"\\Pictures\\link.bmp", true}, {u"\\Pictures\\a.bmp\\", false},
      {u"\\Pictures", false},          {u"\\Pictures\\b.bmp", false},
      {u"\\.phone\\a.bmp", false},     {u"Pictures\\a.bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.path));
    // Taken after a sighting of another file, which must not linger.
    os::FileSighting seen;
    // This first file has 7 bytes, so a failed Take that kept the old stamp would show 7 where 0
    // is expected.
    ASSERT_TRUE(seen.Take(u"\\Pictures\\c.bmp"));
    EXPECT_EQ(seen.Take(c.path), c.found);
    EXPECT_EQ(seen.stamp().size, c.found ? 5u : 0u);
    EXPECT_EQ(seen.stamp().lastWrite.ticks, c.found ? 132223104005000000ULL : 0u);
  }
  // Written over, the file's new size shows, and so does a later write time.
  phone.WriteHostFile("Pictures/a.bmp", "123456");
  // The write time is put back to its earlier value, so the size alone tells that the content
  // changed.
  ASSERT_EQ(utimensat(AT_FDCWD, phone.Host("Pictures/a.bmp").c_str(), times, 0), 0);
  os::FileSighting seen;
  ASSERT_TRUE(seen.Take(u"\\Pictures\\a.bmp"));
  EXPECT_EQ(seen.stamp().size, 6u);
  // utimensat takes the access time first and the write time second, so index 1 is the one that
  // moves the stamp.
  times[1].tv_sec += 60;
  ASSERT_EQ(utimensat(AT_FDCWD, phone.Host("Pictures/a.bmp").c_str(), times, 0), 0);
  ASSERT_TRUE(seen.Take(u"\\Pictures\\a.bmp"));
  EXPECT_EQ(seen.stamp().lastWrite.ticks, 132223104005000000ULL + 60 * 10000000ULL);
}

TEST(FileTest, ASightingHoldsWhileTheSameFileIsThereUnchanged) {
  // 2020-01-01 00:00:00.5 UTC.
  const struct timespec kTimes[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
  // Fixing the time after writing lets two files agree in size and write time. The assertion
  // inside returns from the lambda alone, not from the test.
  auto write = [&](const TempPhone& phone, const std::string& relative, const std::string& data) {
    phone.WriteHostFile(relative, data);
    ASSERT_EQ(utimensat(AT_FDCWD, phone.Host(relative).c_str(), kTimes, 0), 0);
  };
  struct Case {
    const char* change;
    std::function<void(const TempPhone&)> make;
    bool holds;
  } cases[] = {
      {"none", [](const TempPhone&) {}, true},
      {"its folder renamed away and back",
       [](const TempPhone& p) {
         // The file itself is untouched and ends up at the same path, so the sighting must
         // survive.
         ASSERT_EQ(rename(p.Host("Pictures").c_str(), p.Host("Away").c_str()), 0);
         ASSERT_EQ(rename(p.Host("Away").c_str(), p.Host("Pictures").c_str()), 0);
       },
       true},
      {"written over with more", [&](const TempPhone& p) { write(p, "Pictures/a.bmp", "123456"); },
       false},
      {"written later",
       [&](const TempPhone& p) {
         struct timespec later[2] = {kTimes[0], {kTimes[1].tv_sec + 60, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, p.Host("Pictures/a.bmp").c_str(), later, 0), 0);
       },
       false},
      {"replaced by a file of the same size and time",
       [&](const TempPhone& p) {
         // Size and write time equal those of the file seen, so comparing the stamp would not be
         // enough to notice the replacement.
         write(p, "Pictures/b.bmp", "12345");
         ASSERT_EQ(rename(p.Host("Pictures/b.bmp").c_str(), p.Host("Pictures/a.bmp").c_str()), 0);
       },
       false},
      {"its folder replaced by a link to a folder with a file like it",
       [&](const TempPhone& p) {
         write(p, "Other/a.bmp", "12345");
         // The path now leads through a link to another file with the same stamp, while the file
         // first seen still exists under Away.
         ASSERT_EQ(rename(p.Host("Pictures").c_str(), p.Host("Away").c_str()), 0);
         ASSERT_EQ(symlink("Other", p.Host("Pictures").c_str()), 0);
       },
       false},
      {"deleted",
       [](const TempPhone& p) { ASSERT_EQ(unlink(p.Host("Pictures/a.bmp").c_str()), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TempPhone phone;
    write(phone, "Pictures/a.bmp", "12345");
    os::FileSighting seen;
    ASSERT_TRUE(seen.Take(u"\\Pictures\\a.bmp"));
    EXPECT_EQ(seen.stamp().size, 5u);
    EXPECT_EQ(seen.stamp().lastWrite.ticks, 132223104005000000ULL);
    // Checked before the change as well, so that a false afterwards is known to come from the
    // change.
    EXPECT_TRUE(seen.StillThere());
    c.make(phone);
    EXPECT_EQ(seen.StillThere(), c.holds);
  }
}

TEST(FileTest, ASightingOfAnotherSpellingOrOfNoFileNeverHolds) {
  TempPhone phone;
  phone.WriteHostFile("Pictures/a.bmp", "12345");
  os::FileSighting seen;
  // Found, but a file spelled as given could appear beside it and be the one
  // the path names: only a new look tells.
  ASSERT_TRUE(seen.Take(u"\\PICTURES\\A.BMP"));
  EXPECT_EQ(seen.stamp().size, 5u);
  EXPECT_FALSE(seen.StillThere());
  for (const std::u16string& none : {std::u16string(u"\\Pictures\\b.bmp"),
                                     std::u16string(u"\\Pictures"), std::u16string(u"\\.phone")}) {
    // The first pass follows a successful Take, so it also shows that a failed one discards the
    // earlier sighting.
    SCOPED_TRACE(os::ToUtf8(none));
    EXPECT_FALSE(seen.Take(none));
    EXPECT_EQ(seen.stamp().size, 0u);
    EXPECT_FALSE(seen.StillThere());
  }
}

TEST(FileTest, NothingOutsideTheRootIsTouched) {
  TempPhone phone;
  const char* tmp = std::getenv("TMPDIR");
  std::string outside = std::string(tmp && *tmp ? tmp : "/tmp") + "/outside-XXXXXX";
  // mkdtemp replaces the six X characters in place, so outside holds the real folder name from
  // here on.
  ASSERT_TRUE(mkdtemp(outside.data()));
  {
    std::string secret = outside + "/secret.txt";
    int fd = open(secret.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "secret", 6), 6);
    close(fd);
  }
  ASSERT_EQ(symlink(outside.c_str(), phone.Host("out").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), phone.Host("secret.txt").c_str()), 0);
  // This target does not exist. A creating open that followed the link would make it outside the
  // root, which is checked after the loop.
  ASSERT_EQ(symlink((outside + "/planted.txt").c_str(), phone.Host("planted.txt").c_str()), 0);

  // The ways out are a linked folder, a linked file, a link to nothing, a new name inside a linked
  // folder, and a step above the root.
  const std::u16string paths[] = {u"\\out\\secret.txt", u"\\secret.txt", u"\\planted.txt",
                                  u"\\out\\new.txt", u"\\..\\secret.txt"};
  for (const std::u16string& path : paths) {
    for (os::Disposition d : {os::Disposition::kOpenExisting, os::Disposition::kOpenAlways,
                              os::Disposition::kCreateAlways, os::Disposition::kCreateNew}) {
      EXPECT_FALSE(os::File::Open(path, os::kGenericRead | os::kGenericWrite, 0, d).IsOpen());
    }
    EXPECT_FALSE(os::DeleteFile(path));
    EXPECT_FALSE(os::CreateDirectory(path));
    EXPECT_FALSE(os::MoveFile(path, u"\\moved"));
    EXPECT_FALSE(os::MoveFile(u"\\", path));
    EXPECT_EQ(os::GetFileAttributes(path), os::kInvalidAttributes);
    EXPECT_FALSE(os::SetFileAttributes(path, os::kAttrHidden));
  }
  EXPECT_FALSE(HostExists(outside + "/new.txt"));
  EXPECT_FALSE(HostExists(outside + "/planted.txt"));
  {
    int fd = open((outside + "/secret.txt").c_str(), O_RDONLY);
    char buffer[16] = {};
    // All 6 bytes of "secret" are still there, so no kCreateAlways attempt emptied the file
    // through a link.
    EXPECT_EQ(read(fd, buffer, sizeof buffer), 6);
    close(fd);
  }
  testing_support::RemoveTree(outside);
}

// The state folder is no phone file however a path reaches it: by name, or
// through links inside the root that lead back to the root or into it.
TEST(FileTest, StateFolderIsRefusedThroughLinks) {
  TempPhone phone;
  phone.WriteHostFile("Windows/a.wav", "x");
  // The links cover an absolute way back to the root, a relative one, one to the state folder and
  // one straight to the database inside it. A check of the path's text alone would miss them.
  ASSERT_EQ(symlink(phone.root().c_str(), phone.Host("alias").c_str()), 0);
  ASSERT_EQ(symlink("..", phone.Host("Windows/up").c_str()), 0);
  ASSERT_EQ(symlink(".phone", phone.Host("state").c_str()), 0);
  ASSERT_EQ(symlink(".phone/phone.db", phone.Host("db").c_str()), 0);
  os::RegKey key;  // the database exists, as on every phone
  // Creating a key brings the database file into being, so the refusals below concern a file that
  // is really there. Its survival is checked after the loop.
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Software", key), os::kErrorSuccess);
  key.Close();
  const std::u16string paths[] = {
      u"\\.phone\\phone.db",
      u"\\.PHONE\\phone.db",
      u"\\alias\\.phone\\phone.db",
      u"\\alias\\.Phone",
      u"\\Windows\\up\\.phone\\phone.db",
      u"\\alias\\alias\\.phone\\run",
      u"\\state\\phone.db",
      u"\\state",
      u"\\db",
  };
  for (const std::u16string& path : paths) {
    SCOPED_TRACE(os::ToUtf8(path));
    EXPECT_FALSE(
        os::File::Open(path, os::kGenericRead, 0, os::Disposition::kOpenExisting).IsOpen());
    EXPECT_FALSE(os::DeleteFile(path));
    EXPECT_FALSE(os::MoveFile(path, u"\\moved"));
    EXPECT_EQ(os::GetFileAttributes(path), os::kInvalidAttributes);
  }
  EXPECT_TRUE(HostExists(phone.Host(".phone/phone.db")));
  // The rest of the root stays reachable through the same link, and a
  // listing through it never shows the state folder.
  EXPECT_NE(os::GetFileAttributes(u"\\alias\\Windows\\a.wav"), os::kInvalidAttributes);
  std::vector<std::u16string> listed;
  os::FindFile find(u"\\alias\\*");
  os::FindData data;
  while (find.Next(data)) listed.push_back(data.name);
  // The links state and db are left out as well, since they lead into the state folder.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"alias", u"Windows"}));
}

TEST(FileTest, BadPathsFailCleanly) {
  TempPhone phone;
  // In order: empty, no leading backslash, an empty part between two backslashes, a wildcard, a
  // control character, and a name of 300 characters, longer than the 255 bytes Linux file systems
  // commonly allow.
  const std::u16string paths[] = {u"",     u"a.txt", u"\\a\\\\b",
                                  u"\\a*", u"\\a\n", u"\\" + std::u16string(300, u'a')};
  for (const std::u16string& path : paths) {
    EXPECT_FALSE(
        os::File::Open(path, os::kGenericWrite, 0, os::Disposition::kCreateAlways).IsOpen());
    EXPECT_FALSE(os::CreateDirectory(path));
    EXPECT_FALSE(os::DeleteFile(path));
    EXPECT_FALSE(os::RemoveDirectory(path));
    EXPECT_EQ(os::GetFileAttributes(path), os::kInvalidAttributes);
  }
}

}  // namespace
