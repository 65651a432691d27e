// The built embry on real files: concurrent updates with and without KXLOCK,
// updates killed at random moments, rewrites that change nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <sstream>
#include <thread>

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

// Runs one embry per item at once, each adding its item to mylib (after).
std::vector<RunOutput> add_concurrently(const std::vector<std::string>& items, const RunOptions& options) {
  std::vector<std::future<RunOutput>> runs;
  for (const std::string& item : items)
    runs.push_back(std::async(std::launch::async,
                              [&, item] { return run(program_path("embry"), {"-a", "mylib", item}, options); }));
  std::vector<RunOutput> outputs;
  for (auto& r : runs) outputs.push_back(r.get());
  return outputs;
}

std::vector<std::string> items_of_mylib(const TempDir& dir) {
  std::ostringstream out;
  library::Messages messages("embry", out);
  dos::FakeEnvironment env;
  library::Store store(dos::host_file_system(), env, messages);
  EXPECT_TRUE(store.open_library(dir.file("ada.lib"), {.without_links = true}));
  EXPECT_EQ(out.str(), "");
  std::vector<std::string> stored;
  for (const library::AugmentItem& item : store.find_unit(*store.main_library(), "mylib")->object_augments) {
    EXPECT_EQ(item.augment_kind, library::AUGMENT_AFTER);
    stored.push_back(item.augment_text);
  }
  return stored;
}

std::vector<std::string> numbered_items(int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back("item" + std::to_string(i) + ".obj");
  return items;
}

TEST(EmbryProgram, EightConcurrentUpdatesAllLand) {
  TempDir dir;
  dir.write("ada.lib", library::testing::StoredLibrary().unit("mylib").unit("other").bytes());
  RunOptions options;
  options.directory = dir.path();
  options.env["KXLOCK"] = "ON";
  // Runs that meet wait 1, 2, 4, 8 and 16 seconds, then 1 again.
  options.timeout_seconds = 120;

  const std::vector<std::string> items = numbered_items(8);
  for (const RunOutput& output : add_concurrently(items, options)) {
    EXPECT_EQ(output.exit_code, 0) << output.out;
    std::istringstream lines(output.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line, "...waiting for access to file \"ada.lib\"");
  }
  EXPECT_THAT(items_of_mylib(dir), UnorderedElementsAreArray(items));
}

// A library of `units` units (mylib first): some hundred blocks.
std::string large_library(int units) {
  library::testing::StoredLibrary lib;
  lib.unit("mylib");
  for (int n = 1; n < units; ++n) lib.unit("unit" + std::to_string(n));
  return lib.bytes();
}

std::string lister_output(const TempDir& dir) {
  RunOptions options;
  options.directory = dir.path();
  RunOutput tallo = run(program_path("tallo"), {"-h"}, options);
  EXPECT_EQ(tallo.exit_code, 0) << tallo.out;
  return tallo.out;
}

// The line of the lister that names the library's link command items.
std::string link_command_line(const std::string& listing) {
  size_t at = listing.find("Augmented link command:");
  return at == std::string::npos ? "" : listing.substr(at, listing.find('\n', at) - at);
}

// embry adds an item to the library's link command (which moves every
// later byte, so nearly every block changes) and is killed at a random
// moment; each time, the next tallo lists the library as it was before or
// as that update made it, never anything else.
TEST(EmbryProgram, KilledUpdatesLeaveTheOldOrTheNewLibrary) {
  TempDir dir;
  dir.write("ada.lib", large_library(600));
  RunOptions options;
  options.directory = dir.path();
  ASSERT_EQ(run(program_path("embry"), {"-e", "all", "first.lib"}, options).exit_code, 0);
  std::string listing = lister_output(dir);
  ASSERT_NE(link_command_line(listing), "");

  // How long an update takes, to kill the next ones within that time.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run(program_path("embry"), {"-e", "all", "second.lib"}, options).exit_code, 0);
  const int run_us = int(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                               started).count());
  listing = lister_output(dir);

  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> delay(0, run_us + run_us / 4);
  // Up to 200 kills in about 6 s; on a loaded machine the runs take longer
  // than the one measured, so it goes on past that until 20 kills have landed.
  const auto started_kills = std::chrono::steady_clock::now();
  const auto deadline = started_kills + std::chrono::seconds(6);
  const auto last_chance = started_kills + std::chrono::seconds(90);
  int kills = 0, old_seen = 0, new_seen = 0;
  auto go_on = [&] {
    const auto now = std::chrono::steady_clock::now();
    return kills < 200 && (now < deadline || (kills < 20 && now < last_chance));
  };
  for (int n = 0; go_on(); ++n) {
    std::string item = "item" + std::to_string(n) + ".lib";
    bool killed = dos::testing::run_and_kill(program_path("embry"), {"-e", "all", item}, dir.path(), delay(random));
    std::string next = lister_output(dir);
    std::string old_line = link_command_line(listing);
    std::string new_listing = listing;
    new_listing.replace(listing.find(old_line), old_line.size(), old_line + " " + item);
    if (next == listing) {
      ++old_seen;
    } else {
      ASSERT_EQ(next, new_listing) << "after a kill at update " << n;
      ++new_seen;
    }
    listing = next;
    if (killed) ++kills;
  }
  EXPECT_GE(kills, 20);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_FALSE(dir.exists("ada.lib-rollback"));
  RecordProperty("kills", kills);
}

// Without KXLOCK writers still take turns: no update is lost, and a lister
// running meanwhile never meets a library half written.
TEST(EmbryProgram, ConcurrentUpdatesWithoutKxlockAllLandAndReadersSeeWholeLibraries) {
  TempDir dir;
  dir.write("ada.lib", large_library(400));
  RunOptions options;
  options.directory = dir.path();
  options.env["KXLOCK"] = std::nullopt;
  ASSERT_EQ(run(program_path("embry"), {"-e", "all", "first.lib"}, options).exit_code, 0);

  std::atomic<bool> writing{true};
  std::future<int> reader = std::async(std::launch::async, [&] {
    int lists = 0;
    while (writing) {
      RunOutput tallo = run(program_path("tallo"), {"-h"}, options);
      EXPECT_EQ(tallo.exit_code, 0) << tallo.out;
      EXPECT_THAT(tallo.out, ::testing::Not(::testing::HasSubstr("bad library")));
      EXPECT_THAT(tallo.out, ::testing::HasSubstr("first.lib"));
      ++lists;
    }
    return lists;
  });
  const std::vector<std::string> items = numbered_items(24);
  for (const RunOutput& output : add_concurrently(items, options)) {
    EXPECT_EQ(output.exit_code, 0) << output.out;
    EXPECT_EQ(output.out, "");
  }
  writing = false;
  EXPECT_GT(reader.get(), 0);
  EXPECT_THAT(items_of_mylib(dir), UnorderedElementsAreArray(items));
}

// A rewrite that changes no byte leaves the file alone, its date too.
TEST(EmbryProgram, ARewriteThatChangesNothingLeavesTheFileAndItsDate) {
  TempDir dir;
  dir.write("ada.lib", library::testing::StoredLibrary().unit("mylib").bytes());
  RunOptions options;
  options.directory = dir.path();
  // The writer's own form first, so that a rewrite gives the same bytes.
  ASSERT_EQ(run(program_path("embry"), {"-r", "mylib"}, options).exit_code, 0);
  const std::string before = *dir.read("ada.lib");
  dir.set_mtime("ada.lib", 946684800);  // 1 January 2000
  const auto date = dos::host_file_system().file_time(dir.file("ada.lib"));
  ASSERT_TRUE(date.ok());
  RunOutput embry = run(program_path("embry"), {"-r", "mylib"}, options);
  EXPECT_EQ(embry.exit_code, 0) << embry.out;
  EXPECT_EQ(*dir.read("ada.lib"), before);
  const auto after = dos::host_file_system().file_time(dir.file("ada.lib"));
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, *date);
}

TEST(EmbryProgram, AnItemLongerThan255CharactersIsRefused) {
  TempDir dir;
  const std::string bytes = library::testing::StoredLibrary().unit("mylib").bytes();
  dir.write("ada.lib", bytes);
  RunOptions options;
  options.directory = dir.path();
  const std::string item(256, 'x');
  RunOutput embry = run(program_path("embry"), {"mylib", item}, options);
  EXPECT_EQ(embry.exit_code, 1);
  EXPECT_EQ(embry.out, "embry: item longer than 255 characters \"" + item + "\"\n");
  EXPECT_EQ(*dir.read("ada.lib"), bytes);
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
