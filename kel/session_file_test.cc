/*
 * Builds small unit trees and checks what the session file makes of them in both directions. Most
 * tests pair format_session with parse_session: a graph is written, compared with literal CR LF
 * text, read into a fresh ShellState and inspected or written again. The later ones go through
 * load_session and save_session, with a fake file system that can be told to fail and a terminal
 * that replays keys and records output. Shared units matter most here, so many checks compare node
 * addresses and not just names.
 */
#include "kel/session_file.h"

#include <gtest/gtest.h>

#include "kel/fatal.h"
#include "kel/test_support.h"

namespace kel {
namespace {

using testing::add_unit;
using testing::dos_text;
using testing::set_statuses;
using testing::statuses;

// The three lines are the header, the unit line and the "." that closes the root. Seven statuses
// are given but ten digits are expected, so the columns left out count as 0.
TEST(SessionFileTest, OneUnitIsThreeLines) {
  ShellState state;
  UnitNode& main = add_unit(state, "MAIN");
  state.set_roots(&main);
  set_statuses(main, "0110111");
  EXPECT_EQ(format_session(state), "0\r\n 0-MAIN 0110111000$\r\n.\r\n");

  // Each setting changes one character: keep_screen turns the header's first digit into 1, 34 rows
  // add the 3, and a cleared check_subunits drops the trailing "$". The default number of rows
  // adds no second digit, which is why the header above is a bare "0".
  state.keep_screen = true;
  state.visible_rows = 34;
  main.check_subunits = false;
  EXPECT_EQ(format_session(state), "13\r\n 0-MAIN 0110111000\r\n.\r\n");
}

// A withs B in its spec, C withs B in its body, and B withs the main unit.
struct SharedTree {
  // Must stay the first member: the references below are initialized in declaration order, and
  // each of them calls add_unit on this state.
  ShellState state;
  UnitNode& m = add_unit(state, "M");
  UnitNode& a = add_unit(state, "A");
  UnitNode& b = add_unit(state, "B");
  UnitNode& c = add_unit(state, "C");
  UnitNode& s = add_unit(state, "S");
  SharedTree() {
    state.set_roots(&m);
    add_subunit(m, s, false);
    // The flag says whether the with clause stands in the body: true is written as "/", false as
    // "#".
    m.withs.append(&a, true);
    m.withs.append(&c, true);
    a.withs.append(&b, false);
    c.withs.append(&b, true);
    b.withs.append(&m, false);
    b.check_subunits = false;
    set_statuses(b, "1213");
  }
};

// Numbers are given when an entry is opened, going down before going on, with subunits ahead of
// withed units: M 0, S 1, A 2, then B 3 inside A, and only then C 4. A back-reference has its own
// "." line as well, because the reader opens an entry for every link it reads.
const char* const kSharedText =
    "0\r\n"
    " 0-M 0000000000$\r\n"
    "$\r\n 1-S 0000000000$\r\n.\r\n"
    "/\r\n 2-A 0000000000$\r\n"
    "#\r\n 3-B 1213000000\r\n"
    "#\r\n 0-\r\n.\r\n"  // the cycle back to the main unit
    ".\r\n"
    ".\r\n"
    "/\r\n 4-C 0000000000$\r\n"
    "/\r\n 3-\r\n.\r\n"  // B again: a back-reference
    ".\r\n"
    ".\r\n";

TEST(SessionFileTest, SharedUnitsAndCyclesAreBackReferences) {
  SharedTree tree;
  EXPECT_EQ(format_session(tree.state), kSharedText);
  // Formatting also fills known in the order of the written numbers, so C is found at 4.
  ASSERT_EQ(tree.state.known.size(), 5u);
  EXPECT_EQ(tree.state.known.at(4), &tree.c);
}

TEST(SessionFileTest, ReadingGivesTheSameGraph) {
  ShellState state;
  // Stands for a unit known from the configuration before the session is read. The lower-case name
  // shows that the lookup ignores case, and spec_file shows that the existing node is reused.
  UnitNode& configured_b = add_unit(state, "b");
  configured_b.spec_file = "BFILE";
  parse_session(dos::split_text(kSharedText).lines, state);
  UnitNode& m = *state.tree_root;
  EXPECT_EQ(state.display_root, &m);
  ASSERT_EQ(state.known.size(), 5u);
  ASSERT_EQ(m.subunits.size(), 1u);
  ASSERT_EQ(m.withs.size(), 2u);
  UnitNode& a = *m.withs.links()[0].unit;
  UnitNode& c = *m.withs.links()[1].unit;
  ASSERT_EQ(a.withs.size(), 1u);
  ASSERT_EQ(c.withs.size(), 1u);
  UnitNode& b = *a.withs.links()[0].unit;
  EXPECT_EQ(c.withs.links()[0].unit, &b);  // one node, two incoming links
  EXPECT_EQ(&b, &configured_b);            // the configuration's node...
  EXPECT_EQ(b.name, "B");                  // ...with the session's spelling
  EXPECT_EQ(b.spec_file, "BFILE");
  EXPECT_FALSE(b.check_subunits);
  EXPECT_EQ(statuses(b), "1213000000");
  EXPECT_FALSE(a.withs.links()[0].from_body);
  EXPECT_TRUE(c.withs.links()[0].from_body);
  EXPECT_EQ(b.withs.links()[0].unit, &m);
  // Writing the loaded graph again covers what the checks above leave out, such as the order of
  // the links and the numbering.
  EXPECT_EQ(format_session(state), kSharedText);
}

TEST(SessionFileTest, SharedSubunitStaysOneUnit) {
  ShellState state;
  UnitNode& m = add_unit(state, "M");
  UnitNode& a = add_unit(state, "A");
  UnitNode& s = add_unit(state, "S");
  state.set_roots(&m);
  add_subunit(m, s, false);
  m.withs.append(&a, true);
  add_subunit(a, s, false);  // two bodies with a stub of the same name
  const std::string text = format_session(state);
  // The second entry for S is just " 1-", with no name or statuses. Its "." is followed by two
  // more, which close A and M.
  EXPECT_EQ(text, dos_text({"0", " 0-M 0000000000$", "$", " 1-S 0000000000$", ".", "/", " 2-A 0000000000$", "$", " 1-",
                            ".", ".", "."}));
  ShellState loaded;
  parse_session(dos::split_text(text).lines, loaded);
  UnitNode& lm = *loaded.tree_root;
  EXPECT_EQ(lm.withs.links()[0].unit->subunits.at(0), lm.subunits.at(0));

  // A hand-made file that makes a unit its own subunit: the link is refused.
  ShellState cyclic;
  // The " 0-" line leads back to the root. The reader opens an entry for it although add_subunit
  // makes no link, so the first "." closes that entry and the second the root.
  parse_session({"0", " 0-M 0000000000$", "$", " 0-", ".", "."}, cyclic);
  EXPECT_TRUE(cyclic.tree_root->subunits.empty());
}

TEST(SessionFileTest, HeaderSettings) {
  // A header of one character leaves visible_rows at its default of 10. Of two characters, a
  // second one of "2" gives 22 and anything else 34, as "0x" shows.
  struct Case {
    const char* header;
    bool keep;
    int rows;
  } cases[] = {{"0", false, 10}, {"1", true, 10}, {"02", false, 22}, {"13", true, 34}, {"0x", false, 34}};
  for (const auto& c : cases) {
    ShellState state;
    parse_session({c.header, " 0-M 0000000000", "."}, state);
    EXPECT_EQ(state.keep_screen, c.keep) << c.header;
    EXPECT_EQ(state.visible_rows, c.rows) << c.header;
  }
}

TEST(SessionFileTest, MalformedFilesEndTheShell) {
  const std::vector<std::vector<std::string>> bad = {
      {"0", " 0-M 0000400000$", "."},  // status digit 4
      {"0", " 0-M 00000"},             // too few digits
      {"0", " 0-M 0000000000$", "$"},  // ends inside the tree
      {"0", " 0 M 0000000000$", "."},  // no minus sign
      {},                              // empty file
  };
  for (const auto& lines : bad) {
    // Needs a new state for each case, since the reader fills the state as it goes and a failed
    // parse leaves behind what was read before the error.
    ShellState state;
    try {
      parse_session(lines, state);
      ADD_FAILURE() << "accepted: " << dos_text(lines);
    } catch (const Fatal& f) {
      // The first line tells what is wrong with the file, the second names the unhandled
      // exception. Only the prefix of the second is compared, as the name differs between bad data
      // and an early end of the file.
      ASSERT_EQ(f.lines.size(), 2u);
      EXPECT_EQ(f.lines[1].rfind("Exception never handled: ", 0), 0u);
    }
  }
}

TEST(SessionFileTest, ConfiguredUnitsTheSessionDoesNotNameAreReported) {
  ShellState state;
  add_unit(state, "MAIN");
  UnitNode& lost = add_unit(state, "LOST");
  add_unit(state, "HELPER");
  dos::FakeFileSystem fs;
  fs.put("kel.000", dos_text({"0", " 0-Main 1000000000$", "#", " 1-helper 0000000000$", ".", "."}));
  // The "x" does not end the wait for Return; that no keys are left afterwards shows that both
  // were read.
  testing::RecordingTty tty("x<Enter>");
  ASSERT_TRUE(load_session(fs, tty, state));
  EXPECT_EQ(tty.output, " WARNING  LOST not found in previous session\r\n\r\n press <return> to continue");
  EXPECT_EQ(tty.keys_left(), 0u);
  ASSERT_EQ(state.known.size(), 3u);
  EXPECT_EQ(state.known.at(2), &lost);  // considered by the next rebuild
  // The lost unit goes into known after the two that were read, but gets no link in the tree.
  EXPECT_TRUE(state.tree_root->withs.links()[0].unit->withs.empty());
  EXPECT_EQ(state.tree_root->name, "Main");
}

TEST(SessionFileTest, MissingFileAndSaving) {
  ShellState state;
  UnitNode& main = add_unit(state, "MAIN");
  state.set_roots(&main);
  dos::FakeFileSystem fs;
  testing::RecordingTty tty;
  EXPECT_FALSE(load_session(fs, tty, state));

  fs.put("kel.000", "old");
  state.abandon = true;
  EXPECT_EQ(save_session(fs, state), dos::DosError::none);
  EXPECT_EQ(fs.contents("kel.000"), "old");

  state.abandon = false;
  // Makes the first write fail. The failure happens once, so the same save succeeds further down
  // without any reset.
  fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  EXPECT_NE(save_session(fs, state), dos::DosError::none);
  EXPECT_EQ(fs.contents("kel.000"), "old");  // a failed save leaves the old file

  EXPECT_EQ(save_session(fs, state), dos::DosError::none);
  EXPECT_EQ(fs.contents("kel.000"), "0\r\n 0-MAIN 0000000000$\r\n.\r\n");
}

// Numbers of up to three digits: U0 becomes 1 and U249 becomes 250. Each unit after U0 withs the
// one before it, which has been written by then, so all those links are back-references.
TEST(SessionFileTest, ManyUnitsRoundTrip) {
  ShellState state;
  UnitNode& main = add_unit(state, "MAIN");
  state.set_roots(&main);
  for (int i = 0; i < 250; ++i) {
    UnitNode& u = state.units.make_unit("U" + std::to_string(i), 10);
    main.withs.append(&u, i % 2 == 0);
    if (i > 0) u.withs.append(main.withs.links()[static_cast<size_t>(i - 1)].unit, false);
  }
  std::string text = format_session(state);
  ShellState loaded;
  parse_session(dos::split_text(text).lines, loaded);
  EXPECT_EQ(loaded.known.size(), 251u);
  EXPECT_EQ(format_session(loaded), text);
}

// A session 50,000 units deep is saved and loaded with a small stack.
TEST(SessionFileTest, DeepTreeRoundTrip) {
  ShellState state;
  const std::vector<UnitNode*> chain = testing::deep_chain(state, testing::kDeepTree);
  std::string text;
  ShellState loaded;
  // Only the writing and the reading run on the small stack. The text and the loaded state are
  // declared outside so that they can be checked afterwards.
  dos::testing::run_on_small_stack([&] {
    text = format_session(state);
    parse_session(dos::split_text(text).lines, loaded);
  });
  ASSERT_EQ(loaded.known.size(), chain.size());
  EXPECT_EQ(loaded.known.at(1)->name, "U1");
  EXPECT_EQ(loaded.known.at(2)->name, "U2");
  EXPECT_EQ(loaded.known.at(1)->subunits.front(), loaded.known.at(2));
  EXPECT_EQ(format_session(loaded), text);
}

}  // namespace
}  // namespace kel
