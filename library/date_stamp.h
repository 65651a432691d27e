// Date stamps of the program library: a day number counted from
// 16 November 1858, the seconds since midnight and a tick that orders stamps
// taken in the same second.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "dos/clock.h"

namespace library {

struct DateStamp {
  int32_t day = 0;
  int32_t seconds = 0;  // 0..86399
  int32_t tick = 0;     // never displayed

  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 takes the defaulted <=> for a compare with 0.
  friend auto operator<=>(const DateStamp&, const DateStamp&) = default;
  friend bool operator==(const DateStamp&, const DateStamp&) = default;
};

// 1 January 1970 as a day number.
inline constexpr int32_t kUnixEpochDay = 40588;

struct CalendarDate {
  int64_t year = 1858;
  int month = 11;  // 1..12
  int day = 16;    // 1..31
};

// The calendar date of a day number (proleptic Gregorian, March-based
// algorithm); any 32-bit day number gives a date without overflow.
CalendarDate calendar_date(int32_t day_number);
// The day number of a calendar date.
int32_t day_number(int year, int month, int day);
// 0 = Sunday.
int weekday(int32_t day_number);

// The stamp of a local time; the tick is given by the caller.
DateStamp stamp_from_local_time(const dos::LocalTime& time, int32_t tick = 0);
// The stamp of a DOS file date and time, as the compiler compares sources.
DateStamp stamp_from_dos_time(const dos::DosDateTime& time);
// Now, by the given clock (the host's clock, from the program's main).
DateStamp stamp_now(dos::Clock& clock);

// "Tue Nov 16 1858 00:00:00": weekday, month, day (blank-padded), year and
// time, as stored (no time-zone adjustment).
std::string format_stamp(const DateStamp& stamp);

}  // namespace library
