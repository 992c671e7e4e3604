/*
 * Writes cabinets with PackageWriter and checks them in two ways: a small reader here walks the
 * header, entries and data blocks by offset, and outside tools list and unpack the same package.
 * Files are first queued with AddFile and read when WritePackage runs, so the tests can change or
 * remove a file between the two steps. Data passes through a file with .tmp added to the package's
 * name. Success must remove it, and a write that fails part-way must leave neither it nor a
 * package.
 */
#include "themes/package_writer.h"

#include <gtest/gtest.h>
#include <mspack.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/text.h"
#include "platform/os/time.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;
using themes::PackageWriter;

// Low byte first. The casts to unsigned keep bytes from 0x80 up from turning negative where char
// is signed.
uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Get32(const std::string& s, size_t at) {
  return Get16(s, at) | (Get16(s, at + 2) << 16);
}

// What a cabinet says of itself, read field by field.
struct CabinetLayout {
  uint32_t size = 0;
  uint32_t fileCount = 0;
  uint32_t firstBlock = 0;
  std::vector<uint32_t> blockSizes;
  std::vector<std::string> names;
};

// Understands just the plain form: one folder, no optional header fields, entries from byte 44.
// Each entry is 16 fixed bytes and a name ended by a zero byte. The reader takes its offsets on
// trust, so it suits cabinets made here and not damaged ones.
CabinetLayout ReadLayout(const std::string& cab) {
  CabinetLayout layout;
  EXPECT_EQ(cab.substr(0, 4), "MSCF");
  layout.size = Get32(cab, 8);
  EXPECT_EQ(Get32(cab, 16), 44u);
  layout.fileCount = Get16(cab, 28);
  layout.firstBlock = Get32(cab, 36);
  uint32_t blocks = Get16(cab, 40);
  size_t at = 44;
  for (uint32_t i = 0; i < layout.fileCount; ++i) {
    at += 16;
    size_t end = cab.find('\0', at);
    layout.names.push_back(cab.substr(at, end - at));
    at = end + 1;
  }
  // The entries must end exactly where the header says the first data block begins.
  EXPECT_EQ(at, layout.firstBlock);
  for (uint32_t i = 0; i < blocks; ++i) {
    uint32_t stored = Get16(cab, at + 4);
    // The packed and unpacked sizes of a block agree because the data is stored without
    // compression.
    EXPECT_EQ(Get16(cab, at + 6), stored);
    layout.blockSizes.push_back(stored);
    at += 8 + stored;
  }
  return layout;
}

// The pattern repeats every 251 bytes. A block of 32768 is no multiple of that, so blocks in the
// wrong order would not look alike.
std::string Bytes(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// Runs a command and gives its exit status; output goes to the test log.
int RunTool(const std::string& command) {
  // Compare the result with 0 and nothing else: on POSIX it is a wait status. A tool that is not
  // installed also gives a non-zero value.
  return std::system((command + " >/dev/null 2>&1").c_str());
}

class PackageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { phone_.MakeHostFolder("temp"); }
  TempPhone phone_;
};

TEST_F(PackageWriterTest, FillsBlocksPieceByPieceUpTo32768Bytes) {
  struct Case {
    std::vector<size_t> fileSizes;
    std::vector<uint32_t> blocks;
  };
  // In the first case 5000 bytes and 24576 of the second file make 29576, and the other 15424 go
  // into a new block. That fits pieces of 8192: three fit after the 5000, a fourth would reach
  // 37768 and pass the limit. Empty files are listed but add no block.
  const Case cases[] = {
      {{5000, 40000}, {29576, 15424}},
      {{32768}, {32768}},
      {{32769}, {32768, 1}},
      {{0}, {}},
      {{0, 10, 0}, {10}},
  };
  for (const Case& c : cases) {
    PackageWriter writer;
    for (size_t i = 0; i < c.fileSizes.size(); ++i) {
      std::string name = "f" + std::to_string(i) + ".bin";
      phone_.WriteHostFile("Windows/" + name, Bytes(c.fileSizes[i], static_cast<char>(i)));
      // Widening byte by byte works because these names are plain ASCII.
      std::u16string path = u"\\Windows\\" + std::u16string(name.begin(), name.end());
      ASSERT_TRUE(writer.AddFile(path.c_str()));
    }
    ASSERT_TRUE(writer.WritePackage(u"\\temp\\t.hme"));
    std::string cab = phone_.ReadHostFile("temp/t.hme");
    CabinetLayout layout = ReadLayout(cab);
    EXPECT_EQ(layout.blockSizes, c.blocks) << c.fileSizes.size();
    EXPECT_EQ(layout.size, cab.size());
    EXPECT_EQ(layout.fileCount, c.fileSizes.size());
    EXPECT_EQ(os::GetFileAttributes(u"\\temp\\t.hme.tmp"), os::kInvalidAttributes);
    EXPECT_EQ(RunTool("cabextract -t " + phone_.Host("temp/t.hme")), 0);
    EXPECT_EQ(RunTool("gcab -t " + phone_.Host("temp/t.hme")), 0);
  }
}

TEST_F(PackageWriterTest, DosDateAndTimeOfTheLastWrite) {
  os::SystemTime t;
  t.year = 2004;
  t.month = 3;
  t.day = 12;
  t.hour = 14;
  t.minute = 35;
  t.second = 27;
  uint64_t fileTime = 0;
  ASSERT_TRUE(os::SystemTimeToFileTime(t, fileTime));
  uint16_t date = 0;
  uint16_t time = 0;
  ASSERT_TRUE(PackageWriter::DosDateTime(fileTime, date, time));
  // Date: (2004 - 1980) * 512 + 3 * 32 + 12 = 0x306C. Time: 14 * 2048 + 35 * 32 + 13 = 0x746D,
  // where 27 seconds are halved to 13.
  EXPECT_EQ(date, 0x306C);
  EXPECT_EQ(time, 0x746D);
}

TEST_F(PackageWriterTest, LeavesOutFilesThatVanishedAndRefusesBadEntries) {
  phone_.WriteHostFile("Windows/a.jpg", "aaaa");
  phone_.WriteHostFile("Windows/b.jpg", "bb");
  PackageWriter writer;
  EXPECT_FALSE(writer.AddFile(u"\\Windows\\missing.jpg"));
  EXPECT_FALSE(writer.AddFile(nullptr));
  // The file exists, but its stored name has a character outside the 1251 set. Refused files are
  // not counted, so EntryCount gives 2 below.
  EXPECT_FALSE(writer.AddFile(u"\\Windows\\a.jpg", u"\u4E2D.jpg"));
  ASSERT_TRUE(writer.AddFile(u"\\Windows\\a.jpg"));
  ASSERT_TRUE(writer.AddFile(u"\\Windows\\b.jpg", u"b~1.001"));
  EXPECT_EQ(writer.EntryCount(), 2u);
  // Removed after it was accepted: WritePackage must skip it and still succeed with the file that
  // is left.
  ASSERT_EQ(::unlink(phone_.Host("Windows/a.jpg").c_str()), 0);
  ASSERT_TRUE(writer.WritePackage(u"\\temp\\t.hme"));
  CabinetLayout layout = ReadLayout(phone_.ReadHostFile("temp/t.hme"));
  EXPECT_EQ(layout.fileCount, 1u);
  EXPECT_EQ(layout.names, std::vector<std::string>{"b~1.001"});

  PackageWriter empty;
  EXPECT_FALSE(empty.WritePackage(u"\\temp\\e.hme"));
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\e.hme"), os::kInvalidAttributes);
}

TEST_F(PackageWriterTest, FailureLeavesNoPackageBehind) {
  // Twice the size limit set below, so the write runs out of room part-way through the data.
  phone_.WriteHostFile("Windows/a.jpg", Bytes(200000, 1));
  PackageWriter writer;
  ASSERT_TRUE(writer.AddFile(u"\\Windows\\a.jpg"));

  EXPECT_FALSE(writer.WritePackage(u"\\nofolder\\t.hme"));

  // The data file cannot be made: a folder stands where it would go.
  phone_.MakeHostFolder("temp/u.hme.tmp");
  EXPECT_FALSE(writer.WritePackage(u"\\temp\\u.hme"));
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\u.hme"), os::kInvalidAttributes);

  // A disk that fills up part-way through: file writes past 100 000 bytes fail.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going past the limit raises this signal, which would end the process. Ignored, it lets the
    // write return an error that the writer has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // The limit holds for a whole process, and a lowered hard limit cannot normally be raised
    // again, so it is set in a child.
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves at once, without the destructors and exit handlers that belong to the parent's test
    // run. Status 0 means the write was refused as expected.
    _exit(writer.WritePackage(u"\\temp\\full.hme") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\full.hme"), os::kInvalidAttributes);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\full.hme.tmp"), os::kInvalidAttributes);
}

// Packages are read by tools that know nothing of us: cabextract, gcab and
// libmspack must list the names, sizes, dates and contents we put in.
TEST_F(PackageWriterTest, IndependentReadersOpenThePackage) {
  struct Source {
    std::string name;
    std::string content;
    std::string stored;
  };
  const std::vector<Source> sources = {
      {"sky.jpg", Bytes(70000, 3), "sky~1.000"},
      {"empty.gif", "", "empty~1.001"},
      {"x.home.xml", "<home/>", "x~1.002"},
      {"\xD0\xBE\xD0\xB1.bmp", Bytes(5000, 9), "\xD0\xBE\xD0\xB1~1.003"},  // "об" in UTF-8
  };
  PackageWriter writer;
  const time_t when = 1079102127;  // 12 March 2004 14:35:27 UTC
  for (const Source& s : sources) {
    phone_.WriteHostFile("Windows/" + s.name, s.content);
    // The entry's date comes from the file's last write, so it is fixed here to a known moment.
    utimbuf times{when, when};
    ASSERT_EQ(utime(phone_.Host("Windows/" + s.name).c_str(), &times), 0);
    std::u16string path = os::FromUtf8("\\Windows\\" + s.name);
    std::u16string stored = os::FromUtf8(s.stored);
    ASSERT_TRUE(writer.AddFile(path.c_str(), stored.c_str()));
  }
  ASSERT_TRUE(writer.WritePackage(u"\\temp\\t.hme"));
  const std::string cab = phone_.Host("temp/t.hme");

  EXPECT_EQ(RunTool("cabextract -t " + cab), 0);
  EXPECT_EQ(RunTool("gcab -t " + cab), 0);

  mscab_decompressor* cabd = mspack_create_cab_decompressor(nullptr);
  ASSERT_NE(cabd, nullptr);
  mscabd_cabinet* cabinet = cabd->open(cabd, cab.c_str());
  ASSERT_NE(cabinet, nullptr);
  size_t index = 0;
  for (mscabd_file* file = cabinet->files; file; file = file->next, ++index) {
    ASSERT_LT(index, sources.size());
    const Source& s = sources[index];
    // Cabinet names are held in the 1251 set, so the UTF-8 name from the table is converted before
    // comparing.
    std::string want = os::ToCp1251(os::FromUtf8(s.stored));
    EXPECT_EQ(std::string(file->filename), want);
    EXPECT_EQ(file->length, s.content.size());
    EXPECT_EQ(file->date_y, 2004);
    EXPECT_EQ(file->date_m, 3);
    EXPECT_EQ(file->date_d, 12);
    EXPECT_EQ(file->time_h, 14);
    EXPECT_EQ(file->time_m, 35);
    EXPECT_EQ(file->time_s, 26);  // DOS times keep even seconds
    std::string out = phone_.Host("temp/out.bin");
    ASSERT_EQ(cabd->extract(cabd, file, out.c_str()), MSPACK_ERR_OK);
    EXPECT_EQ(phone_.ReadHostFile("temp/out.bin"), s.content) << s.name;
  }
  // The check inside the loop catches surplus entries, this one missing entries.
  EXPECT_EQ(index, sources.size());
  cabd->close(cabd, cabinet);
  mspack_destroy_cab_decompressor(cabd);
}

}  // namespace
