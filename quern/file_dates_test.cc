#include "quern/file_dates.h"

#include <gtest/gtest.h>

#include "dos/testing.h"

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
  for (int i = 0; i < FileDates::kLookupsBeforeSearch + 5; ++i)
    fs.put("f" + std::to_string(i) + ".obj", "", at_hour(3));
  FileDates dates(fs);
  for (int round = 0; round < 2 * FileDates::kLookupsBeforeSearch; ++round) {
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

// After a program has run, the dates kept are those the files have then:
// with the host's watcher only the changed entries are read again.
TEST(FileDates, ChangesMadeByAProgramAreSeenAfterARefresh) {
  dos::testing::TempDir dir;
  dos::FileSystem& fs = dos::host_file_system();
  const std::string base = dir.path() + "/";
  for (int i = 0; i < FileDates::kLookupsBeforeSearch + 5; ++i) {
    dir.write("f" + std::to_string(i) + ".ads", "");
    dir.set_mtime("f" + std::to_string(i) + ".ads", 946720800);  // 2000-01-01 10:00 UTC
  }
  for (bool keep : {true, false}) {
    FileDates dates(fs, keep);
    auto before = dates.time_of(base + "f1.ads");
    ASSERT_TRUE(before.has_value());
    for (int i = 0; i < FileDates::kLookupsBeforeSearch + 5; ++i) dates.time_of(base + "f" + std::to_string(i) + ".ads");
    dir.set_mtime("f1.ads", 978300000);  // 2001
    dir.write("new.ads", "");
    fs.remove(base + "f2.ads");
    dates.refresh();
    EXPECT_NE(dates.time_of(base + "f1.ads"), before) << keep;
    EXPECT_EQ(dates.time_of(base + "F1.ADS"), dates.time_of(base + "f1.ads")) << keep;
    EXPECT_TRUE(dates.exists(base + "new.ads")) << keep;
    EXPECT_FALSE(dates.exists(base + "f2.ads")) << keep;
    EXPECT_EQ(dates.time_of(base + "f3.ads"), before) << keep;
    dir.write("f2.ads", "");
    dir.set_mtime("f1.ads", 946720800);
    fs.remove(base + "new.ads");
  }
}

}  // namespace
}  // namespace quern
