// The built embry on real files: concurrent updates with KXLOCK on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/testing.h"
#include "library/messages.h"
#include "library/store.h"
#include "library/test_support.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;
using dos::testing::RunOptions;
using dos::testing::RunOutput;
using dos::testing::TempDir;
using ::testing::UnorderedElementsAreArray;

TEST(EmbryProgram, EightConcurrentUpdatesAllLand) {
  TempDir dir;
  dir.write("ada.lib", library::testing::StoredLibrary().unit("mylib").unit("other").bytes());
  RunOptions options;
  options.directory = dir.path();
  options.env["KXLOCK"] = "ON";
  // Runs that meet wait 1, 2, 4, 8 and 16 seconds, then 1 again.
  options.timeout_seconds = 120;

  std::vector<std::future<RunOutput>> runs;
  std::vector<std::string> items;
  for (int i = 0; i < 8; ++i) {
    items.push_back("item" + std::to_string(i) + ".obj");
    runs.push_back(std::async(std::launch::async, [&, item = items.back()] {
      return run(program_path("embry"), {"-a", "mylib", item}, options);
    }));
  }
  for (auto& r : runs) {
    RunOutput output = r.get();
    EXPECT_EQ(output.exit_code, 0) << output.out;
    std::istringstream lines(output.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line, "...waiting for access to file \"ada.lib\"");
  }

  std::ostringstream messages;
  library::set_message_output(&messages);
  dos::FakeEnvironment env;
  library::Store store(dos::host_file_system(), env);
  ASSERT_TRUE(store.open_library(dir.file("ada.lib"), {.without_links = true}));
  library::set_message_output(nullptr);
  std::vector<std::string> stored;
  for (const library::AugmentItem& item : store.find_unit(*store.main_library(), "mylib")->object_augments) {
    EXPECT_EQ(item.augment_kind, library::AUGMENT_AFTER);
    stored.push_back(item.augment_text);
  }
  EXPECT_THAT(stored, UnorderedElementsAreArray(items));
}

TEST(EmbryProgram, TheListerShowsTheItems) {
  TempDir dir;
  dir.write("ada.lib", library::testing::StoredLibrary().unit("mylib").bytes());
  RunOptions options;
  options.directory = dir.path();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"mylib", "x.obj"}, {"-a", "mylib", "y.obj"}, {"-e", "all", "graph.lib"}}) {
    RunOutput embry = run(program_path("embry"), args, options);
    EXPECT_EQ(embry.exit_code, 0) << embry.out;
    EXPECT_EQ(embry.out, "");
  }
  RunOutput tallo = run(program_path("tallo"), {"-h", "-o", "m"}, options);
  EXPECT_THAT(tallo.out, ::testing::HasSubstr("\nAugmented link command: <obj> <lib> graph.lib\n"));
  EXPECT_THAT(tallo.out, ::testing::HasSubstr("\n  Augmented object: x.obj <obj> y.obj\n"));
}

TEST(EmbryProgram, RefusedWriteLeavesEveryByte) {
  TempDir dir;
  library::testing::StoredLibrary lib;
  lib.unit("mylib").link("", "gone.lib");
  lib.units[0].nonlocal_dependencies = {{"lost", "gone.lib"}};
  dir.write("ada.lib", lib.bytes());
  RunOptions options;
  options.directory = dir.path();
  RunOutput embry = run(program_path("embry"), {"mylib", "x.obj"}, options);
  EXPECT_EQ(embry.exit_code, 1);
  EXPECT_EQ(embry.out,
            "embry: missing library \"gone.lib\"\n"
            "embry: missing non-local dependency \"lost\"\n");
  EXPECT_EQ(dir.read("ada.lib"), lib.bytes());
}

}  // namespace
