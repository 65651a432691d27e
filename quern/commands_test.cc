/*
 * Checks the path helpers, the quoting of batch lines, and compiling and linking both directly and
 * in one-step mode. The Commands tests go through a Fixture whose file system and process runner
 * are fakes, so no real compiler runs. A test changes the settings and tables first, then calls
 * Commands, and compares the text shown, the calls recorded or the contents of the files written.
 */
#include "quern/commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/files.h"
#include "dos/environment.h"
#include "dos/process.h"
#include "quern/paths.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

TEST(Paths, DirectoryPart) {
  EXPECT_EQ(directory_part("C:\\ADA\\default"), "C:\\ADA\\");
  EXPECT_EQ(directory_part("a:b"), "a:");
  EXPECT_EQ(directory_part("plain"), "");
}

// One program is stored without an extension and the other as ".exe"; both are found, and both
// results carry a backslash and ".exe". A missing PATH gives nothing, just as an unknown program
// does.
TEST(Paths, SearchPathFindsProgramsByTheHostRule) {
  dos::FakeFileSystem fs;
  fs.put("/opt/bin/drem", "");
  fs.put("/usr/bin/ada.exe", "");
  dos::FakeEnvironment env({{"PATH", "/nowhere:/opt/bin:/usr/bin"}});
  EXPECT_EQ(search_path(fs, env, "drem"), "/opt/bin\\drem.exe");
  EXPECT_EQ(search_path(fs, env, "ada"), "/usr/bin\\ada.exe");
  EXPECT_EQ(search_path(fs, env, "zon"), std::nullopt);
  dos::FakeEnvironment no_path;
  EXPECT_EQ(search_path(fs, no_path, "drem"), std::nullopt);
}

TEST(Commands, BatchLinesQuoteEmptyWordsAndWordsWithBlanks) {
  EXPECT_EQ(batch_command_line("C:\\TOOLS\\ada.exe", {"-q", "src\\main.ada"}),
            "C:\\TOOLS\\ada.exe -q src\\main.ada ");
  EXPECT_EQ(batch_command_line("ada", {"", "a b"}), "ada \"\" \"a b\" ");
  // ">" and "&" would act as redirection and command separator outside quotes. "50%" holds neither
  // these nor a blank, so it is doubled to "50%%" without quotes.
  EXPECT_EQ(batch_command_line("ada", {"x>y", "a&b", "50%"}), "ada \"x>y\" \"a&b\" 50%% ");
}

// The order of the members matters: `commands` keeps references to those above it, and `messages`
// writes to `out`. Since the settings are held by reference, a test can still change them after
// the fixture is built.
struct Fixture {
  Settings settings;
  OptionTables tables;
  dos::FakeFileSystem fs;
  dos::RecordingProcessRunner runner;
  std::ostringstream out;
  Messages messages{out};
  Commands commands{settings, tables, fs, runner, messages};
  Fixture() {
    settings.compiler_path = "C:\\TOOLS\\ada.exe";
    settings.binder_path = "C:\\TOOLS\\drem.exe";
  }
  // Stands in for the program's exit routine: it catches the exit, runs the clean-up with its code
  // and returns that code. A call that returns normally gives nothing and cleans nothing up.
  std::optional<int> exit_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const QuernExit& exit) {
      commands.clean_up(exit.code);
      return exit.code;
    }
    return std::nullopt;
  }
};

TEST(Commands, DirectCompileDisplaysAndRunsTheCommand) {
  Fixture f;
  f.tables.add_to_all(Table::compile, "-q");
  f.tables.add_to_all(Table::compile, "");
  EXPECT_TRUE(f.commands.compile_file("src", "main.ada"));
  // The empty option is shown as '' so that it stays visible, while the runner receives a truly
  // empty word.
  EXPECT_EQ(f.out.str(), "        C:\\TOOLS\\ada.exe -q '' src\\main.ada\n");
  ASSERT_EQ(f.runner.calls.size(), 1u);
  EXPECT_EQ(f.runner.calls[0].program, "C:\\TOOLS\\ada.exe");
  EXPECT_EQ(f.runner.calls[0].args, (Words{"-q", "", "src\\main.ada"}));
  EXPECT_EQ(f.commands.compile_count(), 1);
  EXPECT_FALSE(f.commands.compile_file("", ""));
  EXPECT_EQ(f.commands.compile_count(), 1);
}

TEST(Commands, FailuresOfTheCompilerAndOfStartingIt) {
  Fixture f;
  f.settings.silent = true;
  f.runner.handler = [](const dos::RecordingProcessRunner::Call&) {
    return dos::ExitStatus{true, 1, dos::DosError::none};
  };
  // A failed compile comes back as false and leaves the decision to the caller, whereas the failed
  // link below ends the run with code 1.
  EXPECT_FALSE(f.commands.compile_file("", "bad.ada"));
  EXPECT_EQ(f.out.str(), "quern: error occurred compiling 'bad.ada'\n");
  f.out.str("");
  f.runner.handler = [](const dos::RecordingProcessRunner::Call&) {
    return dos::ExitStatus{false, 0, dos::DosError::file_not_found};
  };
  EXPECT_EQ(f.exit_of([&] { f.commands.link_program("main", {"main"}); }), 1);
  EXPECT_EQ(f.out.str(),
            "quern: couldn't exec to C:\\TOOLS\\drem.exe\n"
            "quern: error occurred linking 'main'\n");
}

TEST(Commands, OneStepCompileWritesTheBatchAndArgumentsFiles) {
  Fixture f;
  f.settings.one_step = true;
  f.settings.silent = true;
  f.settings.arg_list = {"-L", "my lib", "src\\main.ada", "main"};
  f.tables.add_to_all(Table::compile, "-q");
  EXPECT_TRUE(f.commands.compile_file("src", "main.ada"));
  EXPECT_TRUE(f.runner.calls.empty());
  EXPECT_EQ(f.fs.contents("QUERNTMP.BAT"),
            "C:\\TOOLS\\ada.exe -q src\\main.ada \r\n"
            "IF ERRORLEVEL 1 GOTO END\r\n"
            "QUERN -a QUERNTMP.ARG\r\n"
            ":END\r\n");
  // The source just compiled is left out, so the restarted QUERN does not compile it again. Each
  // argument has its own line, so "my lib" needs no quotes here.
  EXPECT_EQ(f.fs.contents("QUERNTMP.ARG"), "-L\r\nmy lib\r\nmain\r\n");
  // A successful step keeps both files; another exit code removes them.
  f.commands.clean_up(0);
  EXPECT_TRUE(f.fs.exists("QUERNTMP.BAT"));
  f.commands.clean_up(2);
  EXPECT_FALSE(f.fs.exists("QUERNTMP.BAT"));
  EXPECT_FALSE(f.fs.exists("QUERNTMP.ARG"));
}

TEST(Commands, OneStepLinkKeepsEveryArgument) {
  Fixture f;
  f.settings.one_step = true;
  f.settings.arg_list = {"main"};
  // The argument "main" equals the name linked and still stays in the arguments file: a link
  // excludes nothing. The text shown has no quotes around "my prog", but the batch line has them.
  f.commands.link_program("main", {"-o", "my prog", "main"});
  EXPECT_EQ(f.out.str(), "        C:\\TOOLS\\drem.exe -o my prog main\n");
  EXPECT_EQ(f.fs.contents("QUERNTMP.BAT"),
            "C:\\TOOLS\\drem.exe -o \"my prog\" main \r\n"
            "IF ERRORLEVEL 1 GOTO END\r\n"
            "QUERN -a QUERNTMP.ARG\r\n"
            ":END\r\n");
  EXPECT_EQ(f.fs.contents("QUERNTMP.ARG"), "main\r\n");
}

TEST(Commands, OneStepFilesThatCannotBeWritten) {
  struct Case {
    dos::FakeFileSystem::Operation op;
    int n;
    const char* message;
  };
  // The counts pin down the order of the work: the batch file is created first and the arguments
  // file second, then the arguments file is closed before the batch file. Whichever operation
  // fails, one message is shown and neither file is left behind.
  for (const Case& c : {Case{dos::FakeFileSystem::Operation::create, 1, "can't create execution script"},
                        Case{dos::FakeFileSystem::Operation::create, 2,
                             "can't write arguments file 'QUERNTMP.ARG'"},
                        Case{dos::FakeFileSystem::Operation::close, 1,
                             "problem closing arguments file 'QUERNTMP.ARG'"},
                        Case{dos::FakeFileSystem::Operation::close, 2, "can't generate execution script"}}) {
    Fixture f;
    f.settings.one_step = true;
    f.settings.silent = true;
    f.fs.fail_nth(c.op, c.n);
    EXPECT_EQ(f.exit_of([&] { f.commands.compile_file("", "a.ada"); }), 1) << c.message;
    EXPECT_EQ(f.out.str(), std::string("quern: ") + c.message + "\n");
    EXPECT_FALSE(f.fs.exists("QUERNTMP.BAT")) << c.message;
    EXPECT_FALSE(f.fs.exists("QUERNTMP.ARG")) << c.message;
  }
}

}  // namespace
}  // namespace quern
