/*
 * Checks ClashIndex in two ways: against a small table with hand-written results, and against
 * all_pairs, a plain double loop that serves as the reference. Both compare results position by
 * position, so a right set of clashes in the wrong order fails too.
 */
#include "joram/clash_check.h"

#include <gtest/gtest.h>

#include <string>

namespace joram {
namespace {

// Every pair compared, as the reports are defined.
std::vector<Clash> all_pairs(const std::vector<UnitNames>& linked, const std::vector<UnitNames>& current) {
  std::vector<Clash> found;
  for (size_t u = 0; u < linked.size(); ++u) {
    for (size_t v = 0; v < current.size(); ++v) {
      const UnitNames& a = linked[u];
      const UnitNames& b = current[v];
      // The order of these tests decides the reported kind: a pair equal in several names counts
      // once, under the first.
      if (a.unit_name == b.unit_name) {
        found.push_back({u, v, ClashKind::unit_name});
      } else if (a.internal_link_name == b.internal_link_name) {
        found.push_back({u, v, ClashKind::internal_link_name});
      } else if (a.host_file_name == b.host_file_name) {
        found.push_back({u, v, ClashKind::host_file_name});
      }
    }
  }
  return found;
}

// Argument-dependent lookup from gtest's own templates does not reach into this unnamed namespace,
// so the tests apply == themselves inside EXPECT_TRUE.
bool operator==(const Clash& a, const Clash& b) {
  return a.linked == b.linked && a.current == b.current && a.kind == b.kind;
}

TEST(ClashIndex, ReportsEachPairOnceWithTheFirstEqualName) {
  std::vector<UnitNames> current = {
      {"alpha", "a1", "alpha.obj"},
      {"beta", "b1", "beta.obj"},
      {"gamma", "g1", "shared.obj"},
  };
  std::vector<UnitNames> linked = {
      {"beta", "b1", "beta.obj"},      // all three equal: named by the unit name
      {"delta", "a1", "shared.obj"},  // link name with alpha, file name with gamma
      {"omega", "o1", "omega.obj"},   // no clash
  };
  // The index is a temporary, which is fine here because a Clash holds positions and a kind, not
  // references into the index.
  std::vector<Clash> clashes = ClashIndex(current).clashes(linked);
  ASSERT_EQ(clashes.size(), 3u);
  EXPECT_TRUE((clashes[0] == Clash{0, 1, ClashKind::unit_name}));
  EXPECT_TRUE((clashes[1] == Clash{1, 0, ClashKind::internal_link_name}));
  EXPECT_TRUE((clashes[2] == Clash{1, 2, ClashKind::host_file_name}));
  EXPECT_EQ(clash_name(ClashKind::unit_name), "ada unit names");
  EXPECT_EQ(clash_name(ClashKind::internal_link_name), "internal link names");
  EXPECT_EQ(clash_name(ClashKind::host_file_name), "host system file names");
}

TEST(ClashIndex, SameReportsInTheSameOrderAsComparingEveryPair) {
  // Few distinct names, so that many units share them in every mix.
  std::vector<std::string> storage;
  // Room for 60 units of three strings. The units hold views into these strings, and growing the
  // vector would move them and could leave earlier views dangling.
  storage.reserve(3 * 60);
  auto make = [&storage](int seed, int count) {
    std::vector<UnitNames> units;
    for (int i = 0; i < count; ++i) {
      // The names are repeatable functions of x. For seed 1 and i 0, x is 7919 % 1009 = 856, which
      // gives "u1", "l3" and "f0".
      int x = (seed * 7919 + i * 104729) % 1009;
      storage.push_back("u" + std::to_string(x % 5));
      std::string_view unit = storage.back();
      storage.push_back("l" + std::to_string(x / 5 % 4));
      std::string_view link = storage.back();
      storage.push_back(x % 3 == 0 ? "" : "f" + std::to_string(x / 20 % 3));
      units.push_back({unit, link, storage.back()});
    }
    return units;
  };
  std::vector<UnitNames> current = make(1, 30);
  std::vector<UnitNames> linked = make(2, 30);
  std::vector<Clash> expected = all_pairs(linked, current);
  std::vector<Clash> actual = ClashIndex(current).clashes(linked);
  // Stops on a size difference, so the loop below cannot index past the shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(actual[i] == expected[i]) << i;
}

}  // namespace
}  // namespace joram
