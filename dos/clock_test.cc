/*
 * Checks date packing, the ticking clock and the host services for memory size, break holding and
 * printing. The break and printer cases act on the real process and on a temporary directory.
 * Changing KXPRN between prints shows that one printer object looks up its destination at print
 * time.
 */
#include "dos/clock.h"

#include <gtest/gtest.h>

#include "dos/break_flag.h"
#include "dos/environment.h"
#include "dos/printer.h"
#include "dos/testing.h"

namespace dos {
namespace {

TEST(Clock, DosDateTimePacking) {
  LocalTime t{2026, 12, 21, 23, 59, 59};
  DosDateTime d = DosDateTime::from(t);
  EXPECT_EQ(d.year(), 2026);
  EXPECT_EQ(d.month(), 12);
  EXPECT_EQ(d.day(), 21);
  EXPECT_EQ(d.hour(), 23);
  EXPECT_EQ(d.minute(), 59);
  // DOS stores seconds halved: 59 packs as 29 and reads back as 58.
  EXPECT_EQ(d.second(), 58);
  EXPECT_EQ(d.to_local_time().weekday, 1);  // a Monday
  EXPECT_LT(DosDateTime::from(LocalTime{1990, 1, 1}), d);
}

TEST(Clock, SettableClockTicks) {
  SettableClock clock(LocalTime{1995, 6, 1, 12, 0, 0}, 2);
  EXPECT_EQ(clock.now().second, 0);
  EXPECT_EQ(clock.now().second, 2);
  EXPECT_GE(system_clock().now().year, 2024);
}

TEST(HostServices, MemorySizeAndBreakFlag) {
  EXPECT_EQ(memory_kilobytes(FakeEnvironment{}), 640);
  EXPECT_EQ(memory_kilobytes(FakeEnvironment({{"KXMEM", "512"}})), 512);
  // A value that is no number falls back to the 640 default.
  EXPECT_EQ(memory_kilobytes(FakeEnvironment({{"KXMEM", "junk"}})), 640);
  BreakFlag& flag = host_break_flag();
  EXPECT_TRUE(flag.on());
  {
    BreakHold hold(flag);
    EXPECT_FALSE(flag.on());
  }
  // The hold's destructor must restore the flag, or the signals stay blocked for later tests.
  EXPECT_TRUE(flag.on());
}

TEST(HostServices, PrinterDestinations) {
  dos::testing::TempDir dir;
  FakeEnvironment env;
  auto printer = make_host_printer(env);
  EXPECT_EQ(printer->print("x"), DosError::drive_not_ready);
  env.set("KXPRN", dir.file("prn.txt"));
  EXPECT_EQ(printer->print("ab"), DosError::none);
  EXPECT_EQ(printer->print("c"), DosError::none);
  EXPECT_EQ(*dir.read("prn.txt"), "abc");
  env.set("KXPRN", "|cat > " + dir.file("piped.txt"));
  EXPECT_EQ(printer->print("page\f"), DosError::none);
  EXPECT_EQ(*dir.read("piped.txt"), "page\f");
  env.set("KXPRN", "|exit 1");
  EXPECT_EQ(printer->print("lost?"), DosError::write_fault);  // reported, never dropped silently
}

}  // namespace
}  // namespace dos
