/*
 * Tests named mutexes, which tell a creator whether the name was already in use, within one
 * process and between several. Each Create gives a handle that keeps the name in use until it is
 * closed or its process ends. The cases across processes start a helper program that reports
 * through the file "held" and ends once "release" appears; both lie in the temporary phone, so it
 * must exist before the helper starts.
 */
#include "platform/os/named_mutex.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/os/process.h"
#include "tests/support/temp_phone.h"

namespace {

const std::string kHoldMutex = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_hold_mutex";
// A program's instance name is Base64-like; this one adds a Cyrillic letter
// so that the name has to be encoded on its way to the lock file.
constexpr char16_t kName[] = u"Sk+Themes/Инстанс=00000000";

// True once the holder has the mutex; false when it ended without it.
bool WaitUntilHeld(const testing_support::TempPhone& phone, const os::Process& holder) {
  while (phone.ReadHostFile("held") != "1") {
    // A holder that has ended will never write the file, so without this check the loop would not
    // stop.
    if (holder.Wait(0)) return false;
    os::Sleep(5);
  }
  return true;
}

uint32_t ExitCodeOf(os::Process& process) {
  // This start value differs from the codes the tests expect, so a failed ExitCode call cannot
  // pass for success.
  uint32_t code = 0xDEAD;
  EXPECT_TRUE(process.Wait());
  EXPECT_TRUE(process.ExitCode(code));
  return code;
}

TEST(NamedMutex, SecondCreatorSeesItExistedUntilEveryHandleIsClosed) {
  testing_support::TempPhone phone;
  os::NamedMutex first = os::NamedMutex::Create(kName);
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(first.lastError(), os::kErrorSuccess);

  os::NamedMutex second = os::NamedMutex::Create(kName);
  ASSERT_TRUE(second.valid());
  EXPECT_EQ(second.lastError(), os::kErrorAlreadyExists);
  // Names differ by letter case.
  EXPECT_FALSE(os::NamedMutex::Create(u"sk+themes/инстанс=00000000").alreadyExisted());

  first.Close();
  EXPECT_TRUE(os::NamedMutex::Create(kName).alreadyExisted());  // `second` still holds it
  os::NamedMutex moved = std::move(second);
  // Moving hands the hold over: the name stays in use until `moved` closes.
  EXPECT_TRUE(os::NamedMutex::Create(kName).alreadyExisted());
  moved.Close();
  EXPECT_FALSE(os::NamedMutex::Create(kName).alreadyExisted());
}

TEST(NamedMutex, UnnamedMutexesNeverCollide) {
  testing_support::TempPhone phone;
  os::NamedMutex a = os::NamedMutex::Create(u"");
  os::NamedMutex b = os::NamedMutex::Create(u"");
  EXPECT_TRUE(a.valid());
  EXPECT_FALSE(b.alreadyExisted());
}

TEST(NamedMutex, AcrossProcesses) {
  testing_support::TempPhone phone;
  os::Process holder = os::StartHostProgram(kHoldMutex, kName);
  ASSERT_TRUE(holder.valid());
  ASSERT_TRUE(WaitUntilHeld(phone, holder));
  EXPECT_TRUE(os::NamedMutex::Create(kName).alreadyExisted());
  os::Process second = os::StartHostProgram(kHoldMutex, kName);
  ASSERT_TRUE(second.valid());
  // The second program finds the name taken and returns that error as its exit code, while the
  // first goes on holding.
  EXPECT_EQ(ExitCodeOf(second), os::kErrorAlreadyExists);

  phone.WriteHostFile("release", "");
  EXPECT_EQ(ExitCodeOf(holder), 0u);
  EXPECT_FALSE(os::NamedMutex::Create(kName).alreadyExisted());
}

TEST(NamedMutex, DeadHolderLetsGo) {
  testing_support::TempPhone phone;
  os::Process holder = os::StartHostProgram(kHoldMutex, kName);
  ASSERT_TRUE(holder.valid());
  ASSERT_TRUE(WaitUntilHeld(phone, holder));
  ASSERT_TRUE(os::NamedMutex::Create(kName).alreadyExisted());
  ASSERT_TRUE(holder.Terminate(1));
  ASSERT_TRUE(holder.Wait());
  // A terminated program runs no cleanup of its own, so the name must come free through the end of
  // the process alone.
  EXPECT_FALSE(os::NamedMutex::Create(kName).alreadyExisted());
}

TEST(NamedMutex, LockFileNamesAreSafeAndDistinct) {
  // The names are picked to collide if encoded carelessly: by letter case, by separator, by text
  // that looks already encoded, by an inner zero (which needs the explicit length 3), and by two
  // long names that differ only in their last letter.
  const std::u16string names[] = {
      u"abc",
      u"ABC",
      u"a/b",
      u"a\\b",
      u"..",
      u"a_002fb",
      u"Инстанс",
      u"a b",
      std::u16string(u"a\0b", 3),
      std::u16string(300, u'x'),
      std::u16string(299, u'x') + u"y",
  };
  std::set<std::string> files;
  for (const std::u16string& name : names) {
    std::string file = os::NamedMutex::FileNameFor(name);
    // Names of 300 letters have to be shortened to fit, yet must stay distinct.
    EXPECT_LE(file.size(), 200u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find('\0'), std::string::npos);
    EXPECT_NE(file.substr(0, 6 + 2), "mutex-..");
    files.insert(file);
  }
  // The set drops duplicates, so equal counts mean that each name got its own file.
  EXPECT_EQ(files.size(), std::size(names));
}

}  // namespace
