/*
 * Drives the action engine with a fake file system, a recording process runner and a screen that
 * counts calls, then checks which tools ran, in which order, and what the cells show. Units are
 * built from digit strings, one digit per column from column 1: 1 is done, 2 pending, 3 not
 * applicable, 4 previewed, and a cell without a digit shows 0. A test starts a request through
 * enter or calls the engine itself, then compares the runs and the new digits.
 */
#include "kel/actions.h"

#include <gtest/gtest.h>

#include <set>

#include "kel/test_support.h"

namespace kel {
namespace {

using testing::add_unit;
using testing::set_statuses;
using testing::statuses;

class FakeUi : public ActionUi {
 public:
  void bell() override { ++bells; }
  void begin_request() override { ++requests; }
  void end_request() override {}
  void before_program() override {}
  void after_program() override {}
  void press_return() override { ++pauses; }
  int bells = 0, requests = 0, pauses = 0;
};

// Members are constructed in declaration order, so tools and engine come after the objects they
// are given. The engine holds references and the handler captures this, so an Engine must not be
// copied or moved.
struct Engine {
  ShellState state;
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  ToolRunner tools{runner, fs, env};
  FakeUi ui;
  ActionEngine engine{state, tools, ui};
  std::set<std::string> failing;  // "kelcomp U" fails the compile of U
  std::vector<std::string> ran;   // tool and unit of every run

  Engine() {
    state.config.spec_ext = ".ADS";
    state.config.body_ext = ".ADB";
    state.column_count = 10;
    runner.handler = [this](const dos::RecordingProcessRunner::Call& call) {
      if (call.kind != dos::RecordingProcessRunner::Kind::command_line) return dos::ExitStatus{true, 0};
      std::vector<std::string> words = dos::split_batch_parameters(call.program);
      std::string step = words[0] + " " + words[1];
      ran.push_back(step);
      // A tool reports failure by leaving this marker file; the exit status stays 0 even for a
      // step in failing.
      if (failing.count(step)) fs.put("kelnotok.000", "");
      return dos::ExitStatus{true, 0};
    };
  }
  UnitNode& unit(const std::string& name, const std::string& digits = "") {
    UnitNode& u = add_unit(state, name);
    set_statuses(u, digits);
    // The first unit made becomes the tree root, so a test makes its top unit first.
    if (!state.tree_root) state.set_roots(&u);
    return u;
  }
  void enter(UnitNode& u, int column) {
    state.current_unit = &u;
    state.current_column = column;
    engine.execute_action(ActionKind::cell);
  }
};

using Steps = std::vector<std::string>;

// Link, column 7, is already done, but body compile, column 6, is pending. Entering link therefore
// compiles first and links again, and both cells end as 1.
TEST(ActionsTest, LinkCompilesTheBodyFirst) {
  Engine e;
  UnitNode& m = e.unit("M", "3331121");
  e.enter(m, kLink);
  EXPECT_EQ(e.ran, (Steps{"kelcomp M", "kellink M"}));
  EXPECT_EQ(statuses(m), "3331111000");
  EXPECT_EQ(e.state.current_column, kLink);
  EXPECT_EQ(e.ui.pauses, 0);
}

TEST(ActionsTest, FailedCompileStopsTheChain) {
  Engine e;
  UnitNode& m = e.unit("M", "3331121");
  e.failing = {"kelcomp M"};
  e.enter(m, kLink);
  EXPECT_EQ(e.ran, (Steps{"kelcomp M"}));
  EXPECT_EQ(statuses(m), "3331121000");
  // The cursor is left on the step that failed, not on the link that was asked for.
  EXPECT_EQ(e.state.current_column, kBodyCompile);
  EXPECT_FALSE(e.fs.exists("kelnotok.000"));
  EXPECT_EQ(e.ui.pauses, 1);
}

// Both steps lack the edit they build on, since columns 1 and 4 are 0. Each rings once and leaves
// the 2 in column 5 alone.
TEST(ActionsTest, RefusedStepsOnlyRing) {
  Engine e;
  UnitNode& m = e.unit("M", "0000200");
  e.enter(m, kSpecFormat);
  e.enter(m, kBodyCompile);  // the body was never edited
  EXPECT_TRUE(e.ran.empty());
  EXPECT_EQ(e.ui.bells, 2);
  EXPECT_EQ(statuses(m), "0000200000");
}

TEST(ActionsTest, FailedEditDoesNotPause) {
  Engine e;
  UnitNode& m = e.unit("M");
  e.failing = {"keledit M"};
  e.enter(m, kBodyEdit);
  e.enter(m, kSpecEdit);
  EXPECT_EQ(e.ui.pauses, 0);
  EXPECT_EQ(statuses(m), "0000000000");
  e.state.keep_screen = true;
  e.failing = {"kelusr1 M"};
  e.enter(m, 8);
  EXPECT_EQ(e.ui.pauses, 0);
}

TEST(ActionsTest, EditsSetTheSpecAndLinkCellsThatDoNotApply) {
  Engine e;
  UnitNode& body_only = e.unit("M");
  e.enter(body_only, kBodyEdit);
  // Editing a body while the spec cells are still 0 sets columns 1 to 3 to not applicable.
  EXPECT_EQ(statuses(body_only), "3331000000");
  UnitNode& pkg = e.unit("P");
  e.enter(pkg, kSpecEdit);
  // Editing the spec first makes link, column 7, not applicable instead; the later body edit
  // changes column 4 alone.
  EXPECT_EQ(statuses(pkg), "1000003000");
  e.enter(pkg, kBodyEdit);
  EXPECT_EQ(statuses(pkg), "1001003000");
}

TEST(ActionsTest, SpecEditPropagatesToDependants) {
  // M's body withs P and Q; Q's spec withs P.
  Engine e;
  UnitNode& m = e.unit("M", "3331111111");
  UnitNode& p = e.unit("P", "1111113111");
  UnitNode& q = e.unit("Q", "1111113111");
  m.withs.append(&p, true);
  m.withs.append(&q, true);
  q.withs.append(&p, false);
  e.enter(p, kSpecEdit);
  // P keeps its edit, and its later done cells turn pending. Q withs P from its spec, so it is
  // pending from column 1; M withs from its body, so from column 4. Cells at 3 stay at 3.
  EXPECT_EQ(statuses(p), "1222223222");
  EXPECT_EQ(statuses(q), "2222223222");
  EXPECT_EQ(statuses(m), "3332222222");
}

TEST(ActionsTest, BodyCompileInvalidatesSubunits) {
  Engine e;
  UnitNode& u = e.unit("U", "3331111111");
  UnitNode& s1 = e.unit("S1", "3331111111");
  UnitNode& s2 = e.unit("S2", "3331111111");
  add_subunit(u, s1, false);
  add_subunit(u, s2, false);
  u.cell(kBodyCompile) = Status::pending;
  e.enter(u, kBodyCompile);
  // Compiling U's body makes columns 7 to 10 pending in U itself but 6 to 10 in the subunits,
  // which have to be compiled again after their parent.
  EXPECT_EQ(statuses(u), "3331112222");
  EXPECT_EQ(statuses(s1), "3331122222");
  EXPECT_EQ(statuses(s2), "3331122222");
}

TEST(ActionsTest, PreviewTwiceRestoresEveryStatus) {
  Engine e;
  UnitNode& m = e.unit("M", "3331111111");
  UnitNode& p = e.unit("P", "1111113111");
  m.withs.append(&p, false);
  e.state.current_unit = &p;
  e.state.current_column = kSpecCompile;
  e.engine.toggle_preview();
  EXPECT_TRUE(e.engine.preview_on());
  // Column 7 of P is 3, not done, so the preview skips it. As only done cells become 4, the second
  // call can turn each 4 back into 1.
  EXPECT_EQ(statuses(p), "1111143444");
  EXPECT_EQ(statuses(m), "3331144444");
  e.engine.toggle_preview();
  EXPECT_FALSE(e.engine.preview_on());
  EXPECT_EQ(statuses(p), "1111113111");
  EXPECT_EQ(statuses(m), "3331111111");
  EXPECT_TRUE(e.ran.empty());
}

TEST(ActionsTest, MakeCompilesDependenciesFirst) {
  Engine e;
  UnitNode& m = e.unit("M", "3331001");
  UnitNode& a = e.unit("A", "1000000");
  UnitNode& b = e.unit("B", "1020000");
  UnitNode& s = e.unit("S", "3331020");
  m.withs.append(&a, true);
  a.withs.append(&b, false);
  b.withs.append(&a, false);  // a cycle is walked once
  add_subunit(m, s, false);
  e.state.current_unit = &m;
  e.state.current_column = kBodyEdit;
  e.engine.execute_action(ActionKind::make);
  // A and B each have a spec and a body to make, hence two runs each, with B ahead because A withs
  // it. M and S have no spec and run once, the subunit after its parent.
  EXPECT_EQ(e.ran, (Steps{"kelmake B", "kelmake A", "kelmake B", "kelmake A", "kelmake M", "kelmake S"}));
  EXPECT_EQ(statuses(a), "1111110000");
  EXPECT_EQ(statuses(b), "1111110000");
  EXPECT_EQ(statuses(m), "3331111000");  // make leaves the link alone
  EXPECT_EQ(statuses(s), "3331110000");
  EXPECT_EQ(e.state.current_unit, &m);
  EXPECT_EQ(e.state.current_column, kBodyEdit);
}

TEST(ActionsTest, SharedDependenciesAreWalkedOnce) {
  // Forty diamonds in a row: 2^40 paths from the top to the bottom.
  Engine e;
  UnitNode* top = &e.unit("D0", "1001");
  for (int i = 1; i <= 40; ++i) {
    UnitNode& left = e.unit("L" + std::to_string(i), "1001");
    UnitNode& right = e.unit("R" + std::to_string(i), "1001");
    UnitNode& bottom = e.unit("D" + std::to_string(i), "1001");
    top->withs.append(&left, false);
    top->withs.append(&right, false);
    left.withs.append(&bottom, false);
    right.withs.append(&bottom, false);
    top = &bottom;
  }
  e.state.current_unit = e.state.tree_root;
  e.engine.execute_action(ActionKind::make);
  // One top unit and three more for each of 40 diamonds make 121.
  EXPECT_EQ(e.ran.size(), 2u * 121);  // each unit's spec and body once
  EXPECT_EQ(e.ran.front(), "kelmake D40");
  e.engine.mark_all_done(*e.state.tree_root);
  EXPECT_EQ(statuses(*top), "1111111111");
}

// Make, marking and the invalidation after an edit walk a tree 50,000
// units deep with a small stack.
TEST(ActionsTest, DeepTreeIsWalked) {
  Engine e;
  const std::vector<UnitNode*> chain = testing::deep_chain(e.state, testing::kDeepTree);
  for (UnitNode* unit : chain) set_statuses(*unit, "3333331");
  UnitNode& bottom = *chain.back();
  set_statuses(bottom, "1111111");
  dos::testing::run_on_small_stack([&] {
    e.state.current_unit = e.state.tree_root;
    e.state.current_column = kBodyEdit;
    e.engine.execute_action(ActionKind::make);
    // Marking also sets columns 8 to 10 from 0 to done. Only done cells turn pending, so without
    // this they would still be 0 after the edit.
    e.engine.mark_all_done(*e.state.tree_root);
    e.enter(bottom, kSpecEdit);
  });
  EXPECT_TRUE(e.ran == (Steps{"keledit " + bottom.name}));
  EXPECT_EQ(statuses(bottom), "1222222222");
  EXPECT_EQ(statuses(*chain.front()), "3333332222");  // the root's link must be done again
}

TEST(ActionsTest, MakeStopsAtTheFirstFailure) {
  Engine e;
  UnitNode& m = e.unit("M", "1000000");
  UnitNode& a = e.unit("A", "1000000");
  UnitNode& b = e.unit("B", "1000000");
  m.withs.append(&a, false);
  m.withs.append(&b, false);
  e.failing = {"kelmake A"};
  e.state.current_unit = &m;
  e.engine.execute_action(ActionKind::make);
  EXPECT_EQ(e.ran, (Steps{"kelmake A"}));
  EXPECT_EQ(e.ui.pauses, 1);
  // The failed spec compile, column 3, goes from 0 to pending.
  EXPECT_EQ(statuses(a), "1020000000");
  EXPECT_EQ(statuses(b), "1000000000");  // not marked once make had stopped
}

TEST(ActionsTest, DirectEdits) {
  Engine e;
  UnitNode& m = e.unit("M", "0123400");
  e.state.current_unit = &m;
  for (int col = 1; col <= 5; ++col) {
    e.state.current_column = col;
    e.engine.cycle_status();
  }
  // One step of the cycle for each column: 0 to 3, 1 to 0, 2 to 1, 3 to 2. The previewed 4 in
  // column 5 stays.
  EXPECT_EQ(statuses(m), "3012400000");
  e.state.current_column = 7;
  e.engine.set_done();
  EXPECT_EQ(statuses(m), "3012401000");

  UnitNode& w = e.unit("W", "0000000003");
  m.withs.append(&w, true);
  w.withs.append(&m, true);
  // With 8 columns in use, marking leaves columns 9 and 10 of W at 0 and 3. M and W with each
  // other, so the walk must also end on a cycle.
  e.state.column_count = 8;
  e.engine.mark_all_done(m);
  EXPECT_EQ(statuses(m), "3111111100");
  EXPECT_EQ(statuses(w), "1111111103");
  e.engine.set_all_na();
  EXPECT_EQ(statuses(m), "3333333300");
  EXPECT_TRUE(e.ran.empty());
}

TEST(ActionsTest, OtherRequestsRunTheirToolWithoutStatusChanges) {
  Engine e;
  UnitNode& m = e.unit("M", "3331111");
  e.failing = {"kelexec M"};
  e.state.current_unit = &m;
  e.state.current_column = kLink;
  for (ActionKind k : {ActionKind::execute, ActionKind::print, ActionKind::use, ActionKind::view})
    e.engine.execute_action(k);
  EXPECT_EQ(e.ran, (Steps{"kelexec M", "kelprnt M", "keluseb M", "kelview M"}));
  EXPECT_EQ(statuses(m), "3331111000");
  e.engine.execute_action(ActionKind::command_interpreter);
  EXPECT_EQ(e.runner.calls.back().kind, dos::RecordingProcessRunner::Kind::interactive_shell);
  // Four tool requests and the command interpreter count once each, the failing kelexec included.
  EXPECT_EQ(e.ui.requests, 5);
}

}  // namespace
}  // namespace kel
