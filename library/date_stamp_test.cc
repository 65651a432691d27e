/*
 * Checks the date conversions against each other and against known dates, then the printed form
 * and the ordering of stamps.
 */
#include "library/date_stamp.h"

#include <gtest/gtest.h>

namespace library {
namespace {

TEST(DateStamp, DayNumbersAndCalendarDatesAgree) {
  EXPECT_EQ(day_number(1858, 11, 16), 0);
  EXPECT_EQ(day_number(1970, 1, 1), kUnixEpochDay);
  EXPECT_EQ(weekday(0), 2);  // a Tuesday
  EXPECT_EQ(weekday(kUnixEpochDay), 4);
  // The range starts before 1 March of year 0, so it also covers the rounding of negative values.
  for (int32_t day = -800000; day <= 800000; day += 997) {
    CalendarDate date = calendar_date(day);
    ASSERT_EQ(day_number(int(date.year), date.month, date.day), day) << day;
  }
  CalendarDate leap = calendar_date(day_number(2000, 2, 29));
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

TEST(DateStamp, FormatsAsStored) {
  EXPECT_EQ(format_stamp({0, 0, 0}), "Tue Nov 16 1858 00:00:00");
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the tick of 9 is not printed.
  EXPECT_EQ(format_stamp({kUnixEpochDay, 3723, 9}), "Thu Jan  1 1970 01:02:03");
  EXPECT_EQ(format_stamp({61396, 86399, 0}), "Mon Dec 21 2026 23:59:59");
  // Damaged stamps print without failing.
  EXPECT_FALSE(format_stamp({INT32_MIN, -5, 0}).empty());
  EXPECT_FALSE(format_stamp({INT32_MAX, INT32_MAX, 0}).empty());
}

TEST(DateStamp, StampsCompareDayThenSecondsThenTick) {
  EXPECT_LT((DateStamp{1, 500, 9}), (DateStamp{2, 0, 0}));
  EXPECT_LT((DateStamp{1, 5, 9}), (DateStamp{1, 6, 0}));
  EXPECT_LT((DateStamp{1, 5, 1}), (DateStamp{1, 5, 2}));
  // Twenty years with five leap days are 7305 days; 3600 + 120 + 4 gives 3724.
  EXPECT_EQ(stamp_from_dos_time(dos::DosDateTime::from(dos::LocalTime{1990, 1, 1, 1, 2, 4})),
            (DateStamp{kUnixEpochDay + 7305, 3724, 0}));
}

}  // namespace
}  // namespace library
