/*
 * Plays keys into the whole shell, with the files, environment, programs and screen replaced by
 * in-memory doubles, and checks what a user would see and what ends up on disk. ShellRun wires the
 * doubles together and writes a small project of two units; a test may add or replace files before
 * run(), because the shell reads them in main_loop(). Keys come in steps, and the check of a step
 * runs inside the shell's next request for a key. Counts of bells, suspends and program calls add
 * up over a run and are not reset between steps.
 */
#include "kel/shell.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

#include "dos/console.h"
#include "kel/fatal.h"
#include "kel/session_file.h"
#include "kel/test_support.h"

namespace kel {
namespace {

using testing::dos_text;

// The content of kcf.000. The first two lines are the spec and body extensions that turn up in the
// tool command lines, and LINT becomes the heading of column 8.
const std::vector<std::string> kConfig = {".ADS", ".ADB", "ADA", "*", "LINT", "MAIN", "PKG"};

// Keys in steps: after the keys of a step are used up, its check runs
// when the shell asks for the next key, so it sees the screen as the user
// would while the shell waits.
class SteppedKeys : public dos::KeySource {
 public:
  void step(std::string_view keys, std::function<void()> check) { steps_.push_back({std::string(keys), check}); }
  // Loads the next step once the current keys are gone. A first step with no keys is loaded, found
  // empty and checked at once, which is how a test looks at the opening screen. After the last
  // check the exception unwinds out of main_loop(), which ends a run that has no leaving key. If a
  // step's keys make the shell leave, nothing asks for another key and that step's check does not
  // run; such steps are therefore given none.
  dos::PcKey read_key() override {
    while (current_.remaining() == 0) {
      // The member is cleared before the call, so a check runs once even if it throws.
      if (check_) std::exchange(check_, nullptr)();
      if (steps_.empty()) throw dos::ScriptExhausted();
      current_.push(steps_.front().first);
      check_ = steps_.front().second;
      steps_.pop_front();
    }
    return current_.read_key();
  }
  // Looks at the current step alone: polling neither runs a check nor loads the next step.
  bool key_ready() override { return current_.remaining() != 0; }

 private:
  std::deque<std::pair<std::string, std::function<void()>>> steps_;
  dos::ScriptedKeySource current_;
  std::function<void()> check_;
};

// The host holds references to the members above the shell, so the shell must stay below them: it
// is then built after them and destroyed before them. The empty last field of the host makes the
// shell show its Return prompt on its own screen, where the tests can read it.
struct ShellRun {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  dos::HeadlessScreen screen{25, 80};
  SteppedKeys keys;
  dos::Console console{screen, keys};
  ConsoleTty tty{console};
  Shell shell{ShellHost{fs, env, runner, screen, tty, {}}};

  explicit ShellRun(const std::vector<std::string>& config = kConfig) {
    fs.put("kcf.000", dos_text(config));
    fs.put("MAIN.ADB", dos_text({"with PKG;", "procedure Main is", "begin", "null;", "end;"}));
    fs.put("PKG.ADS", dos_text({"package Pkg is", "end;"}));
  }
  void step(std::string_view keys_, std::function<void()> check = nullptr) { keys.step(keys_, std::move(check)); }
  // Runs the shell over the steps; true when it ended before they ran out.
  bool run() {
    // Running out of keys is the normal end of a test that does not leave the shell. A Fatal is
    // not caught here and reaches the test.
    try {
      shell.main_loop();
      return true;
    } catch (const dos::ScriptExhausted&) {
      return false;
    }
  }
  // The cells [x, x + width) of screen row y (both from 1), as text.
  std::string cells(int y, int x, int width) const {
    // The screen counts rows from 0 and gives UTF-8 text, in which a frame glyph takes three
    // bytes. Splitting at the lead bytes gives one entry per cell, so x and width count columns
    // rather than bytes.
    std::string text = screen.text(y - 1);
    std::vector<std::string> glyphs;
    for (size_t i = 0; i < text.size();) {
      size_t len = 1;
      auto b = static_cast<unsigned char>(text[i]);
      if (b >= 0xF0)
        len = 4;
      else if (b >= 0xE0)
        len = 3;
      else if (b >= 0xC0)
        len = 2;
      glyphs.push_back(text.substr(i, len));
      i += len;
    }
    std::string out;
    // Stops at the end of the row, so a range that runs past it gives a shorter string.
    for (int c = x - 1; c < x - 1 + width && c < static_cast<int>(glyphs.size()); ++c)
      out += glyphs[static_cast<size_t>(c)];
    return out;
  }
  // Their attributes, two hex digits a cell.
  std::string looks(int y, int x, int width) const {
    // For x = 18 and width = 15 this takes 30 digits from offset 34.
    return screen.attributes(y - 1).substr(static_cast<size_t>(2 * (x - 1)), static_cast<size_t>(2 * width));
  }
  ShellState& state() { return shell.state(); }
};

// With no kel.000 present, the tree is built from the sources, where MAIN withs PKG. Grid row n is
// on screen row 2n + 1 and grid column c starts at x = 18 + 5(c - 1), so MAIN's body edit, column
// 4, is at row 3, x = 33.
TEST(ShellTest, FirstRunRebuildsShowsTheGridAndSavesOnLeaving) {
  ShellRun r;
  r.step("", [&] {
    EXPECT_EQ(r.cells(1, 18, 39), "edit form comp edit form comp link LINT");
    // Fourteen heading cells in reverse video (70), then the gap before the body headings in the
    // normal look (07).
    EXPECT_EQ(r.looks(1, 18, 15), "707070707070707070707070707007");
    EXPECT_EQ(r.cells(2, 17, 50), "┌────┬────┬────┬────┬────┬────┬────┬────┐   v 2.6 ");
    // MAIN has a body only and PKG a spec only: the parts without a source
    // are not applicable.
    EXPECT_EQ(r.cells(3, 1, 66), "MAIN            │····│····│····│☺☺☺☺│    │    │    │    │  ┌─────┐");
    EXPECT_EQ(r.looks(3, 1, 4), "0F0F0F0F");   // the display root's name is bold
    EXPECT_EQ(r.looks(3, 33, 4), "70707070");  // a done cell in reverse video
    EXPECT_EQ(r.cells(4, 17, 41), "├────┼────┼────┼────┼────┼────┼────┼────┤");
    EXPECT_EQ(r.cells(4, 60, 7), "│ KEL │");
    EXPECT_EQ(r.looks(4, 62, 3), "0F0F0F");
    EXPECT_EQ(r.cells(5, 1, 22), "PKG             │☺☺☺☺│");
    EXPECT_EQ(r.cells(6, 17, 41), "└────┴────┴────┴────┴────┴────┴────┴────┘");
    EXPECT_EQ(r.cells(7, 59, 10), " Ada tools");
    EXPECT_EQ(r.cells(8, 59, 10), "Korvex    ");
    EXPECT_EQ(r.cells(10, 59, 8), "? = help");
    EXPECT_EQ(r.screen.cursor_row(), 2);  // on the root's row, column 4
    EXPECT_EQ(r.screen.cursor_col(), 32);
  });
  r.step("E");
  EXPECT_TRUE(r.run());
  // The ten digits are the statuses of columns 1 to 10: 3 is not applicable, 1 is done and 0 is
  // nothing yet. The slash leads to the withed unit, and a dot closes a unit after its links,
  // hence two dots for two units.
  EXPECT_EQ(r.fs.contents("kel.000"), "0\r\n 0-MAIN 3331000000$\r\n/\r\n 1-PKG 1003330000$\r\n.\r\n.\r\n");
  EXPECT_EQ(r.screen.dump(), std::string(25, '\n'));
}

TEST(ShellTest, SessionStatusesAndMarks) {
  ShellRun r;
  r.fs.put("kel.000",
           dos_text({"1", " 0-MAIN 3331201000$", "#", " 1-PKG 1110000000$", "$", " 2-SUB 0000000000$", ".", ".", "."}));
  r.step("", [&] {
    // The glyph follows the column's kind of step and the look follows the status. MAIN's 2 in
    // column 5 and PKG's 1 in column 2 both show the format glyph, and bold marks the pending one;
    // MAIN's 1 in column 7 shows the link glyph.
    EXPECT_EQ(r.cells(3, 1, 57), "MAIN            │····│····│····│☺☺☺☺│◄◄◄◄│    │↕↕↕↕│    │");
    EXPECT_EQ(r.looks(3, 38, 4), "0F0F0F0F");  // pending in bold
    EXPECT_EQ(r.cells(5, 1, 57), "PKG             *☺☺☺☺│◄◄◄◄│♦♦♦♦│    │    │    │    │    ├");
    EXPECT_EQ(r.cells(22, 1, 17), "================ ");  // keep-screen mode
    EXPECT_EQ(r.looks(22, 1, 2), "0101");                // underlined
  });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, TallerGridsFromTheSession) {
  ShellRun r;
  r.fs.put("kel.000", dos_text({"12", " 0-MAIN 0000000000$", "/", " 1-PKG 0000000000$", ".", "."}));
  r.step("", [&] {
    EXPECT_EQ(r.screen.rows(), 48);
    // By the rule of two screen rows per grid row, a separator on row 46 follows grid row 22, as
    // the one on row 22 follows grid row 10.
    EXPECT_EQ(r.cells(46, 1, 16), "================");
  });
  r.step("E");
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.fs.contents("kel.000")->substr(0, 4), "12\r\n");
}

TEST(ShellTest, ScrollModeAndCursorWrap) {
  ShellRun r;
  std::string with_clause = "with U1";
  for (int i = 2; i <= 12; ++i) with_clause += ", U" + std::to_string(i);
  r.fs.put("MAIN.ADB", dos_text({with_clause + ";", "procedure Main is begin null; end;"}));
  r.step("", [&] {
    // 13 rows: rows 1-9 as usual, row 10 the window on entry 10 onwards.
    EXPECT_EQ(r.cells(19, 1, 3), "U8 ");
    EXPECT_EQ(r.cells(20, 1, 17), "────────────────├");
    EXPECT_EQ(r.cells(21, 1, 4), "U9  ");
    EXPECT_EQ(r.cells(21, 57, 10), "│ -scroll-");
  });
  r.step("<Up>", [&] {  // from row 1 up to the window row
    EXPECT_EQ(r.state().cursor_row, 10);
    EXPECT_EQ(r.state().current_unit->name, "U9");
    EXPECT_EQ(r.screen.cursor_row(), 20);
  });
  // Entry 1 is MAIN and entry n is U(n - 1). Three steps take the window from entry 10 (U9) to
  // entry 13 (U12), the last; the screen row stays the same while its entry changes.
  r.step("<Down><Down><Down>", [&] {
    EXPECT_EQ(r.cells(21, 1, 4), "U12 ");
    EXPECT_EQ(r.state().display_root->scroll_top, 13);
  });
  r.step("<Up>", [&] { EXPECT_EQ(r.cells(21, 1, 4), "U11 "); });
  r.step("<Down><Down>", [&] {  // at the last entry the cursor wraps
    EXPECT_EQ(r.state().cursor_row, 1);
    EXPECT_EQ(r.state().current_unit->name, "MAIN");
  });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, DescendAndAscend) {
  ShellRun r;
  r.fs.put("PKG.ADS", dos_text({"with TEXT_IO; package Pkg is end;"}));
  r.step("", [&] { EXPECT_EQ(r.cells(5, 57, 1), "├"); });  // PKG has withs and is not expanded
  // Down goes to PKG, Right moves from column 4 to 5, and n makes PKG the display root without
  // changing the column.
  r.step("<Down><Right>n", [&] {
    EXPECT_EQ(r.state().display_root->name, "PKG");
    EXPECT_EQ(r.cells(3, 1, 4), "PKG ");
    EXPECT_EQ(r.cells(5, 1, 8), "TEXT_IO ");
    EXPECT_EQ(r.cells(6, 17, 1), "└");  // the larger grid's rows are gone
    EXPECT_EQ(r.cells(7, 1, 20), std::string(20, ' '));
    EXPECT_EQ(r.state().current_column, 5);
    EXPECT_EQ(r.screen.bells(), 0);
  });
  r.step("<Up>n", [&] { EXPECT_EQ(r.screen.bells(), 1); });  // the display root itself: refused
  // Going back up puts the cursor on row 1 and in column 4, not in the column 5 used below.
  r.step("p", [&] {
    EXPECT_EQ(r.state().display_root->name, "MAIN");
    EXPECT_EQ(r.state().current_column, 4);
    EXPECT_EQ(r.state().cursor_row, 1);
    EXPECT_EQ(r.cells(5, 57, 1), "├");
  });
  r.step("p", [&] { EXPECT_EQ(r.screen.bells(), 2); });
  EXPECT_FALSE(r.run());
}

// Also serves as the expected content afterwards: comparing the whole file shows whether anything
// was saved over it.
const std::vector<std::string> kSession = {"0", " 0-MAIN 0000000000$", "/", " 1-PKG 0000000000$", ".", "."};

TEST(ShellTest, AbandonLeavesTheSessionFileAsItWas) {
  ShellRun r;
  r.fs.put("kel.000", dos_text(kSession));
  // Del changes a status first, so that a save would leave different bytes in the file.
  r.step("<Del><Esc><Esc>A", [&] {
    EXPECT_EQ(r.cells(1, 1, 15), "ABANDON (y/n) ?");
    EXPECT_EQ(r.looks(1, 1, 1), "8F");
  });
  r.step("n", [&] { EXPECT_EQ(r.cells(1, 1, 17), std::string(17, ' ')); });
  r.step("<Esc><Esc>Ay");
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.fs.contents("kel.000"), dos_text(kSession));
}

TEST(ShellTest, HelpPages) {
  ShellRun r;
  std::vector<std::string> help;
  for (int i = 1; i <= 25; ++i) help.push_back("help line " + std::to_string(i));
  r.step("?", [&] {
    EXPECT_EQ(r.cells(1, 1, 30), "No help information available ");
    EXPECT_EQ(r.cells(3, 1, 28), " press <return> to continue ");
  });
  r.step("x<Enter>", [&] {
    EXPECT_EQ(r.cells(1, 18, 4), "edit");
    // The help file and the variable appear while the shell is already running, so the next
    // request must look them up afresh. The variable's value is put directly before the file name,
    // hence its closing slash.
    r.fs.put("KIT/kel.hlp", dos_text(help));
    r.env.set("KEL", "KIT/");
  });
  r.step("?", [&] {
    EXPECT_EQ(r.cells(2, 30, 10), " KEL help ");
    EXPECT_EQ(r.looks(2, 30, 1), "70");
    EXPECT_EQ(r.cells(3, 1, 12), "help line 1 ");
    EXPECT_EQ(r.cells(22, 1, 12), "help line 20");
    EXPECT_EQ(r.cells(23, 22, 27), " press <return> to continue");
  });
  // A page holds 20 lines, on screen rows 3 to 22. The remaining 5 fill rows 3 to 7, and the
  // prompt moves up to follow them on row 8.
  r.step("<Enter>", [&] {
    EXPECT_EQ(r.cells(3, 1, 12), "help line 21");
    EXPECT_EQ(r.cells(7, 1, 12), "help line 25");
    EXPECT_EQ(r.cells(8, 22, 27), " press <return> to continue");
  });
  r.step("<Enter>", [&] { EXPECT_EQ(r.cells(1, 18, 4), "edit"); });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, StepsRunToolsAndFailuresWaitForReturn) {
  ShellRun r;
  // The compile tool leaves the marker file yet exits with status 0, so the failure can be noticed
  // through the marker alone.
  r.runner.handler = [&](const dos::RecordingProcessRunner::Call& call) {
    if (call.program.rfind("kelcomp", 0) == 0) r.fs.put("kelnotok.000", "");
    return dos::ExitStatus{true, 0};
  };
  r.step("<Enter>", [&] {  // edit the body of MAIN
    ASSERT_EQ(r.runner.calls.size(), 1u);
    // Five blanks end the line: one for each of the four empty parts, the directory and three
    // extras, and the closing one.
    EXPECT_EQ(r.runner.calls[0].program, "keledit MAIN MAIN .ADB     ");
    EXPECT_EQ(r.screen.suspends(), 1);
    EXPECT_EQ(r.cells(3, 17, 41), "│····│····│····│☺☺☺☺│    │    │    │    │");
  });
  r.step("<Right><Right><Enter>", [&] {  // compile the body: it fails
    EXPECT_EQ(r.runner.calls.back().program, "kelcomp MAIN MAIN .ADB     ");
    EXPECT_EQ(r.cells(1, 1, 27), " press <return> to continue");
    EXPECT_FALSE(r.fs.exists("kelnotok.000"));
  });
  r.step("<Enter>", [&] {
    EXPECT_EQ(r.state().current_unit->cell(kBodyCompile), Status::none);
    EXPECT_EQ(r.cells(1, 18, 4), "edit");
  });
  // Three steps left from column 6 give column 3, the spec compile, which MAIN lacks. The bell
  // rings and the number of program calls stays at two.
  r.step("<Left><Left><Left><Enter>", [&] {  // a not-applicable cell
    EXPECT_EQ(r.runner.calls.size(), 2u);
    EXPECT_EQ(r.screen.bells(), 1);
  });
  EXPECT_FALSE(r.run());
}

// In keep-screen mode a tool's output stays on the terminal below the grid,
// with no pause; an edit step is followed by a full redraw.
TEST(ShellTest, KeepScreenLeavesTheToolOutputBelowTheGrid) {
  ShellRun r;
  r.fs.put("kel.000", dos_text({"1", " 0-MAIN 3331000000$", "/", " 1-PKG 1003330000$", ".", "."}));
  r.runner.handler = [&](const dos::RecordingProcessRunner::Call& call) {
    if (call.program.rfind("kelcomp", 0) == 0) r.fs.put("kelnotok.000", "");
    return dos::ExitStatus{true, 0};
  };
  // An edit suspends the whole screen even in this mode, so the count of suspends below the cursor
  // stays at 0.
  r.step("<Enter>", [&] {  // edit the body of MAIN
    EXPECT_EQ(r.screen.suspends(), 1);
    EXPECT_EQ(r.screen.suspends_below_cursor(), 0);
  });
  r.step("<Right><Right><Enter>", [&] {  // compile the body: it fails
    EXPECT_EQ(r.screen.suspends(), 2);
    EXPECT_EQ(r.screen.suspends_below_cursor(), 1);
    EXPECT_EQ(r.cells(1, 1, 15), std::string(15, ' '));  // no pause
    EXPECT_EQ(r.cells(22, 1, 17), "================ ");
    EXPECT_FALSE(r.fs.exists("kelnotok.000"));
  });
  r.step("<Esc><Esc>M", [&] {  // make: its compiles keep their output too
    // The count rises by one for the request as a whole.
    EXPECT_EQ(r.screen.suspends_below_cursor(), 2);
    EXPECT_EQ(r.cells(1, 1, 15), std::string(15, ' '));
  });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, PreviewShowsAndRestores) {
  ShellRun r;
  r.fs.put("kel.000", dos_text({"0", " 0-MAIN 3331111100$", "/", " 1-PKG 1110000000$", ".", "."}));
  // Down and Left reach PKG's column 3. The preview turns MAIN's columns 6, 7 and 8 from 1 to 4,
  // the steps that a new compile of this spec would affect; column 5, the format, keeps its 1.
  r.step("<Down><Left> ", [&] {  // the spec compile of PKG, withed by MAIN's body
    EXPECT_EQ(r.cells(1, 1, 15), "PRESS KEY AGAIN");
    EXPECT_EQ(r.looks(3, 43, 1), "87");  // MAIN's body compile: reverse blinking, sent as blink
    EXPECT_EQ(testing::statuses(*r.state().tree_root, 8), "33311444");
  });
  // A key other than the blank rings the bell and leaves the preview up; the second blank puts the
  // old statuses back.
  r.step("x ", [&] {
    EXPECT_EQ(r.screen.bells(), 1);
    EXPECT_EQ(r.cells(1, 1, 15), std::string(15, ' '));
    EXPECT_EQ(testing::statuses(*r.state().tree_root, 8), "33311111");
  });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, SubunitSwitchListingSaveTabAndMake) {
  ShellRun r;
  r.step("<Esc><Esc>T", [&] { EXPECT_EQ(r.cells(1, 1, 14), " find subunits"); });
  r.step("<Down>", [&] { EXPECT_EQ(r.cells(1, 1, 14), "no (new) stubs"); });
  r.step("x<Enter>", [&] {
    EXPECT_EQ(r.screen.bells(), 1);
    EXPECT_FALSE(r.state().tree_root->check_subunits);
  });
  r.step("<Esc><Esc>O<Esc><Esc>S", [&] {
    EXPECT_EQ(r.fs.contents("MAIN.tre"), "MAIN\r\n   PKG\r\n");
    // MAIN's line has lost its closing $ because its subunit check was switched off above; PKG's
    // line still has it.
    EXPECT_EQ(r.fs.contents("kel.000"), dos_text({"0", " 0-MAIN 3331000000", "/", " 1-PKG 1003330000$", ".", "."}));
  });
  r.step("<Tab>", [&] { EXPECT_EQ(r.screen.bells(), 2); });  // nothing pending
  r.step("<Esc><Esc>M", [&] {                                // the specs, dependencies first, then the bodies
    ASSERT_EQ(r.runner.calls.size(), 2u);
    EXPECT_EQ(r.runner.calls[0].program, "kelmake PKG PKG .ADS     ");
    EXPECT_EQ(r.runner.calls[1].program, "kelmake MAIN MAIN .ADB     ");
    EXPECT_EQ(testing::statuses(*r.state().tree_root, 7), "3331110");
  });
  // From column 4, two steps right reach column 6, where three Dels turn done into pending. The
  // cursor then goes back to column 4, so that Tab has to find the pending cell by itself.
  r.step("<Right><Right><Del><Del><Del><Left><Left><Tab>", [&] {  // cell 6 cycles to pending
    EXPECT_EQ(r.state().current_column, 6);
  });
  EXPECT_FALSE(r.run());
}

TEST(ShellTest, FatalErrorsLeaveFilesAlone) {
  {
    ShellRun r;
    r.fs.put("kel.000", dos_text({"0", " 0-MAIN 0000400000$", "."}));
    // Should the bad status 4 be accepted, this key would end the run normally and the test would
    // reach the failure line.
    r.step("E");
    try {
      r.run();
      ADD_FAILURE() << "no error";
    } catch (const Fatal& f) {
      EXPECT_EQ(f.lines.back(), "Exception never handled: DATA_ERROR");
    }
    EXPECT_EQ(r.fs.contents("kel.000"), dos_text({"0", " 0-MAIN 0000400000$", "."}));
  }
  // A missing configuration also ends the run with Fatal, before a session file is created.
  ShellRun r;
  r.fs.remove("kcf.000");
  r.step("E");
  EXPECT_THROW(r.run(), Fatal);
  EXPECT_FALSE(r.fs.exists("kel.000"));
}

TEST(ShellTest, AFailedSaveKeepsTheShellOpen) {
  ShellRun r;
  r.fs.put("kel.000", dos_text(kSession));
  // The fault is armed after start-up, so the first write it can hit is the save made by the next
  // step.
  r.step("<Ins>", [&] { r.fs.fail_nth(dos::FakeFileSystem::Operation::write, 1); });
  r.step("E", [&] {
    EXPECT_EQ(r.cells(1, 1, 18), "kel.000 NOT SAVED:");
    EXPECT_EQ(r.fs.contents("kel.000"), dos_text(kSession));
  });
  // One write fails and later ones succeed, so the second attempt to leave saves the status set by
  // Ins in column 4.
  r.step("xE");
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.fs.contents("kel.000"), dos_text({"0", " 0-MAIN 0001000000$", "/", " 1-PKG 0000000000$", ".", "."}));
}

TEST(ShellTest, ManyUnitsKeepWorking) {
  ShellRun r;
  std::string with_clause = "with U0";
  for (int i = 1; i < 150; ++i) with_clause += ", U" + std::to_string(i);
  r.fs.put("MAIN.ADB", dos_text({with_clause + ";", "procedure Main is begin null; end;"}));
  // Names start at U0 here, so entry n is U(n - 2): the window row holds entry 10, U8, and the row
  // above it entry 9, U7.
  r.step("<Esc><Esc>R<Up><Up>", [&] {
    EXPECT_EQ(r.state().current_unit->name, "U7");  // the window row, then the row above it
  });
  r.step("E");
  EXPECT_TRUE(r.run());
  ShellState loaded;
  parse_session(dos::split_text(*r.fs.contents("kel.000")).lines, loaded);
  // MAIN and the 150 units it withs, read back from the saved file.
  EXPECT_EQ(loaded.known.size(), 151u);
}

}  // namespace
}  // namespace kel
