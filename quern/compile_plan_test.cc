#include "quern/compile_plan.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/files.h"
#include "quern/view_fixture.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;
using testing::ViewFixture;

// p <- q <- main (specifications withing), r alone; p's body has a
// subunit; q's body withs r.
struct Project {
  ViewFixture f;
  dos::FakeFileSystem fs;
  std::ostringstream out;
  Messages messages{out};
  Unit *p, *q, *r, *main, *sub;
  Project() {
    p = &f.spec("p");
    f.body(*p);
    sub = &f.subunit(*p, "s");
    q = &f.spec("q");
    f.body(*q);
    f.with(q->dependencies, *p);
    r = &f.spec("r");
    f.body(*r);
    f.with(q->body->dependencies, *r);
    main = &f.main_procedure("main");
    f.with(main->dependencies, *q);
    f.with(main->body->dependencies, *q);
  }
  // Runs the plan as a scheduler would with `at_once` compiles in flight:
  // each round starts what is ready and then ends the oldest.
  Words run(size_t at_once = 1, CompilePlan::Foresee foresee = CompilePlan::Foresee::obsolete_too,
            const std::set<std::string>& held = {}) {
    BuildOrder order(messages);
    order.build(main);
    FileDates dates(fs);
    Decisions decisions(f.view(), dates, messages);
    CompilePlan plan(decisions, order.order(), foresee, held);
    Words started;
    std::vector<size_t> running;
    for (;;) {
      while (running.size() < at_once)
        if (auto next = plan.take_ready()) {
          running.push_back(*next);
          started.push_back(plan.part(*next).file);
        } else {
          break;
        }
      if (running.empty()) break;
      plan.finished(running.front());
      running.erase(running.begin());
    }
    if (held.empty()) {
      EXPECT_EQ(started.size(), plan.size());
    }
    return started;
  }
};

TEST(CompilePlan, NothingWhenEverythingIsCurrent) {
  Project m;
  EXPECT_EQ(m.run(), Words{});
}

TEST(CompilePlan, ARecompiledSpecificationTakesItsDependentsInTheWalksOrder) {
  Project m;
  m.p->obsolete = true;
  // p's own body and subunit, q (withs p) with its body, main (withs q);
  // r is not touched.
  Words expected{"p.ads", "p.adb", "p-s.adb", "q.ads", "q.adb", "main.adb"};
  Words one = m.run(1);
  EXPECT_EQ(std::set<std::string>(one.begin(), one.end()), std::set<std::string>(expected.begin(), expected.end()));
  // Whatever runs at once, a part starts only after what it waits for.
  for (size_t at_once : {1u, 2u, 8u}) {
    Words order = m.run(at_once);
    auto place = [&](const std::string& file) { return std::find(order.begin(), order.end(), file) - order.begin(); };
    EXPECT_LT(place("p.ads"), place("p.adb")) << at_once;
    EXPECT_LT(place("p.adb"), place("p-s.adb")) << at_once;
    EXPECT_LT(place("p.ads"), place("q.ads")) << at_once;
    EXPECT_LT(place("q.ads"), place("main.adb")) << at_once;
    EXPECT_EQ(order.size(), expected.size()) << at_once;
  }
}

TEST(CompilePlan, WithoutForeseeingOnlyWhatIsOutOfDateNow) {
  Project m;
  m.p->obsolete = true;
  m.r->body->obsolete = true;
  m.sub->body->obsolete = true;  // compiling p's specification makes it obsolete again
  EXPECT_EQ(m.run(8, CompilePlan::Foresee::out_of_date_now), (Words{"r.adb", "p.ads"}));
}

// A held source (a compile still running) does not start, and what
// depends on it waits; once it is current, its dependents go.
TEST(CompilePlan, WhatDependsOnAHeldSourceWaits) {
  using std::string_literals::operator""s;
  Project running;
  running.p->obsolete = true;
  running.r->body->obsolete = true;
  EXPECT_EQ(running.run(8, CompilePlan::Foresee::obsolete_too, {"\0p.ads"s}), (Words{"r.adb"}));
  // r is held but current: q's body, which withs it, goes.
  Project done;
  done.q->body->obsolete = true;
  EXPECT_EQ(done.run(8, CompilePlan::Foresee::out_of_date_now, {"\0r.ads"s}), (Words{"q.adb"}));
}

TEST(CompilePlan, ABodyTakesItsSubunitsOnly) {
  Project m;
  m.p->body->obsolete = true;
  EXPECT_EQ(m.run(4), (Words{"p.adb", "p-s.adb"}));
  Project r;
  r.r->obsolete = true;  // q's body withs r
  EXPECT_EQ(r.run(4), (Words{"r.ads", "r.adb", "q.adb"}));
}

TEST(CompilePlan, OneCompileForASourceThatHoldsTwoParts) {
  Project m;
  m.main->obsolete = true;  // main.adb is the specification and the body
  EXPECT_EQ(m.run(), Words{"main.adb"});
}

TEST(CompilePlan, StopsWhereTheWalkWouldEndTheRun) {
  Project m;
  m.p->obsolete = true;
  m.f.linked_library(1, "other.lib", false);
  Unit& x = m.f.spec("x", 1);
  x.obsolete = true;  // an obsolete unit of a linked library ends the walk at q's body
  m.f.with(m.q->body->dependencies, x);
  Words planned = m.run();
  EXPECT_EQ(std::count(planned.begin(), planned.end(), "q.adb"), 0);
  EXPECT_EQ(std::count(planned.begin(), planned.end(), "main.adb"), 0);
  EXPECT_EQ(std::count(planned.begin(), planned.end(), "p.ads"), 1);
  EXPECT_EQ(m.out.str(), "");
}

}  // namespace
}  // namespace quern
