/*
 * Drives the store through fake files, with one test on real ones, and checks loading, lookups,
 * writing back and what an interrupted update leaves behind. Libraries come from write_sample,
 * which goes through a Store, or from the StoredLibrary helper, which supplies the bytes to put in
 * place. Reports collect in `out`, so an empty `out` stands for a run without complaints, and
 * several tests use that to prove that something was not attempted.
 */
#include "library/store.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/testing.h"
#include "library/block_store.h"
#include "library/messages.h"
#include "library/rollback.h"
#include "library/test_support.h"

namespace library {
namespace {

using testing::depend;
using testing::make_body;
using testing::make_unit;

// One file system, environment and message stream per test, shared by the stores it makes, so a
// second Store sees what the first one wrote.
class StoreTest : public ::testing::Test {
 protected:
  // A library of three units: main depends on util twice (class 0 and 1),
  // util's body has the subunit util.helper, and a user list.
  void write_sample(const std::string& name = "ada.lib") {
    Store store(fs, env, messages);
    LibraryHeader header = fresh_header(DateStamp{59000, 100, 2});
    header.created_by = 2;
    store.create_library(name, header);
    LoadedLibrary& lib = *store.main_library();
    UnitEntry* util = make_unit(lib, "util");
    UnitEntry* main = make_unit(lib, "main", KIND_SUBPROGRAM);
    main->can_be_main = true;
    // One value is negative and one exceeds a byte, so the sign and both bytes have to survive the
    // file.
    main->aux_numbers = {1, -1, 300};
    depend(main->dependencies, util);
    make_body(*main);
    depend(main->body->dependencies, util, 1);
    BodyEntry& body = make_body(*util);
    // Created with new_unit and reached just through util's body, so it is not in the unit table:
    // the count stays 2 and find_unit returns null for it.
    UnitEntry* helper = lib.new_unit();
    helper->unit_name = "util.helper";
    make_body(*helper);
    body.subunits.push_back(helper);
    lib.user_list.push_back(UserEntry{2, -1, "ann", 7, "dev"});
    store.add_link(Store::new_link("..\\base\\", "ada.lib"));
    store.write_library(true);
  }

  std::ostringstream out;
  Messages messages{"tallo", out};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
};

TEST_F(StoreTest, WrittenLibraryReadsBackWithItsRecords) {
  write_sample();
  Store store(fs, env, messages);
  // The sample links to a file that is not there; following the link would report it missing and
  // `out` would not be empty.
  ASSERT_TRUE(store.open_library("", {.without_links = true}));
  EXPECT_EQ(store.main_file_name(), "ada.lib");
  EXPECT_EQ(store.main_header().created_by, 2);
  LoadedLibrary& lib = *store.main_library();
  EXPECT_EQ(lib.unit_count, 2);
  UnitEntry* main = lib.find_unit("main");
  UnitEntry* util = lib.find_unit("util");
  ASSERT_TRUE(main && util);
  EXPECT_TRUE(main->can_be_main);
  EXPECT_EQ(main->aux_numbers, (std::vector<int16_t>{1, -1, 300}));
  ASSERT_EQ(main->dependencies.size(), 1u);
  EXPECT_EQ(main->dependencies[0].target, util);
  ASSERT_TRUE(main->body);
  EXPECT_EQ(main->body->dependencies[0].target, util);
  EXPECT_EQ(main->body->dependencies[0].dep_class, 1);
  ASSERT_TRUE(util->body);
  ASSERT_EQ(util->body->subunits.size(), 1u);
  EXPECT_EQ(util->body->subunits[0]->unit_name, "util.helper");
  EXPECT_EQ(lib.find_unit("util.helper"), nullptr);
  ASSERT_EQ(lib.user_list.size(), 1u);
  EXPECT_EQ(lib.user_list[0], (UserEntry{2, -1, "ann", 7, "dev"}));
  ASSERT_EQ(store.link_list().size(), 1u);
  EXPECT_EQ(store.link_list().front().joined(), "..\\base\\ada.lib");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(messages.error_seen());
}

TEST_F(StoreTest, WriterFormIsReproducedByteForByte) {
  write_sample();
  std::string first = *fs.contents("ada.lib");
  EXPECT_EQ(first.size() % 512, 0u);
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library("ada.lib", {.without_links = true}));
  std::string again = testing::encode(store);
  ASSERT_LE(again.size(), first.size());
  // The file is filled up to whole 512-byte blocks while the encoding may stop earlier, so the
  // common part is compared and the rest must be zeros.
  EXPECT_EQ(again, first.substr(0, again.size()));
  EXPECT_EQ(first.find_first_not_of('\0', again.size()), std::string::npos);
}

// Writes a library of units named in `units` with the given links.
void write_library_file(dos::FakeFileSystem& fs, const std::string& name, const std::vector<std::string>& units,
                        const std::vector<std::string>& links) {
  testing::StoredLibrary library;
  for (const std::string& unit : units) library.unit(unit);
  for (const std::string& link : links) library.link(directory_part(link), file_part(link));
  fs.put(name, library.bytes());
}

std::vector<std::string> loaded_names(const Store& store) {
  std::vector<std::string> names;
  for (const LoadedLibrary* library : store.library_list())
    names.push_back(library->library_file_name + "#" + std::to_string(library->library_index));
  return names;
}

TEST_F(StoreTest, LinksAreLoadedAsTheMainLibraryListsThem) {
  write_library_file(fs, "a.lib", {"ua"}, {"b.lib"});
  // c.lib does not exist, so reading and following b.lib's links would show up as a message.
  write_library_file(fs, "b.lib", {"ub"}, {"c.lib", "a.lib"});
  write_library_file(fs, "ada.lib", {"main"}, {"a.lib", "b.lib", "a.lib"});
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library(""));
  // Not recursive: a.lib twice, as listed; the links of a.lib and b.lib are
  // not read.
  EXPECT_EQ(loaded_names(store), (std::vector<std::string>{"a.lib#3", "b.lib#2", "a.lib#1", "ada.lib#0"}));
  // Two copies of a.lib are loaded; the lookup by name must give the newest, at the front of the
  // list.
  EXPECT_EQ(store.find_unit_in_named_library("a.lib", "ua"), store.library_list()[0]->find_unit("ua"));
  EXPECT_EQ(store.find_unit_in_named_library("nowhere.lib", "ua"), nullptr);
  EXPECT_EQ(store.find_unit_anywhere("ub"), store.library_list()[1]->find_unit("ub"));
  std::vector<int> indexes;
  for (const LibraryLink& link : store.link_list()) indexes.push_back(link.linked_index);
  // The two a.lib entries get an index each, 1 and 3, because a link is not merged with an earlier
  // equal one.
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(StoreTest, RecursiveLoadingSkipsLinksOfTheMainLibraryAndEndsCircles) {
  write_library_file(fs, "a.lib", {"ua"}, {"b.lib"});
  write_library_file(fs, "b.lib", {"ub"}, {"c.lib", "a.lib", "d.lib"});
  write_library_file(fs, "d.lib", {"ud"}, {"b.lib"});
  write_library_file(fs, "ada.lib", {"main"}, {"gone.lib", "a.lib"});
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library("", {.links_recursive = true}));
  // gone.lib is missing and a.lib goes on; a.lib's own link b.lib is loaded,
  // b.lib's a.lib is a link of the main library, c.lib is missing, d.lib
  // leads back to b.lib.
  EXPECT_EQ(out.str(), "tallo: missing library \"gone.lib\"\ntallo: missing library \"c.lib\"\n");
  EXPECT_EQ(loaded_names(store), (std::vector<std::string>{"d.lib#3", "b.lib#2", "a.lib#1", "ada.lib#0"}));
  // gone.lib was not loaded, so its link keeps the index 0 it started with.
  EXPECT_EQ(store.link_list().front().linked_index, 0);
  EXPECT_TRUE(store.has_unresolved_dependencies());
}

TEST_F(StoreTest, OrdinalsAreRenumberedWithoutGapsAfterLoading) {
  write_library_file(fs, "ada.lib", {"a", "b", "c", "d", "e"}, {});
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library("", {.for_update = true}));
  // Removing c changes the table, which is what makes the next call renumber; left alone, the
  // ordinals could keep a hole.
  store.main_library()->remove_unit(store.main_library()->find_unit("c"));
  // There are no links, so this call loads nothing more and does just the renumbering.
  store.load_linked_libraries(false);
  std::vector<int32_t> ordinals;
  store.main_library()->for_each_unit([&](UnitEntry* u) { ordinals.push_back(u->ordinal); });
  EXPECT_EQ(ordinals, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(StoreTest, UnchangedUpdateWritesNoBlockAndAChangeIsWrittenInPlace) {
  write_sample();
  std::string before = *fs.contents("ada.lib");
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    // Makes the very first write fail. As write_library still reports nothing, it cannot have
    // tried one.
    fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
    store.write_library(false);
    EXPECT_EQ(out.str(), "");
    fs.fail_nth(dos::FakeFileSystem::Operation::write, 1000000);
  }
  EXPECT_EQ(*fs.contents("ada.lib"), before);
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    store.main_library()->find_unit("main")->object_augments.push_back({AUGMENT_AFTER, "y.obj"});
    store.write_library(false);
  }
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library("", {.without_links = true}));
  EXPECT_EQ(store.main_library()->find_unit("main")->object_augments,
            (std::vector<AugmentItem>{{AUGMENT_AFTER, "y.obj"}}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(StoreTest, WriteRefusalsLeaveTheFileAsItWas) {
  write_sample();
  std::string before = *fs.contents("ada.lib");
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    // A named archive with force false is the refusal tested here; the changed note gives the
    // update something it would otherwise write.
    store.main_header().object_archive = "objects.arc";
    store.main_header().note = "changed";
    store.write_library(false);
    EXPECT_EQ(out.str(), "tallo: updating archived library \"ada.lib\"\n");
  }
  EXPECT_EQ(*fs.contents("ada.lib"), before);
  out.str("");
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    store.main_header().note = std::string(255, 'n');
    // With this many units the library outgrows its file, so the update needs space the disk does
    // not have. Passing force rules out the archive refusal.
    for (int n = 0; n < 100; ++n) make_unit(*store.main_library(), "extra" + std::to_string(n));
    fs.set_free_space(0);
    store.write_library(true);
    EXPECT_EQ(out.str(), "tallo: error writing file \"ada.lib\"\n");
  }
  EXPECT_EQ(*fs.contents("ada.lib"), before);
  out.str("");
  fs.set_free_space(-1);
  fs.fail_nth(dos::FakeFileSystem::Operation::create, 1, dos::DosError::path_not_found);
  Store store(fs, env, messages);
  // Not opened for update, so writing creates a new file, and that creation is the call set to
  // fail.
  ASSERT_TRUE(store.open_library("", {.without_links = true}));
  store.write_library(true);
  EXPECT_EQ(out.str(), "tallo: cannot write to library file \"ada.lib\"\n");
  EXPECT_EQ(*fs.contents("ada.lib"), before);
}

// A write holds breaks back through the file system's break flag and gives
// the flag back as it found it; a refused write holds nothing.
TEST_F(StoreTest, WritingHoldsBreaksBackAndRestoresTheFlag) {
  write_sample();
  EXPECT_EQ(fs.break_flag().holds(), 1);
  EXPECT_TRUE(fs.break_flag().on());
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    store.main_header().object_archive = "objects.arc";
    store.write_library(false);
  }
  EXPECT_EQ(fs.break_flag().holds(), 1);
  fs.break_flag().set(false);
  // With the flag off beforehand, a write that simply switched it on afterwards would be caught.
  write_sample();
  EXPECT_FALSE(fs.break_flag().on());
}

// An update of a library of many blocks, stopped (as if the program were
// killed) at every write, close and removal it makes: the next program to
// open the library, to read it (block by block or whole), finds the library
// as it was or as the update made it, and no rollback file is left.
TEST_F(StoreTest, AnUpdateStoppedAtAnyPointLeavesTheOldOrTheNewLibrary) {
  testing::StoredLibrary stored;
  for (int n = 0; n < 200; ++n) stored.unit("unit" + std::to_string(n));
  fs.put("ada.lib", stored.bytes());
  std::string old_bytes, new_bytes;
  {
    Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("", {.without_links = true}));
    // Both reference forms are encodings of a store, as `seen` is later, so padding in the file
    // does not matter.
    old_bytes = testing::encode(store);
  }
  // Returns nothing, because a failing ASSERT does a plain return, and only from the function it
  // stands in.
  auto update = [&](Store& store) {
    ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
    // Grows the file and changes nearly every block.
    store.main_header().link_augments.push_back({AUGMENT_END, "graph.lib"});
    for (int n = 0; n < 20; ++n) make_unit(*store.main_library(), "added" + std::to_string(n));
    store.write_library(true);
  };
  const std::string original = *fs.contents("ada.lib");
  {
    Store store(fs, env, messages);
    update(store);
    new_bytes = testing::encode(store);
  }
  ASSERT_NE(old_bytes, new_bytes);
  using Operation = dos::FakeFileSystem::Operation;
  int stops = 0, old_seen = 0;
  for (Operation op : {Operation::write, Operation::close, Operation::remove}) {
    // n moves the stop one operation further each round, from the first of its kind until the
    // update gets through. That last, unstopped round is checked too and then ends the loop.
    for (int n = 1; n < 1000; ++n) {
      fs.put("ada.lib", original);
      fs.stop_at(op, n);
      bool stopped = false;
      {
        Store store(fs, env, messages);
        update(store);
        // A stopped update reports an error, so any output means that it did not finish.
        stopped = !out.str().empty();
      }
      // The store is gone by now, so whatever its destruction does still meets the stopped file
      // system, as with a killed program.
      fs.resume();
      out.str("");
      // Read block by block, or whole first as the make tool reads it.
      Store next(fs, env, messages);
      std::string whole;
      // Even rounds read the file whole. The store then works from `whole`, so the old blocks must
      // be back by the time read_file returns.
      if (n % 2 == 0) {
        BlockStore blocks(fs, env, messages);
        ASSERT_TRUE(blocks.read_file("ada.lib", whole));
      }
      ASSERT_TRUE(next.open_library("", {.without_links = true, .main_image = n % 2 == 0 ? &whole : nullptr}));
      EXPECT_EQ(out.str(), "") << "stopped at operation " << n;
      std::string seen = testing::encode(next);
      EXPECT_TRUE(seen == old_bytes || seen == new_bytes) << "stopped at operation " << n;
      EXPECT_FALSE(fs.exists(rollback_name("ada.lib")));
      if (!stopped) break;
      ++stops;
      if (seen == old_bytes) ++old_seen;
    }
  }
  // Guards against an empty pass: if stop_at did nothing, each kind would end at n = 1 with no
  // stops counted.
  EXPECT_GT(stops, 40);
  EXPECT_GT(old_seen, 0);
}

// On the host, whose names are not case-blind underneath: a program naming
// the library in another case than it is stored finds the rollback file an
// update cut short left beside it, and puts the old library back.
TEST(StoreOnHost, AnUpdateCutShortIsPutBackWhateverCaseTheLibraryIsNamedIn) {
  dos::testing::TempDir dir;
  dos::FakeEnvironment env;
  std::unique_ptr<dos::FileSystem> fs = dos::make_host_file_system(env);
  std::ostringstream out;
  Messages messages{"tallo", out};
  testing::StoredLibrary stored;
  for (int n = 0; n < 20; ++n) stored.unit("unit" + std::to_string(n));
  const std::string old = stored.bytes();
  // Block 0 is then a full block, and bytes follow it that putting it back must leave alone.
  ASSERT_GT(old.size(), size_t(kBlockSize));
  std::string torn = old;
  // The length stays and the first block is lost: the state of an update stopped after overwriting
  // that block.
  torn.replace(0, kBlockSize, kBlockSize, '\xff');
  dir.write("ada.lib", torn);
  dir.write("ada.lib-rollback", encode_rollback({int64_t(old.size()), {{0, old.substr(0, kBlockSize)}}}));
  Store store(*fs, env, messages);
  // The name differs in case from the stored ada.lib, so the rollback name made from it differs as
  // well.
  ASSERT_TRUE(store.open_library(dir.path() + "/ADA.LIB", {.without_links = true}));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(dir.read("ada.lib"), old);
  EXPECT_FALSE(dir.exists("ada.lib-rollback"));
}

TEST_F(StoreTest, AFileOfAnotherKindAtTheRollbackNameIsLeftAloneAndTheUpdateRefused) {
  write_sample();
  const std::string before = *fs.contents("ada.lib");
  // These bytes do not begin with the tag, so decode_rollback calls them foreign.
  fs.put(rollback_name("ada.lib"), "someone's notes");
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library("", {.for_update = true, .without_links = true}));
  // Without a change there would be no block to write and no need for the rollback name.
  store.main_header().note = "changed";
  store.write_library(true);
  EXPECT_EQ(out.str(), "tallo: error writing file \"ada.lib\"\n");
  EXPECT_EQ(*fs.contents("ada.lib"), before);
  EXPECT_EQ(*fs.contents(rollback_name("ada.lib")), "someone's notes");
}

TEST_F(StoreTest, UpdateHoldsTheLockUntilWrittenOrReleased) {
  env.set("KXLOCK", "on");
  write_sample();
  Store holder(fs, env, messages);
  ASSERT_TRUE(holder.open_library("", {.for_update = true, .without_links = true}));
  Store reader(fs, env, messages);
  int waits = 0;
  // The waiter runs once per failed try. It makes the holder let go on the second, so the next try
  // opens the file; hence two waits and two messages.
  reader.blocks().set_waiter([&](int) {
    if (++waits == 2) holder.release_library();
  });
  ASSERT_TRUE(reader.open_library("", {.without_links = true}));
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(out.str(), "...waiting for access to file \"ada.lib\"\n...waiting for access to file \"ada.lib\"\n");
  // The holder's own next open does not wait on its earlier one.
  ASSERT_TRUE(holder.open_library("", {.for_update = true, .without_links = true}));
  holder.write_library(true);
  EXPECT_TRUE(holder.open_library("", {.for_update = true, .without_links = true}));
}

}  // namespace
}  // namespace library
