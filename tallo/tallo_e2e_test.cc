// The built tallo on real files.
#include <gtest/gtest.h>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/testing.h"
#include "library/messages.h"
#include "library/store.h"
#include "library/test_support.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;

// ada.lib in `dir` with the units zeta (depending on alpha) and alpha.
void write_library(const dos::testing::TempDir& dir) {
  library::Messages messages("tallo", std::cout);
  library::Store store(dos::host_file_system(), dos::process_environment(), messages);
  store.create_library(dir.file("ada.lib"), library::fresh_header(library::DateStamp{40588, 0, 0}));
  // zeta goes in first, so a listing with alpha on top shows that the lister sorts by name.
  library::UnitEntry* zeta = library::testing::make_unit(*store.main_library(), "zeta");
  library::UnitEntry* alpha = library::testing::make_unit(*store.main_library(), "alpha", library::KIND_SUBPROGRAM);
  library::testing::depend(zeta->dependencies, alpha);
  store.write_library(true);
}

// Runs the built program in the library's directory, first with the default library name and then
// with a missing and a damaged file. Messages share standard output with the listing, so the
// expected texts hold both in order.
TEST(TalloProgram, ListsTheLibraryOfTheCurrentDirectory) {
  dos::testing::TempDir dir;
  write_library(dir);
  dos::testing::RunOptions options;
  options.directory = dir.path();
  auto plain = run(program_path("tallo"), {}, options);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.out, "Subprogram alpha\nPackage zeta\n");
  // -x is reported without stopping the run, and ZETA finds zeta because unit names are
  // lower-cased.
  auto deps = run(program_path("tallo"), {"-o", "d", "-x", "ZETA"}, options);
  EXPECT_EQ(deps.exit_code, 0);
  EXPECT_EQ(deps.out, "tallo: illegal option \"x\"\nPackage zeta\n  Dependent on: alpha\n");
  auto missing = run(program_path("tallo"), {"-L", "other.lib"}, options);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "tallo: cannot read program library \"other.lib\"\n");
  dir.write("bad.lib", library::testing::Bytes().header(11).i(12).out);
  // This file can be read but its contents are rejected, so the message differs from that for a
  // missing file while the exit code is again 1.
  auto bad = run(program_path("tallo"), {"-L", "bad.lib"}, options);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "tallo: bad library; library entry code out of range\n");
}

// Holds ada.lib open in this process while the program starts in a terminal session, then lets go
// and expects the usual listing.
TEST(TalloProgram, WaitsInATerminalWhileAnotherProcessHoldsTheLibrary) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  write_library(dir);
  auto holder = dos::host_file_system().open(dir.file("ada.lib"), dos::Access::read_write,
                                             dos::Sharing::deny_read_write);
  ASSERT_TRUE(holder.ok());
  dos::testing::TmuxSession session("KXLOCK=ON " + program_path("tallo"), 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("...waiting for access to file \"ada.lib\""));
  // The session must still be running here; a program that gave up on the held file would have
  // ended.
  EXPECT_FALSE(session.ended());
  holder.value()->close();
  holder.value().reset();
  ASSERT_TRUE(session.wait_for("Package zeta", 10000)) << session.capture();
  EXPECT_NE(session.capture().find("Subprogram alpha"), std::string::npos);
}

}  // namespace
