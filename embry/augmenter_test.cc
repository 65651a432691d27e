/*
 * Tests the library augmenter through its run function, on a library kept in a fake file system.
 * Each test stores a library, runs one or more commands through the fixture, and checks the exit
 * code, the messages and either the stored items or the raw bytes. The runs of a test share the
 * file system, so a later run works on what an earlier one wrote, while the output holds only the
 * text since the last run began.
 */
#include "embry/augmenter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"
#include "library/store.h"
#include "library/test_support.h"

namespace embry {
namespace {

using library::AugmentItem;
using Items = std::vector<AugmentItem>;

class EmbryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    library::testing::StoredLibrary lib;
    lib.unit("mylib").unit("other");
    fs.put("ada.lib", lib.bytes());
  }
  // A fresh sink per run, as each embry process has.
  int embry(const std::vector<std::string>& args) {
    out_.str("");
    // run returns 1 once its sink has seen an error, so a sink kept from a refused run could make
    // the next one look refused too.
    library::Messages run_messages("embry", out_);
    return run(args, fs, env, run_messages);
  }
  std::string output() const { return out_.str(); }
  std::string bytes() const { return fs.contents("ada.lib").value_or("<none>"); }

  // The augments of a unit, or of the link command for "all".
  Items augments(const std::string& unit) {
    library::Store store(fs, env, messages);
    EXPECT_TRUE(store.open_library("ada.lib", {.without_links = true}));
    if (unit == "all") return store.main_header().link_augments;
    const library::UnitEntry* entry = store.find_unit(*store.main_library(), unit);
    // An unknown unit also gives an empty list, so an empty result alone does not show that the
    // unit exists.
    return entry ? entry->object_augments : Items{};
  }

  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;

 private:
  // Declared before messages, which is constructed with it; members are initialised in the order
  // of their declaration.
  std::ostringstream out_;
  // The messages of the stores the fixture opens to look.
  library::Messages messages{"embry", out_};
};

TEST_F(EmbryRun, AppendsItemsToTheUnitAndRemovesThem) {
  EXPECT_EQ(embry({"MyLib", "X.obj"}), 0);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(embry({"-a", "mylib", "y.obj", "y.obj"}), 0);
  EXPECT_EQ(embry({"-b", "mylib", "x.obj"}), 0);
  // The list keeps the order of the runs, not of the positions: the last item is stored as 0
  // (before) yet stands behind the two stored as 2 (after). The repeated y.obj stays twice, and
  // items keep their letter case although the unit name is lower-cased.
  EXPECT_EQ(augments("mylib"), (Items{{0, "X.obj"}, {2, "y.obj"}, {2, "y.obj"}, {0, "x.obj"}}));
  EXPECT_EQ(augments("other"), Items{});

  EXPECT_EQ(embry({"-r", "mylib"}), 0);
  EXPECT_EQ(augments("mylib"), Items{});
}

// In the second run "all" has already ended the options, so -T is stored as an item with the
// default position 0.
TEST_F(EmbryRun, LinkCommandItemsForAll) {
  EXPECT_EQ(embry({"-e", "all", "graph.lib"}), 0);
  EXPECT_EQ(embry({"all", "-T"}), 0);
  EXPECT_EQ(augments("all"), (Items{{4, "graph.lib"}, {0, "-T"}}));
  EXPECT_EQ(embry({"-r", "ALL"}), 0);
  EXPECT_EQ(augments("all"), Items{});
}

TEST_F(EmbryRun, RefusalsLeaveTheLibraryAsItWas) {
  library::testing::StoredLibrary archived;
  archived.unit("mylib");
  archived.object_archive = "objects.arc";
  fs.put("arc.lib", archived.bytes());
  library::testing::StoredLibrary unresolved;
  unresolved.unit("mylib").link("..\\gone\\", "ada.lib");
  unresolved.units[0].nonlocal_dependencies = {{"lost", "..\\gone\\ada.lib"}};
  fs.put("dep.lib", unresolved.bytes());
  const std::string before = bytes();
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  // The last three commands fail in the scan, before a store is opened; the others get as far as
  // the library. The unit named %s shows that a name is passed to the message as an argument and
  // not read as a format.
  for (const Case& c : std::vector<Case>{
           {{"nope", "x.obj"}, "embry: library unit \"nope\" not found\n"},
           {{"-r", "%s"}, "embry: library unit \"%s\" not found\n"},
           {{"-L", "none.lib", "mylib", "x"}, "embry: cannot read program library \"none.lib\"\n"},
           {{"-L", "arc.lib", "mylib", "x"}, "embry: updating archived library \"arc.lib\"\n"},
           {{"-L", "arc.lib", "-r", "all"}, "embry: updating archived library \"arc.lib\"\n"},
           // Writing would lose the dependency that did not resolve.
           {{"-L", "dep.lib", "mylib", "x"},
            "embry: missing library \"..\\gone\\ada.lib\"\n"
            "embry: missing non-local dependency \"lost\"\n"},
           {{"-e", "mylib", "z"}, "embry: may only specify -e with \"all\"\n"},
           {{"-c", "mylib", "z"}, "embry: -c flag unimplemented\n"},
           {{"mylib"}, "embry: must specify arguments\n"},
       }) {
    const std::string arc = fs.contents("arc.lib").value();
    const std::string dep = fs.contents("dep.lib").value();
    EXPECT_EQ(embry(c.args), 1) << c.output;
    EXPECT_EQ(output(), c.output);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(fs.contents("arc.lib").value(), arc);
    EXPECT_EQ(fs.contents("dep.lib").value(), dep);
  }
}

TEST_F(EmbryRun, UnchangedBlocksAreNotRewritten) {
  library::testing::StoredLibrary lib;
  for (int i = 0; i < 40; ++i) lib.unit("unit" + std::to_string(i));
  fs.put("ada.lib", lib.bytes());
  ASSERT_GT(lib.bytes().size(), 2048u);
  EXPECT_EQ(embry({"-r", "all"}), 0);  // now in the writer's own order
  const std::string before = bytes();
  // Any block written from here on fails and is reported.
  fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  // The link items are already gone, so this run clears an empty list and produces the same bytes.
  // Exit code 0 then shows that no write was tried, as a failed one would give 1.
  EXPECT_EQ(embry({"-r", "all"}), 0);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(bytes(), before);
}

TEST_F(EmbryRun, NoRoomForTheNewLengthLeavesTheFileAsItWas) {
  const std::string before = bytes();
  fs.set_free_space(0);
  // Both items are under the limit of 255 characters, so the scan accepts them and the failure
  // comes from writing a library at least 500 bytes longer.
  EXPECT_EQ(embry({"mylib", std::string(250, 'x'), std::string(250, 'y')}), 1);
  EXPECT_EQ(output(), "embry: error writing file \"ada.lib\"\n");
  EXPECT_EQ(bytes(), before);
}

}  // namespace
}  // namespace embry
