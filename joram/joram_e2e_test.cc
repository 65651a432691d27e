// The built joram on real files, alone and against tallo with KXLOCK on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "dos/files.h"
#include "dos/testing.h"
#include "joram/library_fixture.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;
using dos::testing::RunOptions;
using dos::testing::RunOutput;
using dos::testing::TempDir;
using ::testing::HasSubstr;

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
  dir.write("work/ada.lib", fixture::Library().unit("main").bytes());
  dir.write("lib1/ada.lib", fixture::Library().unit("util").bytes());

  RunOutput joram = run(program_path("joram"), {"..\\lib1\\ada.lib"}, in(dir, "work"));
  EXPECT_EQ(joram.exit_code, 0) << joram.out;
  EXPECT_EQ(joram.out, "");

  RunOutput tallo = run(program_path("tallo"), {"-ak"}, in(dir, "work"));
  EXPECT_EQ(tallo.exit_code, 0) << tallo.out;
  EXPECT_THAT(tallo.out, HasSubstr("Links to:\n  ..\\lib1\\ada.lib\n"));
  EXPECT_THAT(tallo.out, HasSubstr("Package util"));
}

TEST(JoramProgram, SkippedNameDoesNotWaitOnItsOwnEarlierOpen) {
  TempDir dir;
  fixture::Library other_machine;
  other_machine.machine_code = 14;
  dir.write("ada.lib", fixture::Library().unit("main").bytes());
  dir.write("good.lib", fixture::Library().unit("one").bytes());
  dir.write("bad.lib", other_machine.bytes());
  RunOptions options = in(dir, "", true);
  options.timeout_seconds = 10;
  RunOutput joram = run(program_path("joram"), {"good.lib", "bad.lib"}, options);
  EXPECT_EQ(joram.exit_code, 1);
  EXPECT_EQ(joram.out, "joram: current library not compatible with \"bad.lib\"\n");
}

TEST(JoramProgram, TalloWaitsWhileJoramHoldsTheLibrary) {
  TempDir dir;
  dir.write("ada.lib", fixture::Library().unit("main").link("", "lib2.lib").bytes());
  dir.write("lib1.lib", fixture::Library().unit("one").bytes());
  dir.write("lib2.lib", fixture::Library().unit("two").bytes());
  dos::FileSystem& fs = dos::host_file_system();

  // Holding lib2.lib keeps joram waiting in the middle of its update, with
  // the current library open and locked.
  auto holder = fs.open(dir.file("lib2.lib"), dos::Access::read_write, dos::Sharing::deny_read_write);
  ASSERT_TRUE(holder.ok());
  auto joram = std::async(std::launch::async,
                          [&] { return run(program_path("joram"), {"lib1.lib"}, in(dir, "", true)); });
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    auto probe = fs.open(dir.file("ada.lib"), dos::Access::read, dos::Sharing::deny_write);
    held = !probe.ok() && probe.error() == dos::DosError::access_denied;
    if (probe.ok()) (*probe)->close();
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  auto tallo = std::async(std::launch::async, [&] { return run(program_path("tallo"), {"-k"}, in(dir, "", true)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  (*holder)->close();

  RunOutput joram_output = joram.get();
  RunOutput tallo_output = tallo.get();
  EXPECT_EQ(joram_output.exit_code, 0);
  EXPECT_EQ(joram_output.out, "...waiting for access to file \"lib2.lib\"\n");
  EXPECT_EQ(tallo_output.exit_code, 0);
  EXPECT_THAT(tallo_output.out, HasSubstr("...waiting for access to file \"ada.lib\"\n"));
  EXPECT_THAT(tallo_output.out, HasSubstr("Links to:\n  lib1.lib\n  lib2.lib\n"));
}

}  // namespace
