/*
 * Exercises the registry kept in the phone's database file: creating, opening, reading,
 * enumerating and deleting keys and values, then the harder conditions of a reopened, locked,
 * damaged or shared database. Calls go through a RegKey handle, either one of the two roots or one
 * filled in by a create or open, and report their outcome as a status code. Names match without
 * letter case but keep the spelling they were first given. The fixture's TempPhone supplies an
 * empty registry for each test and must outlive the calls made on it.
 */
#include "platform/os/registry.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/phone_database.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

// POSIX leaves it to the program to declare this variable, which is needed to pass the environment
// on to spawned children.
extern char** environ;

namespace {

using os::RegKey;

// Adds no terminator; where a value should include one, the caller widens the view by a character.
// The empty case is skipped because an empty vector's data pointer may be null, which memcpy does
// not allow.
std::vector<uint8_t> Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes(text.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// The value's type and bytes through the size query and a fitting buffer.
long Read(const RegKey& key, std::u16string_view name, uint32_t& type, std::vector<uint8_t>& data) {
  uint32_t size = 0;
  long result = os::RegQueryValue(key, name, &type, nullptr, &size);
  if (result != os::kErrorSuccess) return result;
  data.assign(size, 0);
  result = os::RegQueryValue(key, name, &type, data.data(), &size);
  // The second call reports how many bytes it delivered, and the vector follows that and not the
  // first estimate.
  data.resize(size);
  return result;
}

// Lists names in enumeration order by raising the index until the call no longer succeeds. An
// invalid handle therefore gives an empty list, not an error.
std::vector<std::u16string> SubkeyNames(const RegKey& key) {
  std::vector<std::u16string> names;
  std::u16string name;
  for (uint32_t i = 0; os::RegEnumKey(key, i, name) == os::kErrorSuccess; ++i)
    names.push_back(name);
  return names;
}

std::vector<std::u16string> ValueNames(const RegKey& key) {
  std::vector<std::u16string> names;
  std::u16string name;
  // Type and data may both be null when only the names are wanted.
  for (uint32_t i = 0; os::RegEnumValue(key, i, name, nullptr, nullptr) == os::kErrorSuccess; ++i)
    names.push_back(name);
  return names;
}

class RegistryTest : public ::testing::Test {
 protected:
  // Googletest builds a new fixture object for every test, so no keys carry over from one test to
  // the next.
  testing_support::TempPhone phone_;
};

TEST_F(RegistryTest, CreateMakesEveryMissingPartAndOpenFindsItInAnyCase) {
  RegKey key;
  bool created = false;
  ASSERT_EQ(
      os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Sounds\\RingTone0", key, &created),
      os::kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_TRUE(key.valid());

  RegKey again;
  // One leading and one trailing backslash are ignored, and the other spelling leads to the same
  // key. created is still true from the first call, so the false below shows that it gets written
  // either way.
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"\\CONTROLPANEL\\sounds\\ringtone0\\", again,
                             &created),
            os::kErrorSuccess);
  EXPECT_FALSE(created);
  // Written through one handle and read through the other, which proves that both stand for the
  // same key. The four bytes are the number 1 with its lowest byte first.
  ASSERT_EQ(os::RegSetValue(again, u"Sound", os::kRegDword, "\x01\0\0\0", 4), os::kErrorSuccess);
  uint32_t number = 0, size = 4;
  EXPECT_EQ(os::RegQueryValue(key, u"sound", nullptr, &number, &size), os::kErrorSuccess);
  EXPECT_EQ(number, 1u);

  RegKey parent;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"controlpanel", parent), os::kErrorSuccess);
  // Creating the key again in capitals neither renamed it nor added a second one.
  EXPECT_EQ(SubkeyNames(parent), std::vector<std::u16string>{u"Sounds"});

  // The two roots are separate trees.
  RegKey machine;
  EXPECT_EQ(os::RegOpenKey(os::kHkeyLocalMachine, u"ControlPanel", machine),
            os::kErrorFileNotFound);
  EXPECT_FALSE(machine.valid());
}

TEST_F(RegistryTest, BadPathsAndHandlesFailCleanly) {
  RegKey key;
  struct Case {
    std::u16string path;
    long expected;
  };
  // An empty part is an error only between two names. The second path is one character over the
  // limit for a single part.
  const Case cases[] = {
      {u"a\\\\b", os::kErrorInvalidParameter},
      {std::u16string(os::kMaxKeyNameLength + 1, u'k'), os::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, c.path, key), c.expected);
    EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, c.path, key), c.expected);
    EXPECT_FALSE(key.valid());
  }
  // The limit itself is still allowed, so the refusal above is not off by one.
  EXPECT_EQ(
      os::RegCreateKey(os::kHkeyCurrentUser, std::u16string(os::kMaxKeyNameLength, u'k'), key),
      os::kErrorSuccess);
  EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"Missing\\Deeper", key), os::kErrorFileNotFound);

  RegKey none;
  uint32_t size = 0;
  std::u16string name;
  EXPECT_EQ(os::RegCreateKey(none, u"a", key), os::kErrorInvalidHandle);
  EXPECT_EQ(os::RegQueryValue(none, u"", nullptr, nullptr, &size), os::kErrorInvalidHandle);
  EXPECT_EQ(os::RegSetValue(none, u"", os::kRegDword, &size, 4), os::kErrorInvalidHandle);
  EXPECT_EQ(os::RegEnumKey(none, 0, name), os::kErrorInvalidHandle);
  // An empty path means the key itself, here a root, and roots cannot be deleted.
  EXPECT_EQ(os::RegDeleteKey(os::kHkeyCurrentUser, u""), os::kErrorAccessDenied);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndRawBytes) {
  RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Values", key), os::kErrorSuccess);
  struct Case {
    std::u16string name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // Types are labels and do not change the bytes: a string without a terminator, a binary value of
  // odd length and an empty one all have to come back as given. The list's length of 6 counts a,
  // zero, b, c, zero and the literal's own closing zero. In the same way, 8 takes in the zero
  // after the seven letters of "default". The empty name is a value like the others.
  const Case cases[] = {
      {u"Text", os::kRegSz, Bytes(std::u16string_view(u"\\Windows\\Алло.wav", 17))},
      {u"Unterminated", os::kRegSz, Bytes(u"abc")},
      {u"Number", os::kRegDword, {0xf0, 0xde, 0, 0}},
      {u"List", os::kRegMultiSz, Bytes(std::u16string_view(u"a\0bc\0", 6))},
      {u"Empty", os::kRegBinary, {}},
      {u"Odd", os::kRegBinary, {1, 2, 3}},
      {u"", os::kRegSz, Bytes(std::u16string_view(u"default", 8))},
  };
  // The empty vector may hand over a null pointer; with size 0 that must succeed, whereas null
  // with a size of 4 is refused in the next test.
  for (const Case& c : cases)
    ASSERT_EQ(os::RegSetValue(key, c.name, c.type, c.data.data(), c.data.size()),
              os::kErrorSuccess);
  // Reads only after everything is written, so a value that overwrote its neighbour would be
  // caught.
  for (const Case& c : cases) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    EXPECT_EQ(Read(key, c.name, type, data), os::kErrorSuccess);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data) << os::ToUtf8(c.name);
  }
}

TEST_F(RegistryTest, SizeQueriesBehaveAsOnThePhone) {
  RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Sizes", key), os::kErrorSuccess);
  const char16_t text[] = u"Scheme";  // 14 bytes with its zero
  ASSERT_EQ(os::RegSetValue(key, u"Scheme", os::kRegSz, text, sizeof(text)), os::kErrorSuccess);

  uint32_t type = 0, size = 0;
  EXPECT_EQ(os::RegQueryValue(key, u"Scheme", &type, nullptr, &size), os::kErrorSuccess);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(type, os::kRegSz);
  // With every output null the call just tells whether the value exists.
  EXPECT_EQ(os::RegQueryValue(key, u"Scheme", nullptr, nullptr, nullptr), os::kErrorSuccess);

  // Too small: "more data", the size needed, and the buffer left alone.
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  // Sizes are bytes, not characters: 6 bytes are room for three of the seven characters needed.
  size = 6;
  EXPECT_EQ(os::RegQueryValue(key, u"Scheme", nullptr, buffer, &size), os::kErrorMoreData);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(buffer[0], u'x');

  // Set anew before each read, since the call replaces the capacity with the value's size. Eight
  // characters make 16 bytes, enough for the 14 stored.
  size = sizeof(buffer);
  EXPECT_EQ(os::RegQueryValue(key, u"Scheme", nullptr, buffer, &size), os::kErrorSuccess);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(std::u16string(buffer), u"Scheme");

  // A buffer without a size is refused, because the call could not know how much fits.
  EXPECT_EQ(os::RegQueryValue(key, u"Scheme", nullptr, buffer, nullptr),
            os::kErrorInvalidParameter);
  size = sizeof(buffer);
  EXPECT_EQ(os::RegQueryValue(key, u"Missing", &type, buffer, &size), os::kErrorFileNotFound);
  EXPECT_EQ(os::RegSetValue(key, u"Bad", os::kRegBinary, nullptr, 4), os::kErrorInvalidParameter);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstCase) {
  RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Case", key), os::kErrorSuccess);
  uint32_t one = 1, two = 2;
  ASSERT_EQ(os::RegSetValue(key, u"BgImage", os::kRegDword, &one, 4), os::kErrorSuccess);
  // Replaces the number under the existing name instead of adding a value, so the spelling from
  // the first write stays.
  ASSERT_EQ(os::RegSetValue(key, u"BGIMAGE", os::kRegDword, &two, 4), os::kErrorSuccess);
  ASSERT_EQ(os::RegSetValue(key, u"Звук", os::kRegDword, &one, 4), os::kErrorSuccess);
  ASSERT_EQ(os::RegSetValue(key, u"", os::kRegDword, &two, 4), os::kErrorSuccess);

  // The unnamed value was written last yet is listed first, so the order is not that of writing.
  // The lookup at index 1 further down depends on this.
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"", u"BgImage", u"Звук"}));
  uint32_t value = 0, size = 4;
  EXPECT_EQ(os::RegQueryValue(key, u"bgimage", nullptr, &value, &size), os::kErrorSuccess);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(os::RegQueryValue(key, u"ЗВУК", nullptr, &value, &size), os::kErrorSuccess);
  EXPECT_EQ(value, 1u);

  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_EQ(os::RegEnumValue(key, 1, name, &type, &data), os::kErrorSuccess);
  EXPECT_EQ(name, u"BgImage");
  EXPECT_EQ(type, os::kRegDword);
  EXPECT_EQ(data, (std::vector<uint8_t>{2, 0, 0, 0}));
  // Three values have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(os::RegEnumValue(key, 3, name, &type, &data), os::kErrorNoMoreItems);
}

TEST_F(RegistryTest, DeletingValuesAndWholeSubtrees) {
  // Both handles stay open while their keys are deleted below, which is what the last checks need.
  RegKey leaf, middle;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Top\\Middle\\Leaf", leaf), os::kErrorSuccess);
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"Top\\Middle", middle), os::kErrorSuccess);
  uint32_t one = 1;
  ASSERT_EQ(os::RegSetValue(leaf, u"A", os::kRegDword, &one, 4), os::kErrorSuccess);
  ASSERT_EQ(os::RegSetValue(middle, u"B", os::kRegDword, &one, 4), os::kErrorSuccess);

  EXPECT_EQ(os::RegDeleteValue(middle, u"b"), os::kErrorSuccess);
  EXPECT_EQ(os::RegDeleteValue(middle, u"b"), os::kErrorFileNotFound);
  EXPECT_EQ(os::RegQueryValue(middle, u"B", nullptr, nullptr, nullptr), os::kErrorFileNotFound);

  // A sibling that must survive the removal of Middle.
  RegKey keep;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Top\\Keep", keep), os::kErrorSuccess);
  // One call removes Middle together with Leaf and its value; the subtree need not be emptied
  // first.
  EXPECT_EQ(os::RegDeleteKey(os::kHkeyCurrentUser, u"TOP\\middle"), os::kErrorSuccess);
  EXPECT_EQ(os::RegDeleteKey(os::kHkeyCurrentUser, u"Top\\Middle"), os::kErrorFileNotFound);

  // Handles to deleted keys fail rather than touch anything, even when the
  // same path is made again.
  RegKey top, remade;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"Top", top), os::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(top), std::vector<std::u16string>{u"Keep"});
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Top\\Middle\\Leaf", remade),
            os::kErrorSuccess);
  // The new Leaf starts out empty, so the old value went away with its key and was not merely
  // hidden.
  EXPECT_EQ(os::RegQueryValue(remade, u"A", nullptr, nullptr, nullptr), os::kErrorFileNotFound);
  // The path exists again, yet the old handle still reports a deleted key. A handle thus stands
  // for one particular key and does not look its path up again.
  EXPECT_EQ(os::RegQueryValue(leaf, u"A", nullptr, nullptr, nullptr), os::kErrorKeyDeleted);
  EXPECT_EQ(os::RegSetValue(leaf, u"A", os::kRegDword, &one, 4), os::kErrorKeyDeleted);
  RegKey child;
  EXPECT_EQ(os::RegCreateKey(middle, u"New", child), os::kErrorKeyDeleted);
}

TEST_F(RegistryTest, ValuesOutliveTheConnection) {
  {
    RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyLocalMachine, u"System\\Kept", key), os::kErrorSuccess);
    uint32_t value = 42;
    ASSERT_EQ(os::RegSetValue(key, u"N", os::kRegDword, &value, 4), os::kErrorSuccess);
  }
  // Drops this thread's open connections, so the next call has to open the file again and nothing
  // can be answered from a connection's own state.
  os::PhoneDatabase::CloseThreadConnections();
  RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyLocalMachine, u"system\\kept", key), os::kErrorSuccess);
  uint32_t value = 0, size = 4;
  EXPECT_EQ(os::RegQueryValue(key, u"N", nullptr, &value, &size), os::kErrorSuccess);
  EXPECT_EQ(value, 42u);
}

TEST_F(RegistryTest, ABusyDatabaseIsWaitedFor) {
  RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Busy", key), os::kErrorSuccess);

  // Another connection holds the write lock for a while.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(phone_.Host(".phone/phone.db").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock right away; a plain BEGIN would wait for the first write and
  // leave nothing to compete with.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::atomic<bool> released{false};
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the commit, as the waiting write can go through the moment the lock is gone. Set
    // afterwards, the flag could still be false when the main thread checks it.
    released = true;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  uint32_t value = 7;
  EXPECT_EQ(os::RegSetValue(key, u"N", os::kRegDword, &value, 4), os::kErrorSuccess);
  // Shows that the write really waited about 300 milliseconds for the lock instead of getting past
  // it.
  EXPECT_TRUE(released);
  // The thread still uses the connection for its commit, so it has to finish before the close.
  holder.join();
  sqlite3_close(other);
}

// Bytes that are not a database, or a database whose pages are garbage.
std::string Garbage(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps around by definition, so a seed yields the same bytes on every run
    // and a failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few steps.
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

TEST_F(RegistryTest, ACorruptDatabaseGivesFailuresNotCrashes) {
  {
    RegKey key;
    ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"Before\\Corruption", key),
              os::kErrorSuccess);
    // Fills the file beyond its first 4096 bytes, which the third variant needs in order to have
    // something left to damage.
    for (uint32_t i = 0; i < 200; ++i)
      os::RegSetValue(key, os::FromUtf8("v" + std::to_string(i)), os::kRegDword, &i, 4);
  }
  os::PhoneDatabase::CloseThreadConnections();
  std::string good = phone_.ReadHostFile(".phone/phone.db");
  // Also guards the subtractions below: they are unsigned and would wrap to a huge length if the
  // file were shorter.
  ASSERT_GT(good.size(), 4096u);

  // The damage starts later each time: from the first byte, after the 16-byte SQLite header
  // string, and after the first 4096 bytes. The header literal needs its explicit length, since
  // its zero byte belongs to the 16 and would otherwise end the string.
  const std::string variants[] = {
      Garbage(good.size(), 1),
      std::string("SQLite format 3\0", 16) + Garbage(good.size() - 16, 2),
      good.substr(0, 4096) + Garbage(good.size() - 4096, 3),
  };
  for (const std::string& content : variants) {
    // Connections opened for the previous variant must go before the file is replaced, so that the
    // following calls open the new content.
    os::PhoneDatabase::CloseThreadConnections();
    phone_.WriteHostFile(".phone/phone.db", content);
    RegKey key;
    // Which error comes back depends on where the damage is met, so only success is ruled out.
    EXPECT_NE(os::RegOpenKey(os::kHkeyCurrentUser, u"Before\\Corruption", key), os::kErrorSuccess);
    EXPECT_NE(os::RegCreateKey(os::kHkeyCurrentUser, u"After", key), os::kErrorSuccess);
    EXPECT_FALSE(key.valid());
    // A root handle needs no lookup to be valid, so the write and the read below get as far as the
    // damaged database.
    RegKey root(os::kHkeyCurrentUser);
    uint32_t value = 1;
    EXPECT_NE(os::RegSetValue(root, u"N", os::kRegDword, &value, 4), os::kErrorSuccess);
    EXPECT_NE(os::RegQueryValue(root, u"N", nullptr, nullptr, nullptr), os::kErrorSuccess);
  }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoWrite) {
  constexpr int kWrites = 500;
  const std::string program = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_registry_writer";
  std::vector<pid_t> children;
  for (const char* id : {"A", "B"}) {
    std::string count = std::to_string(kWrites);
    // The arguments hold just an id and a count. Whatever else a child needs to find the same
    // phone has to be inherited, which is why environ is passed on. The strings need to live only
    // until posix_spawn returns.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(id), count.data(),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    children.push_back(pid);
  }
  // Waiting starts only after both children are running; waiting inside the first loop would run
  // them one after the other.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status is meaningful only if the child ended normally and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  RegKey shared;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"Software\\Writers\\Shared", shared),
            os::kErrorSuccess);
  for (const char* id : {"A", "B"}) {
    // Each child's values are named by its id and a number, A0 to A499 and B0 to B499, and hold
    // that number, so a lost or mixed-up write is reported by name.
    for (uint32_t i = 0; i < kWrites; ++i) {
      std::u16string name = os::FromUtf8(std::string(id) + std::to_string(i));
      uint32_t value = 0, size = 4;
      ASSERT_EQ(os::RegQueryValue(shared, name, nullptr, &value, &size), os::kErrorSuccess)
          << id << i;
      EXPECT_EQ(value, i);
    }
  }
  // Exactly 2 * 500 = 1000 names, so there are no extra or doubled values either.
  EXPECT_EQ(ValueNames(shared).size(), 2u * kWrites);
  // Both made the same keys at the same time; each exists once.
  RegKey writers;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"Software\\Writers", writers), os::kErrorSuccess);
  // Shared plus one further key for every 50 writes: 1 + 500 / 50 = 11. A key made twice by the
  // race would raise the number.
  EXPECT_EQ(SubkeyNames(writers).size(), 1u + kWrites / 50);
}

}  // namespace
