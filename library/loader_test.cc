/*
 * Writes a sample library through one Store, opens the file with a second one and checks that
 * units, links and users survive, then that writing it again gives the same bytes. The two stores
 * share just the fake file system and environment, so what the second one knows comes from the
 * written file. Messages are sent to the fixture's stream through a process-wide setting.
 */
#include "library/loader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"
#include "library/test_support.h"

namespace library {
namespace {

using testing::depend;
using testing::make_body;
using testing::make_unit;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_output(&out);
    set_program_name("tallo");
  }
  // The setting outlives the fixture while `out` does not, so it must be reset before the stream
  // is destroyed.
  void TearDown() override { set_message_output(nullptr); }

  // A library of three units: main depends on util twice (class 0 and 1),
  // util's body has the subunit util.helper, and a user list.
  void write_sample(const std::string& name = "ada.lib") {
    Store store(fs, env);
    LibraryHeader header = fresh_header(DateStamp{59000, 100, 2});
    header.created_by = 2;
    store.create_library(name, header);
    LoadedLibrary& lib = *store.main_library;
    UnitEntry* util = make_unit(lib, "util");
    UnitEntry* main = make_unit(lib, "main", KIND_SUBPROGRAM);
    main->can_be_main = true;
    // Covers a one-byte value, a negative one and one too large for a single byte.
    main->aux_numbers = {1, -1, 300};
    depend(main->dependencies, util);
    make_body(*main);
    depend(main->body->dependencies, util, 1);
    BodyEntry& body = make_body(*util);
    // Created but not added to the table: the helper is reachable only through the body of util.
    // That is why the reread library counts two units and find_unit() does not know it.
    UnitEntry* helper = lib.new_unit();
    helper->unit_name = "util.helper";
    make_body(*helper);
    body.subunits.push_back(helper);
    lib.user_list.push_back(UserEntry{2, -1, "ann", 7, "dev"});
    store.add_link(Store::new_link("..\\base\\", "ada.lib"));
    store.write_library(true);
  }

  std::ostringstream out;
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
};

TEST_F(StoreTest, WrittenLibraryReadsBackWithItsRecords) {
  write_sample();
  Store store(fs, env);
  ASSERT_TRUE(store.open_library("", false, false, true));
  EXPECT_EQ(store.main_file_name, "ada.lib");
  EXPECT_EQ(store.main_header.created_by, 2);
  LoadedLibrary& lib = *store.main_library;
  EXPECT_EQ(lib.unit_count, 2);
  UnitEntry* main = lib.find_unit("main");
  UnitEntry* util = lib.find_unit("util");
  ASSERT_TRUE(main && util);
  EXPECT_TRUE(main->can_be_main);
  EXPECT_EQ(main->aux_numbers, (std::vector<int16_t>{1, -1, 300}));
  ASSERT_EQ(main->dependencies.size(), 1u);
  // Compares pointers, not names: both references to util must lead to the one entry in the table.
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
  ASSERT_EQ(store.link_list.size(), 1u);
  EXPECT_EQ(store.link_list.front().joined(), "..\\base\\ada.lib");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(error_seen());
}

TEST_F(StoreTest, WriterFormIsReproducedByteForByte) {
  write_sample();
  std::string first = *fs.contents("ada.lib");
  // The file is padded to whole 512-byte blocks, whereas encode() gives the records alone. Hence
  // the comparison with a prefix and the check that zeros fill the rest.
  EXPECT_EQ(first.size() % 512, 0u);
  Store store(fs, env);
  ASSERT_TRUE(store.open_library("ada.lib", false, false, true));
  std::string again = testing::encode(store);
  // Were `again` longer, the search for stray bytes below would start past the end of `first` and
  // find nothing to report.
  ASSERT_LE(again.size(), first.size());
  EXPECT_EQ(again, first.substr(0, again.size()));
  EXPECT_EQ(first.find_first_not_of('\0', again.size()), std::string::npos);
}

}  // namespace
}  // namespace library
