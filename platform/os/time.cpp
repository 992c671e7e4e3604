/*
 * Turns calendar records into counts of 100-nanosecond units since 1601 and back. Both directions
 * pass through a day number: DaysFromCivil and CivilFromDays undo each other, and kEpochDays
 * shifts between their origin and 1601. The time of day is split off and handled by plain
 * division. A refused input returns false before the output is written.
 */
#include "platform/os/time.h"

namespace os {

namespace {

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;
constexpr uint64_t kLargestFileTime = 0x7FFF'FFFF'FFFF'FFFFull;

// Days from 1 March of year 0 (proleptic Gregorian) to the given date; the
// year starting in March puts the leap day at the end of it.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // January and February belong to the year that began the March before.
  year -= month <= 2;
  const int64_t era = year / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March as 0, and the fraction yields the days before each: April (1) gives
  // 155 / 5 = 31, May (2) gives 308 / 5 = 61.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra);
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  const int64_t era = days / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days so that dividing by 365 gives the year; the last term keeps day
  // 146096, the leap day ending the 400 years, in year 399.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// 1 January 1601 falls in March-based year 1600: 4 * 146097 + 306 = 584694.
const int64_t kEpochDays = DaysFromCivil(kFirstYear, 1, 1);

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool SystemTimeToFileTime(const SystemTime& time, uint64_t& fileTime) {
  if (time.year < kFirstYear || time.year > kLastYear) return false;
  // DaysInMonth gives 0 for a bad month, so this refuses the month as well as the day.
  if (time.day < 1 || time.day > DaysInMonth(time.year, time.month)) return false;
  if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.milliseconds > 999) {
    return false;
  }
  const int64_t days = DaysFromCivil(time.year, time.month, time.day) - kEpochDays;
  const uint64_t seconds =
      static_cast<uint64_t>(days) * 86'400 + time.hour * 3600u + time.minute * 60u + time.second;
  fileTime = seconds * kFileTimePerSecond + time.milliseconds * kFileTimePerMillisecond;
  return true;
}

bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& time) {
  if (fileTime > kLargestFileTime) return false;
  const uint64_t days = fileTime / kFileTimePerDay;
  const uint64_t rest = fileTime % kFileTimePerDay;
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(static_cast<int64_t>(days) + kEpochDays, year, month, day);
  SystemTime result;
  // The largest count accepted above falls in year 30828, which fits 16 bits.
  result.year = static_cast<uint16_t>(year);
  result.month = static_cast<uint16_t>(month);
  result.day = static_cast<uint16_t>(day);
  // 1 January 1601 was a Monday.
  result.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
  const uint64_t seconds = rest / kFileTimePerSecond;
  result.hour = static_cast<uint16_t>(seconds / 3600);
  result.minute = static_cast<uint16_t>(seconds / 60 % 60);
  result.second = static_cast<uint16_t>(seconds % 60);
  result.milliseconds = static_cast<uint16_t>(rest % kFileTimePerSecond / kFileTimePerMillisecond);
  time = result;
  return true;
}

}  // namespace os
