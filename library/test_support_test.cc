/*
 * Checks the hand-written library format against the real reader: a described library is turned
 * into bytes, put in a fake file system, opened through the store and compared with its
 * description.
 */
#include "library/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"
#include "library/store.h"

namespace library::testing {
namespace {

TEST(StoredLibrary, ReadsBackAsWritten) {
  StoredLibrary lib;
  lib.unit("alpha").unit("beta").link("..\\x\\", "ada.lib");
  // Both units are added before any is indexed. Target 1 is alpha, counted from 1, while units[1]
  // is beta, counted from 0.
  lib.units[1].local_dependencies = {1};
  lib.units[1].nonlocal_dependencies = {{"far", "..\\x\\ada.lib"}};
  lib.units[0].augments = {{library::AUGMENT_AFTER, "a.obj"}};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  fs.put("ada.lib", lib.bytes());
  std::ostringstream out;
  library::Messages messages("test", out);
  library::Store store(fs, env, messages);
  // The linked library is not in the fake file system, so the open has to succeed without it.
  ASSERT_TRUE(store.open_library("ada.lib", {.without_links = true}));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(lib.bytes().size() % 512, 0u);
  const library::UnitEntry* alpha = store.find_unit(*store.main_library(), "alpha");
  const library::UnitEntry* beta = store.find_unit(*store.main_library(), "beta");
  ASSERT_TRUE(alpha && beta);
  EXPECT_EQ(alpha->internal_link_name, "alpha_l");
  EXPECT_EQ(alpha->host_file_name, "alpha.o");
  EXPECT_EQ(alpha->object_augments, lib.units[0].augments);
  ASSERT_EQ(beta->dependencies.size(), 2u);
  EXPECT_EQ(beta->dependencies[0].target, alpha);
  // The local dependency was resolved to alpha's own entry; just the one to "far" is left waiting
  // for its library.
  ASSERT_EQ(store.pending_nonlocal().size(), 1u);
  EXPECT_EQ(store.pending_nonlocal()[0].library_name, "..\\x\\ada.lib");
  ASSERT_EQ(store.link_list().size(), 1u);
  EXPECT_EQ(store.link_list().front().joined(), "..\\x\\ada.lib");
}

}  // namespace
}  // namespace library::testing
