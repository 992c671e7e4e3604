/*
 * Checks the mapping between phone paths, written with backslashes, and host paths below a
 * temporary root, in both directions. Resolving a phone path either fills in a host path or fails
 * with the output emptied, while the reverse mapping answers with an empty string when there is no
 * phone path. Tests that resolve paths create a TempPhone first, then lay out files and links on
 * it, because the result depends on the disk: parts that exist take their stored spelling, and
 * links are followed to see where they end.
 */
#include "platform/os/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

// A host folder outside the phone root, for links that try to leave it.
class Outside {
 public:
  Outside() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/outside-XXXXXX";
    // mkdtemp replaces the six X characters in the string's own buffer, so path_ holds the real
    // folder name afterwards. On failure it is emptied, so the unused template is not taken for a
    // folder.
    if (!mkdtemp(path_.data())) path_.clear();
  }
  ~Outside() { testing_support::RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(PathTest, InvalidPhonePathsResolveToNothing) {
  TempPhone phone;
  const std::u16string cases[] = {
      u"",
      u"Windows\\a.wav",  // relative
      u"/etc/passwd",     // a host path
      u"\\Windows\\\\a.wav",
      u"\\Windows\\..\\..\\etc",
      u"\\..",
      u"\\.",
      u"\\Windows\\.\\a",
      u"\\a:b",
      u"\\a*b",
      u"\\a?b",
      u"\\a\"b",
      u"\\a<b>",
      u"\\a|b",
      u"\\a/b",
      u"\\a\x01z",
      std::u16string(u"\\a\xD800z"),  // lone surrogate
      u"\\" + std::u16string(os::kMaxPath, u'x'),
      u"\\.phone\\phone.db",  // the phone's state is no phone file
      u"\\.PHONE",
  };
  for (const std::u16string& path : cases) {
    // Starts out non-empty so that the check below proves a refused path clears the output instead
    // of leaving it alone.
    std::string host = "unchanged";
    EXPECT_FALSE(os::ResolvePhonePath(path, host)) << os::ToUtf8(path);
    EXPECT_TRUE(host.empty());
  }
}

TEST(PathTest, LengthLimitCountsTheWholePath) {
  TempPhone phone;
  // The leading backslash counts: one plus kMaxPath - 1 letters is exactly kMaxPath, the longest
  // path accepted. One more letter tips it over.
  std::u16string longest = u"\\" + std::u16string(os::kMaxPath - 1, u'x');
  std::string host;
  EXPECT_TRUE(os::ResolvePhonePath(longest, host));
  EXPECT_FALSE(os::ResolvePhonePath(longest + u"x", host));
}

TEST(PathTest, ExistingComponentsMatchWithoutLetterCase) {
  TempPhone phone;
  phone.WriteHostFile("Windows/Alarm1.wav", "x");
  phone.WriteHostFile("Мои Документы/Фото.jpg", "x");
  struct Case {
    std::u16string phone;
    // Holds only the part after the phone's root, so "" stands for the root itself, without a
    // trailing slash.
    std::string host;
  } cases[] = {
      {u"\\", ""},
      {u"\\Windows\\", "/Windows"},
      {u"\\WINDOWS\\alarm1.WAV", "/Windows/Alarm1.wav"},
      {u"\\windows\\New\\File.TXT", "/Windows/New/File.TXT"},  // missing parts keep their case
      {u"\\мои документы\\ФОТО.JPG", "/Мои Документы/Фото.jpg"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(os::ResolvePhonePath(c.phone, host)) << os::ToUtf8(c.phone);
    EXPECT_EQ(host, phone.root() + c.host);
  }
}

TEST(PathTest, LinksMayNotLeadOutOfTheRoot) {
  TempPhone phone;
  Outside outside;
  phone.MakeHostFolder("Windows");
  ASSERT_EQ(symlink(outside.path().c_str(), phone.Host("out").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", phone.Host("Windows/passwd").c_str()), 0);
  // The target would lie inside the root but does not exist, and such a link is refused as well.
  ASSERT_EQ(symlink((phone.root() + "/missing").c_str(), phone.Host("dangling").c_str()), 0);
  // A relative target counts from the link's own folder, so this one leads back to Windows and
  // stays inside the root.
  ASSERT_EQ(symlink("../Windows", phone.Host("Windows/again").c_str()), 0);
  std::string host;
  EXPECT_FALSE(os::ResolvePhonePath(u"\\out", host));
  // The link is found despite the letter case, and a missing last part does not hide that its
  // parent leads outside.
  EXPECT_FALSE(os::ResolvePhonePath(u"\\OUT\\new.txt", host));
  EXPECT_FALSE(os::ResolvePhonePath(u"\\Windows\\passwd", host));
  EXPECT_FALSE(os::ResolvePhonePath(u"\\dangling", host));
  EXPECT_TRUE(os::ResolvePhonePath(u"\\windows\\AGAIN\\x.txt", host));
  // The link keeps its own name in the result and is not replaced by its target.
  EXPECT_EQ(host, phone.root() + "/Windows/again/x.txt");
}

TEST(PathTest, HostNamesThePhoneCannotHoldHaveNoPhoneName) {
  struct Case {
    const char* host;
    bool holds;
    std::u16string phone;
  } cases[] = {
      {"Alarm1.wav", true, u"Alarm1.wav"},
      {"\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", true, u"Фото"},
      {"a:b", false, u""},
      {"a\\b", false, u""},
      {"tab\there", false, u""},
      {"latin1-\xE9", false, u""},  // not UTF-8
      {".", false, u""},
      {"..", false, u""},
      {"", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string name;
    EXPECT_EQ(os::HostNameToPhoneName(c.host, name), c.holds) << c.host;
    if (c.holds) {
      EXPECT_EQ(name, c.phone);
    }
  }
}

TEST(PathTest, PhonePathOfHostStaysInsideTheRoot) {
  TempPhone phone;
  phone.WriteHostFile("Windows/a.wav", "x");
  EXPECT_EQ(os::PhonePathOfHost(phone.root()), u"\\");
  EXPECT_EQ(os::PhonePathOfHost(phone.Host("Windows/a.wav")), u"\\Windows\\a.wav");
  EXPECT_EQ(os::PhonePathOfHost(phone.Host("Windows/../Windows/a.wav")), u"\\Windows\\a.wav");
  EXPECT_EQ(os::PhonePathOfHost(phone.Host(".phone/phone.db")), u"");
  // This sibling folder starts with the same characters as the root, so comparing prefixes without
  // looking for a separator would wrongly accept it.
  EXPECT_EQ(os::PhonePathOfHost(phone.root() + "-other/x"), u"");
  EXPECT_EQ(os::PhonePathOfHost("/etc/passwd"), u"");
}

}  // namespace
