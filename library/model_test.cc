/*
 * Checks chain order, the name index and the path and name helpers on libraries built in memory.
 */
#include "library/model.h"

#include <gtest/gtest.h>

namespace library {
namespace {

UnitEntry* named(LoadedLibrary& lib, const std::string& name) {
  UnitEntry* u = lib.new_unit();
  u->unit_name = name;
  return u;
}

// The first pass builds the index from the chains after all units are in; the second builds it
// after one unit, so later additions and removals must update it. Both have to give the same
// answers.
TEST(LoadedLibrary, FindsTheFirstOfANameInChainOrderWhetherIndexedBeforeOrAfter) {
  for (bool look_first : {false, true}) {
    LoadedLibrary lib;
    UnitEntry* older = named(lib, "a");
    UnitEntry* newer = named(lib, "a");
    UnitEntry* other = named(lib, "b");
    lib.add_unit(older);
    if (look_first) {
      EXPECT_EQ(lib.find_unit("a"), older);
    }
    lib.add_unit(other);
    lib.add_unit(newer);
    EXPECT_EQ(lib.find_unit("a"), newer);
    lib.remove_unit(newer);
    // Removing the newer "a" must bring back the older one, which is still in the chain.
    EXPECT_EQ(lib.find_unit("a"), older);
    lib.remove_unit(older);
    EXPECT_EQ(lib.find_unit("a"), nullptr);
    EXPECT_EQ(lib.find_unit("b"), other);
    EXPECT_EQ(lib.unit_count, 1);
  }
}

TEST(LoadedLibrary, UnitsComeInChainOrderNewestFirstWithinAChain) {
  LoadedLibrary lib;
  // "x" and "y": chains 17 and 19; "ab" and "ba" share chain 5.
  for (const char* name : {"y", "ab", "x", "ba"}) lib.add_unit(named(lib, name));
  std::vector<std::string> names;
  for (UnitEntry* u : lib.units()) names.push_back(u->unit_name);
  // "ba" was added after "ab" and so heads chain 5; chains 17 and 19 follow by number, although
  // "y" was added first.
  EXPECT_EQ(names, (std::vector<std::string>{"ba", "ab", "x", "y"}));
  EXPECT_EQ(name_hash("ab"), 5);
  EXPECT_EQ(name_hash(""), 0);
}

TEST(Names, PartsOfPathsAndLowerCase) {
  EXPECT_EQ(directory_part("..\\lib1\\ada.lib"), "..\\lib1\\");
  EXPECT_EQ(file_part("..\\lib1\\ada.lib"), "ada.lib");
  EXPECT_EQ(directory_part("a:x/b.lib"), "a:x/");
  EXPECT_EQ(directory_part("c:ada.lib"), "c:");
  EXPECT_EQ(directory_part("ada.lib"), "");
  EXPECT_EQ(file_part("ada.lib"), "ada.lib");
  EXPECT_EQ(lowercase_name("Text_IO.Put\xC4"), "text_io.put\xC4");
  EXPECT_EQ(join_path(std::string(200, 'd'), std::string(100, 'f')).size(), 255u);
}

}  // namespace
}  // namespace library
