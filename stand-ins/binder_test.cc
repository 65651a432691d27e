/*
 * Compiles the sample units into an in-memory library and binds them, first with success, then
 * without one object and with a unit that is no main program.
 */
#include "stand-ins/binder.h"

#include <gtest/gtest.h>

#include "stand-ins/kit_fixture.h"

namespace standins {
namespace {

using testing::Kit;
using testing::sample;

TEST(StandInBinder, WritesTheExecutableOrFailsOnAMissingObject) {
  Kit k;
  sample(k);
  for (const char* file : {"q.ads", "p.ads", "p.adb", "p-run.adb", "main.adb"}) k.ada({file});
  // The word after -c must be skipped, or it would be taken as the unit.
  ASSERT_EQ(k.drem({"-c", "C:\\KIT\\ada", "main"}), 0) << k.out.str();
  EXPECT_TRUE(k.fs.exists("main.exe"));
  ASSERT_EQ(k.drem({"-o", "prog", "main"}), 0);
  EXPECT_TRUE(k.fs.exists("prog.exe"));
  k.fs.remove("p_run.obj");
  EXPECT_EQ(k.drem({"main"}), 1);
  EXPECT_EQ(k.out.str(), "drem: object file 'p_run.obj' is missing\n");
  k.out.str("");
  EXPECT_EQ(k.drem({"p"}), 1);
  EXPECT_EQ(k.out.str(), "drem: 'p' is not a main program of the library\n");
}

}  // namespace
}  // namespace standins
