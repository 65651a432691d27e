// The clock and DOS date and time forms.
#pragma once

#include <cstdint>
#include <memory>

namespace dos {

// A local calendar time as DOS functions 2Ah/2Ch give it.
struct LocalTime {
  int year = 1980;      // full year
  int month = 1;        // 1-12
  int day = 1;          // 1-31
  int hour = 0;         // 0-23
  int minute = 0;       // 0-59
  int second = 0;       // 0-59
  int hundredths = 0;   // 0-99
  int weekday = 2;      // 0 = Sunday (1 January 1980 was a Tuesday)

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The packed date and time of a directory entry (function 5700h).
struct DosDateTime {
  uint16_t date = 0;  // bits 15-9 year-1980, 8-5 month, 4-0 day
  uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 seconds/2

  int year() const { return 1980 + (date >> 9); }
  int month() const { return (date >> 5) & 15; }
  int day() const { return date & 31; }
  int hour() const { return time >> 11; }
  int minute() const { return (time >> 5) & 63; }
  int second() const { return (time & 31) * 2; }
  static DosDateTime from(const LocalTime& t);
  LocalTime to_local_time() const;

  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
  friend auto operator<=>(const DosDateTime& a, const DosDateTime& b) {
    return (uint32_t(a.date) << 16 | a.time) <=> (uint32_t(b.date) << 16 | b.time);
  }
};

// Seconds since the host epoch <-> local time, through the host's time zone.
LocalTime local_time_from_epoch(int64_t seconds, int hundredths = 0);
int64_t epoch_from_local_time(const LocalTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};

// The host clock in local time.
Clock& system_clock();

// A clock tests set; every call to now() advances it by `tick_seconds`.
class SettableClock : public Clock {
 public:
  explicit SettableClock(LocalTime start = {}, int tick_seconds = 0)
      : epoch_(epoch_from_local_time(start)), tick_(tick_seconds) {}
  LocalTime now() override;
  void set(const LocalTime& t) { epoch_ = epoch_from_local_time(t); }
  void advance(int seconds) { epoch_ += seconds; }
  int64_t epoch() const { return epoch_; }

 private:
  int64_t epoch_;
  int tick_;
};

}  // namespace dos
