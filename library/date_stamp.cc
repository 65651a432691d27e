/*
 * Converts between day numbers and calendar dates, and builds and prints date stamps. Both
 * conversions count years from March, so that the leap day falls at the end of a year, and share
 * the offset 678881, which must stay the same in both. Stamps are built through day_number and
 * printed through calendar_date and weekday.
 */
#include "library/date_stamp.h"

namespace library {
namespace {

// Division rounding towards minus infinity, so that days before the epoch
// of the algorithm still convert.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// For a positive b the result is 0 to b - 1, also for negative a: floor_mod(-1, 7) is 6.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

void append_two_digits(std::string& out, int64_t value) {
  if (value >= 0 && value < 10) out += '0';
  out += std::to_string(value);
}

}  // namespace

CalendarDate calendar_date(int32_t day_number) {
  // Widened before the addition to avoid overflow; j is 1 on 1 March of year 0.
  int64_t j = int64_t(day_number) + 678881;
  // 400 years have 146097 days, so y counts centuries; day 0 gives 18.
  int64_t y = floor_div(4 * j - 1, 146097);
  j = 4 * j - 1 - 146097 * y;
  int64_t t = floor_div(j, 4);
  j = floor_div(4 * t + 3, 1461);
  t = 4 * t + 3 - 1461 * j;
  t = floor_div(t + 4, 4);
  int64_t m = floor_div(5 * t - 3, 153);
  CalendarDate date;
  date.day = int(floor_div((5 * t - 3 - 153 * m) + 5, 5));
  date.year = 100 * y + j;
  // Months 0 to 9 are March to December; 10 and 11 belong to the next calendar year.
  if (m < 10) {
    date.month = int(m + 3);
  } else {
    date.month = int(m - 9);
    date.year += 1;
  }
  return date;
}

// For 1 January 1970, m is 10 and y is 1969: 693960 + 25202 + 306 + 1 - 678881 = 40588.
int32_t day_number(int year, int month, int day) {
  // Inverse of the algorithm above: months counted from March.
  int64_t y = year, m = month;
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  int64_t c = floor_div(y, 100);
  int64_t ya = y - 100 * c;
  int64_t days = floor_div(146097 * c, 4) + floor_div(1461 * ya, 4) + floor_div(153 * m + 2, 5) + day - 678881;
  return int32_t(days);
}

int weekday(int32_t day_number) { return int(floor_mod(int64_t(day_number) + 2, 7)); }

DateStamp stamp_from_local_time(const dos::LocalTime& time, int32_t tick) {
  return DateStamp{day_number(time.year, time.month, time.day), time.hour * 3600 + time.minute * 60 + time.second,
                   tick};
}

DateStamp stamp_from_dos_time(const dos::DosDateTime& time) {
  return DateStamp{day_number(time.year(), time.month(), time.day()),
                   time.hour() * 3600 + time.minute() * 60 + time.second(), 0};
}

DateStamp stamp_now(dos::Clock& clock) {
  dos::LocalTime now = clock.now();
  // The hundredths order stamps taken within one second.
  return stamp_from_local_time(now, now.hundredths);
}

std::string format_stamp(const DateStamp& stamp) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  CalendarDate date = calendar_date(stamp.day);
  std::string out;
  out.reserve(24);
  out += kWeekdays[weekday(stamp.day)];
  out += ' ';
  out += kMonths[(date.month + 11) % 12];
  out += ' ';
  if (date.day < 10) out += ' ';
  out += std::to_string(date.day);
  out += ' ';
  out += std::to_string(date.year);
  out += ' ';
  // The range is not checked: -5 prints as 00:00:-5.
  int64_t seconds = stamp.seconds;
  append_two_digits(out, seconds / 3600);
  out += ':';
  append_two_digits(out, seconds / 60 % 60);
  out += ':';
  append_two_digits(out, seconds % 60);
  return out;
}

}  // namespace library
