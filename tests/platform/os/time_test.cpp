/*
 * Checks the conversion between calendar records and file times, which count 100-nanosecond units
 * from 1 January 1601. Known pairs pin the scale, and further tests cover carries, leap years,
 * refused input and a day-by-day walk through 400 years. Most tests build their records with At
 * and convert in both directions.
 */
#include "platform/os/time.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that tests can write plain literals, including impossible ones such as month 13,
// without narrowing errors. The day of week is not set, since the conversion to a file time
// ignores it.
os::SystemTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int ms = 0) {
  os::SystemTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = static_cast<uint16_t>(second);
  t.milliseconds = static_cast<uint16_t>(ms);
  return t;
}

TEST(SystemTime, KnownCountsAndDaysOfWeek) {
  struct Case {
    os::SystemTime time;
    uint64_t fileTime;
    int dayOfWeek;
  };
  // Days of the week count from Sunday as 0. The Unix epoch lies 134774 days after 1601, and at
  // 864000000000 units a day that gives 116444736000000000. The last row is the final millisecond
  // of the last year accepted.
  const Case cases[] = {
      {At(1601, 1, 1), 0, 1},                      // the epoch, a Monday
      {At(1970, 1, 1), 116444736000000000ull, 4},  // the Unix epoch, a Thursday
      {At(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ull, 2},
      {At(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ull, 2},
      {At(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
  };
  for (const Case& c : cases) {
    // Starts at 1 because the epoch's right answer is 0, which an untouched zero would match.
    uint64_t fileTime = 1;
    ASSERT_TRUE(os::SystemTimeToFileTime(c.time, fileTime)) << c.time.year;
    EXPECT_EQ(fileTime, c.fileTime) << c.time.year;
    os::SystemTime back;
    ASSERT_TRUE(os::FileTimeToSystemTime(fileTime, back));
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.minute, c.time.minute);
    EXPECT_EQ(back.second, c.time.second);
    EXPECT_EQ(back.milliseconds, c.time.milliseconds);
    EXPECT_EQ(back.dayOfWeek, c.dayOfWeek) << c.time.year;
  }
}

TEST(SystemTime, FifteenMinutesAfterNewYearsEve) {
  os::SystemTime evening = At(2023, 12, 31, 23, 50);
  evening.dayOfWeek = 3;  // wrong on purpose: the record's own day of week is ignored
  uint64_t fileTime = 0;
  ASSERT_TRUE(os::SystemTimeToFileTime(evening, fileTime));
  os::SystemTime next;
  // The sum is done on the count, so the carry from minute to year comes from the conversion back:
  // 23:50 plus 900 seconds is 00:05 the next year.
  ASSERT_TRUE(os::FileTimeToSystemTime(fileTime + 15 * 60 * os::kFileTimePerSecond, next));
  EXPECT_EQ(next.year, 2024);
  EXPECT_EQ(next.month, 1);
  EXPECT_EQ(next.day, 1);
  EXPECT_EQ(next.hour, 0);
  EXPECT_EQ(next.minute, 5);
  EXPECT_EQ(next.dayOfWeek, 1);  // Monday
}

TEST(SystemTime, LeapDays) {
  struct Case {
    int year;
    bool leap;
  };
  // 1900 and 2100 divide by 100 but not by 400, so they are common years; 2000 divides by 400 and
  // is a leap year.
  const Case cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(os::IsLeapYear(c.year), c.leap) << c.year;
    uint64_t fileTime = 0;
    EXPECT_EQ(os::SystemTimeToFileTime(At(c.year, 2, 29), fileTime), c.leap) << c.year;
    // The day after 28 February is 29 February only in a leap year.
    ASSERT_TRUE(os::SystemTimeToFileTime(At(c.year, 2, 28, 12), fileTime));
    os::SystemTime next;
    ASSERT_TRUE(os::FileTimeToSystemTime(fileTime + os::kFileTimePerDay, next));
    EXPECT_EQ(next.month, c.leap ? 2 : 3) << c.year;
    EXPECT_EQ(next.day, c.leap ? 29 : 1) << c.year;
  }
}

TEST(SystemTime, InvalidRecordsFail) {
  // Each record has one thing wrong: a year just outside 1601 to 30827, or a month, day or time
  // field just past its limit.
  const os::SystemTime invalid[] = {
      At(1600, 12, 31),
      At(30828, 1, 1),
      At(2024, 0, 1),
      At(2024, 13, 1),
      At(2024, 4, 31),
      At(2024, 1, 0),
      At(2023, 2, 29),
      At(2024, 1, 1, 24),
      At(2024, 1, 1, 0, 60),
      At(2024, 1, 1, 0, 0, 60),
      At(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const os::SystemTime& t : invalid) {
    // The 42 must survive, as a failed conversion leaves its output alone.
    uint64_t fileTime = 42;
    EXPECT_FALSE(os::SystemTimeToFileTime(t, fileTime))
        << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
        << t.second << "." << t.milliseconds;
    EXPECT_EQ(fileTime, 42u);
  }
  os::SystemTime untouched = At(2000, 1, 1);
  // A count with the top bit set is refused, and the record keeps its old value.
  EXPECT_FALSE(os::FileTimeToSystemTime(0x8000000000000000ull, untouched));
  EXPECT_EQ(untouched.year, 2000);
}

TEST(SystemTime, EveryDayOfFourCenturiesRoundTrips) {
  uint64_t fileTime = 0;
  ASSERT_TRUE(os::SystemTimeToFileTime(At(1999, 12, 31), fileTime));
  int dayOfWeek = 5;  // 31 December 1999 was a Friday
  int year = 1999, month = 12, day = 31;
  // 146097 is 400 * 365 + 97 leap days, one whole Gregorian cycle, so every leap year case comes
  // up. The date and weekday are stepped here by hand and compared with the converted ones.
  for (int i = 0; i < 146097; ++i) {
    fileTime += os::kFileTimePerDay;
    dayOfWeek = (dayOfWeek + 1) % 7;
    if (++day > os::DaysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    os::SystemTime t;
    // ASSERT stops at the first bad day, where EXPECT could report thousands.
    ASSERT_TRUE(os::FileTimeToSystemTime(fileTime, t));
    ASSERT_EQ(t.year, year);
    ASSERT_EQ(t.month, month);
    ASSERT_EQ(t.day, day);
    ASSERT_EQ(t.dayOfWeek, dayOfWeek);
    uint64_t back = 0;
    ASSERT_TRUE(os::SystemTimeToFileTime(t, back));
    ASSERT_EQ(back, fileTime);
  }
}

}  // namespace
