#include "quern/file_dates.h"

#include <gtest/gtest.h>

namespace quern {
namespace {

dos::DosDateTime at_hour(int hour) {
  dos::LocalTime t;
  t.year = 2000;
  t.hour = hour;
  return dos::DosDateTime::from(t);
}

// The answers must not change when a directory is read as a whole.
TEST(FileDates, AnswersAreTheSameBeforeAndAfterTheDirectoryIsRead) {
  dos::FakeFileSystem fs;
  fs.put("Main.ADB", "", at_hour(1));
  fs.put("src\\p.ads", "", at_hour(2));
  for (int i = 0; i < FileDates::lookups_before_search + 5; ++i)
    fs.put("f" + std::to_string(i) + ".obj", "", at_hour(3));
  FileDates dates(fs);
  for (int round = 0; round < 2 * FileDates::lookups_before_search; ++round) {
    EXPECT_EQ(dates.time_of("main.adb"), at_hour(1)) << round;
    EXPECT_EQ(dates.time_of("Main.ADB"), at_hour(1)) << round;
    EXPECT_EQ(dates.time_of("src\\P.ADS"), at_hour(2)) << round;
    EXPECT_EQ(dates.time_of("missing.obj"), std::nullopt) << round;
    EXPECT_EQ(dates.time_of("nosuch\\x.obj"), std::nullopt) << round;
    EXPECT_EQ(dates.time_of(""), std::nullopt) << round;
  }
  // The dates of one pass: a later change is not seen.
  fs.set_time("Main.ADB", at_hour(9));
  EXPECT_EQ(dates.time_of("main.adb"), at_hour(1));
  EXPECT_EQ(FileDates(fs).time_of("main.adb"), at_hour(9));
}

}  // namespace
}  // namespace quern
