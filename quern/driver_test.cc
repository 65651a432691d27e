/*
 * Runs run_quern() against a fake host and checks its exit code, printed text, commands and
 * library loads. State ties the fakes together: the runner's handler clears p_obsolete when the
 * compiler is called, and the next FakeLibrary::load() builds a fresh view from State, so a later
 * pass sees what the compile did. A test sets state and files first, then calls quern(). Output,
 * calls and loads pile up in the fixture over repeated runs.
 */
#include "quern/driver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "quern/view_fixture.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

dos::DosDateTime at(int year, int month, int day, int hour = 0) {
  dos::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  return dos::DosDateTime::from(t);
}

// A library of a main procedure "main" withing package "p"; whether p's
// specification is obsolete is the state the fake compiler changes.
struct State {
  bool readable = true;
  // Read at each load, and cleared by the compiler branch of the handler in QuernRun.
  bool p_obsolete = false;
  bool has_main = true;
  bool p_body_missing = false;  // p needs a body and has none
};

// reload() is not overridden, so the base class version calls load() with links, and such a pass
// is recorded in `loads` as true.
class FakeLibrary : public LibraryReader {
 public:
  explicit FakeLibrary(State& state) : state_(state) {}
  std::unique_ptr<MakeView> load(const std::string&, bool with_links) override {
    // Recorded before the readability check, so a failed load counts too.
    loads.push_back(with_links);
    if (!state_.readable) return nullptr;
    testing::ViewFixture f;
    f.view().system_code = 4;
    f.view().default_compiler = "C:\\X\\ada.exe";
    // One stamp serves all the units, so no unit is newer than another and only p_obsolete makes p
    // out of date.
    const Stamp noon{51545, 12 * 3600, 0};
    Unit& p = f.spec("p");
    p.changed = noon;
    p.obsolete = state_.p_obsolete;
    p.needs_body = true;
    // needs_body stays true when the body is left out; the two together give the missing body that
    // the link check reports.
    if (!state_.p_body_missing) f.body(p).changed = noon;
    if (state_.has_main) {
      Unit& main = f.main_procedure("main");
      main.changed = noon;
      main.body->changed = noon;
      // The dependency hangs on main's body, not on main itself.
      f.with(main.body->dependencies, p);
    }
    return f.take();
  }
  std::vector<bool> loads;

 private:
  State& state_;
};

// The handler captures `this`, so a QuernRun must stay where it was built; a copy's handler would
// still change the first object.
struct QuernRun {
  // Declared before the library, which holds a reference to it.
  State state;
  FakeLibrary library{state};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  std::ostringstream out;
  std::istringstream in;
  bool compiles_succeed = true;
  bool compile_clears_obsolete = true;

  QuernRun() {
    // Sources and objects share one date, and main.exe is absent, so a link is due unless a test
    // adds an executable.
    for (const char* name : {"p.ads", "p.adb", "main.adb", "p.obj", "main.obj"})
      fs.put(name, "", at(2000, 1, 1, 12));
    fs.put("C:\\X\\ada.exe", "");
    fs.put("C:\\X\\drem.exe", "");
    // With the `bin = C:\X` that the -E answer supplies, this gives C:\X\drem.exe, the binder
    // command the tests expect.
    fs.put("C:\\X\\zon.def", "drem = $(bin)\\drem.exe\n");
    runner.handler = [this](const dos::RecordingProcessRunner::Call& call) {
      // Tested before the program name, because the compiler itself may be asked with -E and that
      // must not count as a compile. The second argument names the file that takes the answer.
      if (call.args.size() == 2 && call.args[0] == "-E") {
        fs.put(call.args[1], "bin = C:\\X\nC:\\X\\zon.def\n");
      } else if (call.program == "C:\\X\\ada.exe") {
        // Cleared even when the compile is set to fail, so a failing run ends through the exit
        // status and not through p staying obsolete.
        if (compile_clears_obsolete) state.p_obsolete = false;
        if (!compiles_succeed) return dos::ExitStatus{true, 1, dos::DosError::none};
      } else if (call.program == "C:\\X\\drem.exe") {
        // Dated a year after the objects, so the program counts as up to date once linked.
        fs.put("main.exe", "", at(2001, 1, 1));
      }
      return dos::ExitStatus{true, 0, dos::DosError::none};
    };
  }

  int quern(const Words& arguments, bool terminal = false) {
    // The two keep_ switches are left at their default of true, so these runs keep dates and pass
    // results between passes.
    Host host{fs, env, runner, library, out, in, terminal};
    return run_quern(arguments, host);
  }
  // The compiler and binder commands run, without the -E queries.
  Words commands() const {
    // Arguments are joined with single blanks, so the result shows their order but not where one
    // holding a blank would end.
    Words result;
    for (const auto& call : runner.calls) {
      if (!call.args.empty() && call.args[0] == "-E") continue;
      std::string line = call.program;
      for (const auto& a : call.args) line += " " + a;
      result.push_back(line);
    }
    return result;
  }
};

TEST(Driver, MakesTheNewestMainProgramCompilingOneUnitPerPass) {
  QuernRun r;
  r.state.p_obsolete = true;
  // 2 is expected whether something was made or all was up to date; errors give 1, and a written
  // one-step batch gives 0.
  EXPECT_EQ(r.quern({}), 2);
  EXPECT_EQ(r.commands(), (Words{"C:\\X\\ada.exe p.ads", "C:\\X\\drem.exe main"}));
  EXPECT_EQ(r.out.str(),
            "        C:\\X\\ada.exe p.ads\n"
            "        C:\\X\\drem.exe main\n");
  // Once to choose the main program, then once per pass.
  EXPECT_EQ(r.library.loads, (std::vector<bool>{true, true}));
}

TEST(Driver, UpToDateProgramIsNotLinkedAgain) {
  QuernRun r;
  // One hour later than the objects' 12:00, which is enough to make a link needless.
  r.fs.put("main.exe", "", at(2000, 1, 1, 13));
  EXPECT_EQ(r.quern({"-s", "main"}), 2);
  EXPECT_EQ(r.commands(), Words{});
  EXPECT_EQ(r.out.str(), "'main' is up-to-date\n");
  // With -n nothing is linked and nothing compiled: the same line.
  QuernRun n;
  EXPECT_EQ(n.quern({"-n", "main"}), 2);
  EXPECT_EQ(n.commands(), Words{});
  EXPECT_EQ(n.out.str(), "'main' is up-to-date\n");
  // An executable older than an object is linked again.
  QuernRun old;
  old.fs.put("main.exe", "", at(1999, 1, 1));
  EXPECT_EQ(old.quern({"-s", "main"}), 2);
  EXPECT_EQ(old.commands(), Words{"C:\\X\\drem.exe main"});
}

TEST(Driver, ErrorsThatEndTheRun) {
  QuernRun unreadable;
  unreadable.state.readable = false;
  EXPECT_EQ(unreadable.quern({"main"}), 1);
  // Without -L the library name is ada.lib.
  EXPECT_EQ(unreadable.out.str(), "quern: can't read program library 'ada.lib'\n");
  QuernRun named;
  named.state.readable = false;
  EXPECT_EQ(named.quern({"-L", "my.lib"}), 1);
  EXPECT_EQ(named.out.str(), "quern: can't read program library 'my.lib'\n");
  QuernRun no_main;
  no_main.state.has_main = false;
  EXPECT_EQ(no_main.quern({}), 1);
  EXPECT_EQ(no_main.out.str(), "quern: nothing in the library qualifies as a main subprogram\n");
  QuernRun unknown;
  EXPECT_EQ(unknown.quern({"nosuch"}), 1);
  EXPECT_EQ(unknown.out.str(), "quern: can't find 'nosuch' in library\n");
  QuernRun bad_file;
  bad_file.compiles_succeed = false;
  // Two messages are expected: one for the command that failed, one for the name given up because
  // of it.
  EXPECT_EQ(bad_file.quern({"-s", "foo.ada"}), 1);
  EXPECT_EQ(bad_file.out.str(),
            "quern: error occurred compiling 'foo.ada'\n"
            "quern: can't compile 'foo.ada'\n");
}

TEST(Driver, SeveralCompilesAtOnceGiveTheCommandsAndMessagesOfOneAtATime) {
  // A bare -j, without a number, is accepted as well.
  for (const char* jobs : {"-j4", "-j"}) {
    QuernRun r;
    r.state.p_obsolete = true;
    EXPECT_EQ(r.quern({jobs}), 2) << jobs;
    EXPECT_EQ(r.commands(), (Words{"C:\\X\\ada.exe p.ads", "C:\\X\\drem.exe main"})) << jobs;
    EXPECT_EQ(r.out.str(), "        C:\\X\\ada.exe p.ads\n        C:\\X\\drem.exe main\n") << jobs;
  }
  QuernRun failing;
  failing.state.p_obsolete = true;
  failing.compiles_succeed = false;
  EXPECT_EQ(failing.quern({"-j8", "-s"}), 1);
  EXPECT_EQ(failing.out.str(),
            "quern: error occurred compiling 'p.ads'\n"
            "quern: can't compile unit 'p'\n");
  // One-step mode writes one step whatever -j says.
  QuernRun one_step;
  one_step.state.p_obsolete = true;
  EXPECT_EQ(one_step.quern({"-O", "-j8", "-s"}), 0);
  EXPECT_EQ(one_step.commands(), Words{});
  // -O is not saved, while -j8 and -s are kept for the next run.
  EXPECT_EQ(one_step.fs.contents("QUERNTMP.ARG"), "-j8\r\n-s\r\n");
}

TEST(Driver, JobCountMustBeANumber) {
  // Zero, a negative number and one that is too large are refused like plain text. The bad option
  // is only ignored: the run goes on and ends with 2, and -s does not hide the message.
  for (const char* word : {"-jx", "-j0", "-j99999", "-j-1"}) {
    QuernRun r;
    r.fs.put("main.exe", "", at(2000, 1, 1, 13));
    EXPECT_EQ(r.quern({"-s", word}), 2) << word;
    // `word + 2` skips "-j", so "-j-1" is quoted as '-1'.
    EXPECT_EQ(r.out.str(), "quern: -j expects a number of compiles, not '" + std::string(word + 2) +
                               "' (ignored)\n'main' is up-to-date\n");
  }
}

// The count expected is what the make foresees from each pass on: here
// the dependents of p, which this compiler does not make obsolete.
TEST(Driver, ProgressCountOnlyOnATerminal) {
  QuernRun terminal;
  terminal.state.p_obsolete = true;
  EXPECT_EQ(terminal.quern({}, true), 2);
  // The total is worked out again in each pass: after the compile, one command is done and only
  // the link is left, hence 2/2 and not 2/4.
  EXPECT_EQ(terminal.out.str(),
            "[1/4]        C:\\X\\ada.exe p.ads\n"
            "[2/2]        C:\\X\\drem.exe main\n");
  QuernRun silent;
  silent.state.p_obsolete = true;
  EXPECT_EQ(silent.quern({"-s"}, true), 2);
  EXPECT_EQ(silent.out.str(), "");
}

TEST(Driver, DefaultMakefileIsFoundIgnoringCaseAndANamedOneMustExist) {
  QuernRun r;
  r.state.p_obsolete = true;
  // The -q from this line shows up in the compile command, which proves that the makefile was
  // read.
  r.fs.put("quern", "compile all -q\n");
  EXPECT_EQ(r.quern({"-s", "-n", "main"}), 2);
  // -n leaves out the link, so the compile is the only command.
  EXPECT_EQ(r.commands(), Words{"C:\\X\\ada.exe -q p.ads"});
  QuernRun named;
  named.state.p_obsolete = true;
  // A named makefile that can't be opened is reported, but the run carries on without it and still
  // ends with 2.
  EXPECT_EQ(named.quern({"-s", "-n", "-M", "nosuch", "main"}), 2);
  EXPECT_EQ(named.out.str(), "quern: can't open 'nosuch'\n");
  EXPECT_EQ(named.commands(), Words{"C:\\X\\ada.exe p.ads"});
}

TEST(Driver, MissingBodySeenByTheLinkTestStopsALaterLink) {
  QuernRun r;
  r.state.p_body_missing = true;
  // Newer than the objects, so main itself needs no link, yet testing for one already finds the
  // missing body.
  r.fs.put("main.exe", "", at(2001, 1, 1));
  EXPECT_EQ(r.quern({"-s", "main", "foo.ada"}), 1);
  EXPECT_EQ(r.out.str(),
            "quern: the body of 'p' in library ada.lib must be compiled\n"
            "'main' is up-to-date\n");
  // foo.ada was compiled; the link after it is refused.
  EXPECT_EQ(r.commands(), Words{"C:\\X\\ada.exe foo.ada"});
}

TEST(Driver, NullIsSkippedAndEmptyNamesAreIgnored) {
  QuernRun r;
  EXPECT_EQ(r.quern({"null", ""}), 2);
  EXPECT_EQ(r.out.str(), "");
  // Looks at the raw calls and not at commands(), so -E queries are ruled out too.
  EXPECT_TRUE(r.runner.calls.empty());
}

TEST(Driver, SourceFileIsCompiledThenTheMainProgramMade) {
  QuernRun r;
  EXPECT_EQ(r.quern({"-s", "foo.ada"}), 2);
  EXPECT_EQ(r.commands(), (Words{"C:\\X\\ada.exe foo.ada", "C:\\X\\drem.exe main"}));
  // The library is read without links for the tools, then with them.
  EXPECT_EQ(r.library.loads, (std::vector<bool>{false, true}));
}

TEST(Driver, SourceStillOutOfDateAfterCompilingItStops) {
  QuernRun r;
  r.state.p_obsolete = true;
  // The compiler reports success but p stays obsolete. The run must stop after one compile, or it
  // would choose the same unit in every pass.
  r.compile_clears_obsolete = false;
  EXPECT_EQ(r.quern({"-s", "main"}), 1);
  EXPECT_EQ(r.commands(), Words{"C:\\X\\ada.exe p.ads"});
  EXPECT_EQ(r.out.str(),
            "quern: 'p.ads' is still out of date after compiling it\n"
            "quern: can't compile unit 'p'\n");
}

TEST(Driver, OneStepWritesTheNextStepAndEnds) {
  QuernRun r;
  r.state.p_obsolete = true;
  EXPECT_EQ(r.quern({"-O", "-q", "main", "+", "other"}), 0);
  EXPECT_EQ(r.commands(), Words{});
  // IF ERRORLEVEL 1 holds for any exit code of 1 or more, so a failed compile jumps past the next
  // QUERN call.
  EXPECT_EQ(r.fs.contents("QUERNTMP.BAT"),
            "C:\\X\\ada.exe -q p.ads \r\n"
            "IF ERRORLEVEL 1 GOTO END\r\n"
            "QUERN -a QUERNTMP.ARG\r\n"
            ":END\r\n");
  EXPECT_EQ(r.fs.contents("QUERNTMP.ARG"), "-q\r\nmain\r\n+\r\nother\r\n");

  // The next run takes its arguments from the file and works directly.
  r.fs.remove("QUERNTMP.BAT");
  // Set by hand, since the batch file is not executed here and its compile never reached the
  // handler.
  r.state.p_obsolete = false;
  r.out.str("");
  EXPECT_EQ(r.quern({"-a", "QUERNTMP.ARG"}), 2);
  EXPECT_EQ(r.commands(), Words{"C:\\X\\drem.exe -q main"});
}

TEST(Driver, OneStepSourceFileIsNotSavedForTheNextRun) {
  QuernRun r;
  EXPECT_EQ(r.quern({"-O", "-s", "foo.ada", "main"}), 0);
  // foo.ada is left out because the batch file already compiles it; main is still to be made, so
  // it stays.
  EXPECT_EQ(r.fs.contents("QUERNTMP.ARG"), "-s\r\nmain\r\n");
  EXPECT_NE(r.fs.contents("QUERNTMP.BAT")->find("foo.ada"), std::string::npos);
}

TEST(Driver, OneStepWithNothingToDoLeavesNoFiles) {
  QuernRun r;
  r.fs.put("main.exe", "", at(2001, 1, 1));
  // Leftovers of an earlier step must go, or a calling batch could run the old step again.
  r.fs.put("QUERNTMP.BAT", "old");
  r.fs.put("QUERNTMP.ARG", "old");
  EXPECT_EQ(r.quern({"-O", "main"}), 2);
  EXPECT_FALSE(r.fs.exists("QUERNTMP.BAT"));
  EXPECT_FALSE(r.fs.exists("QUERNTMP.ARG"));
}

TEST(Driver, OneStepFailedCompileLeavesNoFiles) {
  QuernRun r;
  r.state.p_obsolete = true;
  r.fs.put("QUERNTMP.BAT", "old");
  // This compiler was not put into the fake file system. Only the batch file exists beforehand, so
  // the second check shows that no argument file is written either.
  r.quern({"-O", "-s", "-c", "C:\\X\\missing.exe", "main"});
  EXPECT_FALSE(r.fs.exists("QUERNTMP.BAT"));
  EXPECT_FALSE(r.fs.exists("QUERNTMP.ARG"));
}

}  // namespace
}  // namespace quern
