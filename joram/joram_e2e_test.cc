// The built joram on real files, alone and against tallo with KXLOCK on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/files.h"
#include "dos/testing.h"
#include "library/test_support.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;
using dos::testing::RunOptions;
using dos::testing::RunOutput;
using dos::testing::TempDir;
using ::testing::HasSubstr;

// Options for running a program inside the test's directory or a subdirectory of it. KXLOCK is
// given explicitly in both cases, so a test states whether locking is on.
RunOptions in(const TempDir& dir, const std::string& sub = "", bool locking = false) {
  RunOptions options;
  options.directory = sub.empty() ? dir.path() : dir.file(sub);
  options.env["KXLOCK"] = locking ? std::optional<std::string>("on") : std::nullopt;
  options.timeout_seconds = 30;
  return options;
}

TEST(JoramProgram, LinksALibraryByARelativeDosName) {
  TempDir dir;
  dir.make_directory("work");
  dir.make_directory("lib1");
  dir.write("work/ada.lib", library::testing::StoredLibrary().unit("main").bytes());
  dir.write("lib1/ada.lib", library::testing::StoredLibrary().unit("util").bytes());

  // The name is relative to "work", where the program runs, and uses backslashes that must lead to
  // a real file on the host.
  RunOutput joram = run(program_path("joram"), {"..\\lib1\\ada.lib"}, in(dir, "work"));
  EXPECT_EQ(joram.exit_code, 0) << joram.out;
  EXPECT_EQ(joram.out, "");

  // A second program reads the result: the link must be stored as typed, and util can be listed
  // only by following it.
  RunOutput tallo = run(program_path("tallo"), {"-ak"}, in(dir, "work"));
  EXPECT_EQ(tallo.exit_code, 0) << tallo.out;
  EXPECT_THAT(tallo.out, HasSubstr("Links to:\n  ..\\lib1\\ada.lib\n"));
  EXPECT_THAT(tallo.out, HasSubstr("Package util"));
}

TEST(JoramProgram, SkippedNameDoesNotWaitOnItsOwnEarlierOpen) {
  TempDir dir;
  library::testing::StoredLibrary other_machine;
  // A machine code unlike that of the current library makes bad.lib the incompatible one.
  other_machine.machine_code = 14;
  dir.write("ada.lib", library::testing::StoredLibrary().unit("main").bytes());
  dir.write("good.lib", library::testing::StoredLibrary().unit("one").bytes());
  dir.write("bad.lib", other_machine.bytes());
  RunOptions options = in(dir, "", true);
  // If joram waited for a file it holds open itself, the wait would not end, so a shorter limit
  // makes that failure show sooner. The exact output check also rules out a waiting message.
  options.timeout_seconds = 10;
  RunOutput joram = run(program_path("joram"), {"good.lib", "bad.lib"}, options);
  EXPECT_EQ(joram.exit_code, 1);
  EXPECT_EQ(joram.out, "joram: current library not compatible with \"bad.lib\"\n");
}

// A command line for a terminal: the program with KXLOCK on, then its exit code.
std::string locked_command(const std::string& program, const std::string& args) {
  // The program path is quoted for the shell, but args are inserted as they are. The echo runs
  // after the program exits, so "rc=" doubles as the sign that it has finished.
  return "KXLOCK=on '" + program_path(program) + "' " + args + "; echo rc=$?";
}

TEST(JoramProgram, TalloWaitsWhileJoramHoldsTheLibrary) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // The existing link to lib2.lib is what brings joram to the held file.
  dir.write("ada.lib", library::testing::StoredLibrary().unit("main").link("", "lib2.lib").bytes());
  dir.write("lib1.lib", library::testing::StoredLibrary().unit("one").bytes());
  dir.write("lib2.lib", library::testing::StoredLibrary().unit("two").bytes());

  // Holding lib2.lib keeps joram waiting in the middle of its update, with
  // the current library open and locked.
  auto holder = dos::host_file_system().open(dir.file("lib2.lib"), dos::Access::read_write,
                                             dos::Sharing::deny_read_write);
  ASSERT_TRUE(holder.ok());
  dos::testing::TmuxSession joram(locked_command("joram", "lib1.lib"), 80, 25, dir.path());
  // tallo may start only after this message is seen; otherwise it could open ada.lib before joram
  // has it.
  ASSERT_TRUE(joram.wait_for("...waiting for access to file \"lib2.lib\"", 20000)) << joram.capture();
  dos::testing::TmuxSession tallo(locked_command("tallo", "-k"), 80, 25, dir.path());
  ASSERT_TRUE(tallo.wait_for("...waiting for access to file \"ada.lib\"", 20000)) << tallo.capture();
  (*holder)->close();

  // Closing the holder lets joram finish, which in turn releases ada.lib to tallo.
  ASSERT_TRUE(joram.wait_for("rc=", 30000)) << joram.capture();
  ASSERT_TRUE(tallo.wait_for("rc=", 30000)) << tallo.capture();
  // The exit code directly follows the waiting message, so joram printed nothing in between.
  EXPECT_THAT(joram.capture(), HasSubstr("\"lib2.lib\"\nrc=0\n"));
  const std::string listing = tallo.capture();
  // The new lib1.lib in the listing shows that tallo read the library after joram's update.
  EXPECT_THAT(listing, HasSubstr("Links to:\n  lib1.lib\n  lib2.lib\n"));
  EXPECT_THAT(listing, HasSubstr("rc=0"));
}

}  // namespace
