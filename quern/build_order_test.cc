/*
 * Builds small unit graphs by hand and compares the build order with an expected string. Each
 * ordering test adds specifications, bodies and dependencies to a ViewFixture and passes its view
 * to order_of, which finds the root by name and runs a BuildOrder on it. The last test checks the
 * order's size and ends directly, because its graph is too large to spell out.
 */
#include "quern/build_order.h"

#include <gtest/gtest.h>

#include <sstream>

#include "quern/view_fixture.h"

namespace quern {
namespace {

using testing::ViewFixture;

// The order as "name" for specifications and "name+" for bodies.
std::string order_of(const MakeView& view, const std::string& root, std::string* messages = nullptr) {
  // BuildOrder keeps a reference to the Messages object, which writes to this stream, so both are
  // declared before it and outlive it.
  std::ostringstream out;
  Messages m(out);
  BuildOrder order(m);
  // A root that is not in the view fails the test here but does not stop it.
  EXPECT_TRUE(order.build(view.find_unit_anywhere(root)));
  std::string text;
  for (const Sym* sym : order.order()) {
    if (!text.empty()) text += ' ';
    text += sym->unit->unit_name + (sym->is_body ? "+" : "");
  }
  if (messages) *messages = out.str();
  return text;
}

TEST(BuildOrder, BodyFollowsItsSpecification) {
  ViewFixture f;
  Unit& p = f.spec("p");
  f.body(p);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, p);
  EXPECT_EQ(order_of(f.view(), "main"), "p p+ main main+");
}

TEST(BuildOrder, BodyNeededByADependentSpecificationComesAfterIt) {
  // p's body withs q, and q's specification withs p: p+ cannot follow p at
  // once and is placed after q.
  ViewFixture f;
  Unit& p = f.spec("p");
  f.body(p);
  Unit& q = f.spec("q");
  f.body(q);
  f.with(q.dependencies, p);
  // With q's dependency on p this forces p, q, p+. q+ waits for nothing further, so it still
  // directly follows q.
  f.with(p.body->dependencies, q);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, p);
  EXPECT_EQ(order_of(f.view(), "main"), "p q q+ p+ main main+");
}

TEST(BuildOrder, BodiesWithoutRecordsAndSubunitsAreNotPlaced) {
  ViewFixture f;
  Unit& p = f.spec("p");  // no body
  Unit& q = f.spec("q");
  f.body(q);
  // The subunit and its dependency on p add no entry of their own to the expected order.
  Unit& s = f.subunit(q, "s");
  f.with(s.body->dependencies, p);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, q);
  EXPECT_EQ(order_of(f.view(), "main"), "p q q+ main main+");
}

TEST(BuildOrder, ClassedDependencyNeedsTheTargetBodyToo) {
  ViewFixture f;
  Unit& g = f.spec("g");
  f.body(g);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, g, 1);
  EXPECT_EQ(order_of(f.view(), "main"), "g g+ main main+");
}

TEST(BuildOrder, EverySpecificationReachedHasItsBodyVisited) {
  // r is reached only through q's specification; its body is still placed.
  ViewFixture f;
  Unit& r = f.spec("r");
  f.body(r);
  Unit& q = f.spec("q");
  f.with(q.dependencies, r);
  Unit& main = f.main_procedure("main");
  f.with(main.dependencies, q);
  EXPECT_EQ(order_of(f.view(), "main"), "r r+ q main main+");
}

TEST(BuildOrder, CyclesAreReportedOncePerClosingEdgeAndTheOrderGoesOn) {
  ViewFixture f;
  Unit& a = f.spec("a");
  Unit& b = f.spec("b");
  f.with(a.dependencies, b);
  // The walk enters a, goes on to b and meets a again, so this edge closes the cycle. It is passed
  // over after the report, and b is finished before a.
  f.with(b.dependencies, a);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, a);
  std::string messages;
  EXPECT_EQ(order_of(f.view(), "main", &messages), "b a main main+");
  EXPECT_EQ(messages, "quern: dependency cycle rooted at 'a'\n");
}

TEST(BuildOrder, UnresolvedDependenciesAreSkippedAndAMissingUnitFails) {
  ViewFixture f;
  Unit& main = f.main_procedure("main");
  // An entry with a null unit must add nothing to the order and must not stop the build.
  main.body->dependencies.push_back({0, nullptr});
  EXPECT_EQ(order_of(f.view(), "main"), "main main+");
  std::ostringstream out;
  Messages m(out);
  BuildOrder order(m);
  EXPECT_FALSE(order.build(nullptr));
}

TEST(BuildOrder, DeepChainsAndWideFansKeepTheOrder) {
  // A chain u0 <- u1 <- ... where each body withs the previous unit: every
  // body right after its specification.
  ViewFixture f;
  std::vector<Unit*> units;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    Unit& u = f.spec("u" + std::to_string(i));
    f.body(u);
    if (i > 0) f.with(u.dependencies, *units.back());
    // For i = 5 the specification withs u4 and the body withs u3. Both come before u5 in any valid
    // order, so u5+ can follow u5 at once.
    if (i > 1) f.with(u.body->dependencies, *units[i - 2]);
    units.push_back(&u);
    expected += u.unit_name + " " + u.unit_name + "+ ";
  }
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, *units.back());
  EXPECT_EQ(order_of(f.view(), "main"), expected + "main main+");
}

TEST(BuildOrder, VeryLongChainsNeedNoDeepRecursion) {
  ViewFixture f;
  const Unit* previous = nullptr;
  for (int i = 0; i < 30000; ++i) {
    Unit& u = f.spec("c" + std::to_string(i));
    f.body(u);
    if (previous) f.with(u.dependencies, *previous);
    previous = &u;
  }
  Unit& main = f.main_procedure("main");
  f.with(main.dependencies, *previous);
  std::ostringstream out;
  Messages m(out);
  BuildOrder order(m);
  // This must be an ASSERT, as is the size check below it: the later lines read the first two
  // entries, which an empty order would not have.
  ASSERT_TRUE(order.build(&main));
  // The chain gives 30000 specifications and 30000 bodies, and main adds one of each.
  ASSERT_EQ(order.order().size(), 60002u);
  EXPECT_EQ(order.order().front()->unit->unit_name, "c0");
  EXPECT_EQ(order.order()[1]->unit->unit_name, "c0");
  EXPECT_TRUE(order.order()[1]->is_body);
  EXPECT_EQ(order.order().back()->unit, &main);
}

}  // namespace
}  // namespace quern
