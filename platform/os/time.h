// Date-time records and the phone's 64-bit time: counts of 100-nanosecond
// units since 1 January 1601. The phone keeps both in local time; nothing
// here knows about zones, the conversions are plain calendar arithmetic.
#pragma once

#include <cstdint>

namespace os {

// The phone's date-time record. dayOfWeek counts from Sunday (0) to
// Saturday (6); it is ignored when a record is converted to a count and
// filled in when a count is converted to a record.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;  // 1..12
  uint16_t dayOfWeek = 0;
  uint16_t day = 0;  // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

constexpr uint64_t kFileTimePerMillisecond = 10'000;
constexpr uint64_t kFileTimePerSecond = 10'000'000;
constexpr uint64_t kFileTimePerDay = 86'400 * kFileTimePerSecond;

bool IsLeapYear(int year);
// 28..31, or 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Fails (false, `fileTime` untouched) for a record the phone would refuse:
// year outside 1601..30827, month, day, hour, minute, second or
// milliseconds out of range (31 April, 29 February of a common year).
bool SystemTimeToFileTime(const SystemTime& time, uint64_t& fileTime);
// Fails for counts with the top bit set, as the phone does.
bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& time);

}  // namespace os
