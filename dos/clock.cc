/*
 * Converts between calendar fields, packed DOS date and time words and seconds since the epoch,
 * and supplies the host clock and the settable one. Both clocks build their result with
 * local_time_from_epoch, so the host's time zone shapes each. A settable clock keeps only a second
 * count, which a given calendar time reaches through mktime.
 */
#include "dos/clock.h"

#include <ctime>
#include <sys/time.h>

namespace dos {

DosDateTime DosDateTime::from(const LocalTime& t) {
  DosDateTime d;
  // Years clamp to the seven-bit range, so 1975 packs as 1980; the other fields are masked
  // instead.
  int year = t.year < 1980 ? 0 : (t.year > 2107 ? 127 : t.year - 1980);
  d.date = static_cast<uint16_t>(year << 9 | (t.month & 15) << 5 | (t.day & 31));
  d.time = static_cast<uint16_t>((t.hour & 31) << 11 | (t.minute & 63) << 5 | ((t.second / 2) & 31));
  return d;
}

LocalTime DosDateTime::to_local_time() const {
  LocalTime t;
  t.year = year();
  t.month = month();
  t.day = day();
  t.hour = hour();
  t.minute = minute();
  t.second = second();
  t.hundredths = 0;
  // Weekday by Zeller's congruence on the stored date.
  int m = t.month < 3 ? t.month + 12 : t.month;
  int y = t.month < 3 ? t.year - 1 : t.year;
  // For 21 December 2026 the sum is 2571, h is 2 and the weekday becomes 1, Monday.
  int h = (t.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  t.weekday = (h + 6) % 7;
  return t;
}

LocalTime local_time_from_epoch(int64_t seconds, int hundredths) {
  time_t s = static_cast<time_t>(seconds);
  struct tm tm {};
  localtime_r(&s, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.hundredths = hundredths;
  t.weekday = tm.tm_wday;
  return t;
}

int64_t epoch_from_local_time(const LocalTime& t) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

namespace {

class SystemClock : public Clock {
 public:
  LocalTime now() override {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return local_time_from_epoch(tv.tv_sec, static_cast<int>(tv.tv_usec / 10000));
  }
};

}  // namespace

LocalTime SettableClock::now() {
  LocalTime t = local_time_from_epoch(epoch_);
  epoch_ += tick_;
  return t;
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace dos
