#include "kel/tree_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kel/test_support.h"

namespace kel {
namespace {

TEST(TreeListingTest, SubunitsFirstWithsIndentedCyclesStopped) {
  ShellState state;
  UnitNode& m = testing::add_unit(state, "MAIN");
  UnitNode& s = testing::add_unit(state, "SUB");
  UnitNode& ss = testing::add_unit(state, "SUBSUB");
  UnitNode& p = testing::add_unit(state, "PKG");
  UnitNode& q = testing::add_unit(state, "Q");
  add_subunit(m, s, false);
  add_subunit(s, ss, false);
  m.withs.append(&p, true);
  m.withs.append(&q, true);
  p.withs.append(&q, false);
  q.withs.append(&p, false);  // a cycle
  q.withs.append(&m, true);
  EXPECT_EQ(format_tree_listing(m),
            "..SUBSUB\r\n"
            ".SUB\r\n"
            "MAIN\r\n"
            "   PKG\r\n"
            "      Q *\r\n"
            "         PKG *\r\n"
            "         MAIN\r\n"
            "   Q\r\n"
            "      PKG *\r\n"
            "         Q *\r\n"
            "      MAIN\r\n");
  EXPECT_FALSE(m.on_path || p.on_path || q.on_path);
}

// A subunit whose unit withs its parent body: the parent is listed again
// under it (still one dot deep), and the subunit met again there gets its
// line alone.
TEST(TreeListingTest, SubunitWithingItsParentEnds) {
  ShellState state;
  UnitNode& m = testing::add_unit(state, "MAIN");
  UnitNode& s = testing::add_unit(state, "SUB");
  add_subunit(m, s, false);
  s.withs.append(&m, true);
  EXPECT_EQ(format_tree_listing(m),
            ".SUB\r\n"
            "   ..SUB\r\n"
            "   .MAIN\r\n"
            "MAIN\r\n");
  EXPECT_FALSE(m.on_path || s.on_path);
}

// Lines are indented by their depth, so the listing grows with its square:
// a tree of 10,000 units shows the walk as well.
TEST(TreeListingTest, DeepTreeIsListed) {
  ShellState state;
  const std::vector<UnitNode*> chain = testing::deep_chain(state, 10000);
  std::string listing;
  dos::testing::run_on_small_stack([&] { listing = format_tree_listing(*chain.front()); });
  EXPECT_EQ(static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')), chain.size());
  EXPECT_TRUE(listing.starts_with("MAIN\r\n   .U2 *\r\n      ..U4\r\n"));
}

TEST(TreeListingTest, FileName) {
  ShellState state;
  UnitNode& u = testing::add_unit(state, "MAIN");
  u.body_file = "MAINB";
  EXPECT_EQ(tree_listing_name(u), "MAINB.tre");
  u.body_file = "MAIN.X.Y";
  EXPECT_EQ(tree_listing_name(u), "MAIN.tre");
  dos::FakeFileSystem fs;
  fs.put("MAIN.tre", "old");
  EXPECT_EQ(write_tree_listing(fs, u), dos::DosError::none);
  EXPECT_EQ(fs.contents("MAIN.tre"), "MAIN\r\n");
}

}  // namespace
}  // namespace kel
