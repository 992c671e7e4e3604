/*
 * Exercises the store of timed program starts, with a fresh temporary phone in each test.
 * Registrations enter through SetUserNotification, live in the phone's database, are read back
 * into a buffer the caller supplies, and leave by being cleared or by falling due in
 * RunDueNotifications. Where the time matters, a ManualClock is made after the phone and moved
 * forward by hand, so no test sleeps until a start time. The echo program leaves its arguments in
 * echo_args.txt, which shows what was really started.
 */
#include "platform/os/notifications.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/phone_database.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

// The fields run year, month, day of week, day, then the time, so this is Monday, 1 January 2024.
// A registration for exactly this moment is due as soon as a ManualClock starts.
constexpr os::SystemTime kNoon{2024, 1, 1, 1, 12, 0, 0, 0};  // the manual clock's start

// Goes through linear file time so that minutes carry into hours: 15 gives 12:15 and 60 gives
// 13:00, where adding to the minute field would give an invalid 12:60.
os::SystemTime MinutesAfterNoon(int minutes) {
  uint64_t time = 0;
  EXPECT_TRUE(os::SystemTimeToFileTime(kNoon, time));
  os::SystemTime result;
  EXPECT_TRUE(os::FileTimeToSystemTime(time + minutes * 60 * os::kFileTimePerSecond, result));
  return result;
}

// Handle 0 asks for a new registration instead of replacing one. The trigger keeps its default
// size, kind and end time, and the result is 0 when the registration is refused.
os::NotificationHandle Register(const char16_t* application, const char16_t* arguments,
                                const os::SystemTime& start) {
  os::NotificationTrigger trigger;
  trigger.application = application;
  trigger.arguments = arguments;
  trigger.startTime = start;
  return os::SetUserNotification(0, trigger);
}

// Asks for the count with a null buffer, then fetches exactly that many. Nothing may register or
// clear between the two calls, or the vector's size no longer matches the list.
std::vector<os::NotificationHandle> Handles() {
  uint32_t needed = 0;
  EXPECT_TRUE(os::GetUserNotificationHandles(nullptr, 0, &needed));
  std::vector<os::NotificationHandle> handles(needed);
  // With nothing registered the first call has already given the whole answer, so an empty
  // vector's pointer is never passed on.
  if (needed) {
    EXPECT_TRUE(os::GetUserNotificationHandles(handles.data(), needed, &needed));
  }
  return handles;
}

// The alignment lets the tests view the bytes as a NotificationInfoHeader, and GetUserNotification
// refuses a buffer that is not aligned for one.
struct alignas(os::NotificationInfoHeader) InfoBuffer {
  unsigned char bytes[os::kNotificationInfoBufferSize];
};

// Runs SQL on the phone's database, as a damaged or foreign writer would.
void Damage(const std::string& sql) {
  // A failed ASSERT leaves only this helper, not the test that called it, and needs the helper to
  // return void.
  os::PhoneDatabase* db = os::PhoneDatabase::Current();
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(db->Exec(sql.c_str())) << sql;
}

// Takes a host-style path inside the phone: Windows/echo.exe here is what a registration names as
// \Windows\echo.exe.
void InstallEcho(const testing_support::TempPhone& phone, const std::string& relative) {
  phone.InstallProgram(relative, kEchoArgs);
}

TEST(Notifications, DetailsComeBackLaidOutInTheCallersBuffer) {
  testing_support::TempPhone phone;
  os::SystemTime start{2024, 12, 5, 31, 23, 50, 7, 250};  // the day of week is wrong on purpose
  os::NotificationHandle handle =
      Register(u"\\Program Files\\Stylekit\\wallpaper.exe", u"-T", start);
  ASSERT_NE(handle, 0u);

  InfoBuffer buffer;
  uint32_t needed = 0;
  ASSERT_TRUE(os::GetUserNotification(handle, sizeof(buffer.bytes), &needed, buffer.bytes));
  size_t path = std::char_traits<char16_t>::length(u"\\Program Files\\Stylekit\\wallpaper.exe");
  // The texts follow the two records as UTF-16 with their zeros: 38 units for the 37-character
  // path and 3 for "-T", so 76 + 6 = 82 bytes after the structures.
  EXPECT_EQ(needed, sizeof(os::NotificationInfoHeader) + sizeof(os::NotificationTrigger) +
                        2 * (path + 1) + 2 * 3);
  const auto* header = reinterpret_cast<const os::NotificationInfoHeader*>(buffer.bytes);
  EXPECT_EQ(header->handle, handle);
  EXPECT_EQ(header->status, os::kNotificationPending);
  EXPECT_EQ(header->userNotification, nullptr);
  const os::NotificationTrigger* trigger = header->trigger;
  ASSERT_NE(trigger, nullptr);
  // Everything it points to lies inside the buffer.
  const auto* first = reinterpret_cast<const unsigned char*>(trigger);
  EXPECT_GE(first, buffer.bytes);
  // The six bytes are "-T" and its zero, so this checks the end of the last text and not just its
  // start.
  EXPECT_LE(reinterpret_cast<const unsigned char*>(trigger->arguments) + 6, buffer.bytes + needed);
  EXPECT_EQ(trigger->size, os::kNotificationTriggerSize);
  EXPECT_EQ(trigger->kind, os::kTriggerRunAtTime);
  EXPECT_EQ(std::u16string(trigger->application), u"\\Program Files\\Stylekit\\wallpaper.exe");
  EXPECT_EQ(std::u16string(trigger->arguments), u"-T");
  EXPECT_EQ(trigger->startTime.year, 2024);
  EXPECT_EQ(trigger->startTime.month, 12);
  EXPECT_EQ(trigger->startTime.day, 31);
  // Registered as 5 and read back as 2: the day of week follows from the date and the caller's
  // value is not kept.
  EXPECT_EQ(trigger->startTime.dayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(trigger->startTime.hour, 23);
  EXPECT_EQ(trigger->startTime.minute, 50);
  EXPECT_EQ(trigger->startTime.second, 7);
  EXPECT_EQ(trigger->startTime.milliseconds, 250);
  // Register sets no end time, and it must come back empty instead of holding leftover bytes of
  // the buffer.
  EXPECT_EQ(trigger->endTime.year, 0);
}

TEST(Notifications, DetailsThatDoNotFitLeaveTheBufferAlone) {
  testing_support::TempPhone phone;
  // 1 + 200 + 4 = 205 characters: short enough to be registered, but 412 bytes with its zero, too
  // much for the standard buffer once the records are added.
  std::u16string longPath = u"\\" + std::u16string(200, u'p') + u".exe";
  os::NotificationHandle handle = Register(longPath.c_str(), u"-T", kNoon);
  ASSERT_NE(handle, 0u);

  InfoBuffer buffer;
  // A known fill makes even a partial write visible when the call fails.
  std::memset(buffer.bytes, 0xAB, sizeof(buffer.bytes));
  uint32_t needed = 0;
  EXPECT_FALSE(os::GetUserNotification(handle, sizeof(buffer.bytes), &needed, buffer.bytes));
  EXPECT_GT(needed, os::kNotificationInfoBufferSize);
  for (unsigned char byte : buffer.bytes) ASSERT_EQ(byte, 0xAB);

  // With the space it asked for, it fits.
  std::vector<os::NotificationInfoHeader> larger(needed / sizeof(os::NotificationInfoHeader) + 1);
  // Offering exactly the reported size proves that it is enough. The vector of headers supplies
  // the alignment, and its extra element makes up for the division rounding down.
  ASSERT_TRUE(os::GetUserNotification(handle, needed, nullptr, larger.data()));
  EXPECT_EQ(std::u16string(larger[0].trigger->application), longPath);

  // A buffer the header cannot be laid into is refused, whatever its size.
  EXPECT_FALSE(os::GetUserNotification(handle, needed, nullptr,
                                       reinterpret_cast<unsigned char*>(larger.data()) + 1));
  EXPECT_FALSE(os::GetUserNotification(handle, needed, nullptr, nullptr));
  // The next handle has not been given out yet, so a good buffer does not help.
  EXPECT_FALSE(os::GetUserNotification(handle + 1, needed, nullptr, larger.data()));
}

TEST(Notifications, HandlesBySizeQueryThenFetch) {
  testing_support::TempPhone phone;
  EXPECT_TRUE(Handles().empty());
  os::NotificationHandle a = Register(u"\\a.exe", u"", kNoon);
  // Null arguments are accepted just as empty ones are.
  os::NotificationHandle b = Register(u"\\b.exe", nullptr, kNoon);
  os::NotificationHandle c = Register(u"\\c.exe", u"x", kNoon);
  // The list comes in order of registration, which the comparison relies on.
  EXPECT_EQ(Handles(), (std::vector<os::NotificationHandle>{a, b, c}));

  // Too small a buffer: nothing is copied, the number needed is told.
  os::NotificationHandle two[2] = {77, 77};
  uint32_t needed = 0;
  // Room for two while three are registered: the call fails as a whole instead of filling what
  // fits.
  EXPECT_FALSE(os::GetUserNotificationHandles(two, 2, &needed));
  EXPECT_EQ(needed, 3u);
  // The starting value 77 is still there, so nothing was written.
  EXPECT_EQ(two[0], 77u);

  EXPECT_TRUE(os::ClearUserNotification(b));
  // Clearing reports whether something was removed, so a second clear of the same handle fails, as
  // does handle 0.
  EXPECT_FALSE(os::ClearUserNotification(b));
  EXPECT_FALSE(os::ClearUserNotification(0));
  EXPECT_EQ(Handles(), (std::vector<os::NotificationHandle>{a, c}));
  // Handles are not reused.
  EXPECT_GT(Register(u"\\d.exe", u"", kNoon), c);
}

TEST(Notifications, RegistrationsAreSharedThroughThePhone) {
  testing_support::TempPhone phone;
  os::NotificationHandle handle = Register(u"\\a.exe", u"-T", kNoon);
  std::vector<os::NotificationHandle> seen;
  // Another thread has its own connection to the phone's database.
  std::thread([&] {
    seen = Handles();
    // Closes the connection this thread opened by listing, before the thread ends.
    os::PhoneDatabase::CloseThreadConnections();
  }).join();
  EXPECT_EQ(seen, std::vector<os::NotificationHandle>{handle});
}

TEST(Notifications, ReplacingKeepsTheHandle) {
  testing_support::TempPhone phone;
  os::NotificationHandle handle = Register(u"\\a.exe", u"-T", kNoon);
  os::NotificationTrigger trigger;
  trigger.application = u"\\b.exe";
  trigger.arguments = u"again";
  trigger.startTime = MinutesAfterNoon(5);
  EXPECT_EQ(os::SetUserNotification(handle, trigger), handle);
  // An unknown handle is refused; it does not fall back to making a new registration, as the
  // unchanged list below confirms.
  EXPECT_EQ(os::SetUserNotification(handle + 1, trigger), 0u);
  EXPECT_EQ(Handles(), std::vector<os::NotificationHandle>{handle});
  InfoBuffer buffer;
  ASSERT_TRUE(os::GetUserNotification(handle, sizeof(buffer.bytes), nullptr, buffer.bytes));
  const auto* header = reinterpret_cast<const os::NotificationInfoHeader*>(buffer.bytes);
  EXPECT_EQ(std::u16string(header->trigger->application), u"\\b.exe");
  EXPECT_EQ(std::u16string(header->trigger->arguments), u"again");
  EXPECT_EQ(header->trigger->startTime.minute, 5);
}

TEST(Notifications, RefusedRegistrations) {
  testing_support::TempPhone phone;
  // One character more than kMaxPath, counting the leading backslash.
  const std::u16string tooLong = u"\\" + std::u16string(os::kMaxPath, u'a');
  struct Case {
    const char* what;
    os::NotificationTrigger trigger;
  };
  // Builds a trigger that is valid except for what the case passes in. It stores the application
  // pointer as given, so the text must outlive the table; literals and tooLong do.
  auto make = [](const char16_t* application, os::SystemTime start = kNoon) {
    os::NotificationTrigger trigger;
    trigger.application = application;
    trigger.arguments = u"-T";
    trigger.startTime = start;
    return trigger;
  };
  Case cases[] = {
      {"no application", make(nullptr)},
      {"an empty application", make(u"")},
      {"a relative path", make(u"wallpaper.exe")},
      {"a path out of the phone", make(u"\\Windows\\..\\..\\bin\\sh")},
      {"a folder", make(u"\\Windows\\")},
      {"a path too long", make(tooLong.c_str())},
      {"31 April", make(u"\\a.exe", {2024, 4, 0, 31, 12, 0, 0, 0})},
      {"hour 24", make(u"\\a.exe", {2024, 4, 0, 30, 24, 0, 0, 0})},
      {"another record size", make(u"\\a.exe")},
      {"another kind", make(u"\\a.exe")},
  };
  // The last two entries are valid until they are changed here by index. A case added above them
  // shifts the indices, and these lines must follow.
  cases[8].trigger.size = 64;
  cases[9].trigger.kind = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(os::SetUserNotification(0, c.trigger), 0u) << c.what;
  }
  // A refusal must leave no row behind, not merely return 0.
  EXPECT_TRUE(Handles().empty());
}

TEST(Notifications, RunnerStartsWhatIsDueOnceAndRemovesIt) {
  testing_support::TempPhone phone;
  os::ManualClock clock;
  InstallEcho(phone, "Windows/echo.exe");
  // The path differs in case from the installed Windows/echo.exe, and the start still succeeds.
  // The double space and the non-ASCII text must survive the trip to the program.
  os::NotificationHandle soon =
      Register(u"\\WINDOWS\\Echo.exe", u"-T  «слайд»", MinutesAfterNoon(15));
  os::NotificationHandle later = Register(u"\\Windows\\echo.exe", u"later", MinutesAfterNoon(60));

  EXPECT_EQ(os::RunDueNotifications(), 0);
  // The clock now stands at 12:14, one minute short of the first start time.
  clock.Advance(14 * 60 * 1000);
  EXPECT_EQ(os::RunDueNotifications(), 0);
  EXPECT_EQ(Handles().size(), 2u);

  // A run exactly at its time counts as due.
  clock.Advance(60 * 1000);
  std::vector<os::Process> started;
  ASSERT_EQ(os::RunDueNotifications(&started), 1);
  ASSERT_EQ(started.size(), 1u);
  // The program writes its file while it runs, so the test waits for its end before reading.
  ASSERT_TRUE(started[0].Wait());
  // Starts at 1 so that an ExitCode call that sets nothing cannot pass for a clean exit.
  uint32_t code = 1;
  EXPECT_TRUE(started[0].ExitCode(code));
  EXPECT_EQ(code, 0u);
  std::string echoed = phone.ReadHostFile("echo_args.txt");
  EXPECT_EQ(echoed.substr(0, echoed.find('\n')), "-T  «слайд»");
  EXPECT_EQ(Handles(), std::vector<os::NotificationHandle>{later});
  // The runner has already removed the registration it started, so there is nothing left to clear.
  EXPECT_FALSE(os::ClearUserNotification(soon));
  EXPECT_EQ(os::RunDueNotifications(), 0);
}

TEST(Notifications, RunsThatFellDueMeanwhileRunOnce) {
  testing_support::TempPhone phone;
  os::ManualClock clock;
  InstallEcho(phone, "Windows/echo.exe");
  // Registered in the opposite order to their start times; both are overdue once the day has
  // passed.
  Register(u"\\Windows\\echo.exe", u"second", MinutesAfterNoon(20));
  Register(u"\\Windows\\echo.exe", u"first", MinutesAfterNoon(10));
  // The phone's own clock moved on (as "phone clock +N" does) by a day.
  ASSERT_TRUE(os::AdvancePhoneTime(24ll * 3600 * 1000));
  std::vector<os::Process> started;
  ASSERT_EQ(os::RunDueNotifications(&started), 2);
  // Both must have ended before the output is read. The check below asks only that there is
  // output, not which run wrote it.
  for (os::Process& process : started) ASSERT_TRUE(process.Wait());
  EXPECT_FALSE(phone.ReadHostFile("echo_args.txt").empty());
  EXPECT_TRUE(Handles().empty());
  EXPECT_EQ(os::RunDueNotifications(), 0);
}

TEST(Notifications, ProgramThatCannotStartIsNotTriedAgain) {
  testing_support::TempPhone phone;
  os::ManualClock clock;
  Register(u"\\Windows\\missing.exe", u"-T", kNoon);
  // The registration is due at once, but the count covers programs that started. The row is still
  // removed, so the next run does not meet it again.
  EXPECT_EQ(os::RunDueNotifications(), 0);
  EXPECT_TRUE(Handles().empty());
}

TEST(Notifications, DamagedRegistrationsAreNeverRun) {
  testing_support::TempPhone phone;
  os::ManualClock clock;
  InstallEcho(phone, "Windows/echo.exe");
  std::vector<os::NotificationHandle> damaged;
  // Each entry is an SQL assignment that spoils one column of a good row, by type, by range or by
  // an unacceptable path. SetUserNotification would refuse such values, hence the direct write.
  const std::string kDamage[] = {
      "start = 'yesterday'",
      "start = -1",
      "start = 9.5",
      "application = ''",
      "application = 'Windows\\echo.exe'",
      "application = '\\Windows\\..\\Windows\\echo.exe'",
      "application = X'5c57696e646f77735c6563686f2e657865'",  // a blob, not text
      "kind = 1",
      "kind = 'two'",
  };
  for (const std::string& change : kDamage) {
    // Every row starts out valid and due, so the one change is the only thing that can keep it
    // from running.
    os::NotificationHandle handle = Register(u"\\Windows\\echo.exe", u"-T", kNoon);
    ASSERT_NE(handle, 0u);
    Damage("UPDATE notifications SET " + change + " WHERE id = " + std::to_string(handle));
    damaged.push_back(handle);
  }
  clock.Advance(3600 * 1000);
  EXPECT_EQ(os::RunDueNotifications(), 0);
  // A file that was never written reads as empty, so this shows that no echo ran.
  EXPECT_TRUE(phone.ReadHostFile("echo_args.txt").empty());

  // They stay listed, show no details, and can be removed.
  EXPECT_EQ(Handles(), damaged);
  for (os::NotificationHandle handle : damaged) {
    InfoBuffer buffer;
    EXPECT_FALSE(os::GetUserNotification(handle, sizeof(buffer.bytes), nullptr, buffer.bytes));
    EXPECT_TRUE(os::ClearUserNotification(handle));
  }
  EXPECT_TRUE(Handles().empty());
}

TEST(Notifications, WithoutAWorkingDatabaseNothingIsRegistered) {
  testing_support::TempPhone phone;
  // Replaces the database file with 4096 bytes that are no database. The calls below must then
  // report failure or zero instead of crashing.
  phone.WriteHostFile(".phone/phone.db", std::string(4096, 'x'));
  EXPECT_EQ(Register(u"\\a.exe", u"-T", kNoon), 0u);
  uint32_t needed = 5;
  EXPECT_FALSE(os::GetUserNotificationHandles(nullptr, 0, &needed));
  EXPECT_EQ(os::RunDueNotifications(), 0);
}

}  // namespace
