/*
 * Runs the host process runner against real shell scripts written to a temporary directory, and
 * checks the recording runner on its own. The scripts report back through their exit code, their
 * captured output or the file named by OUT, which reaches them through the fixture's fake
 * environment. A run blocks and returns an ExitStatus, while a start returns an id that is matched
 * later with what wait_any or any_ended hands back. Each finished program is handed back once.
 */
#include "dos/process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/testing.h"

namespace dos {
namespace {

// Members are destroyed in reverse order, so the runner goes before the file system and
// environment it was built from, and the directory goes last.
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Exit code 3 is the mark of this script: a test that sees 3 knows that tool itself ran.
    dir.write("bin/tool", "#!/bin/sh\necho \"$@\" > \"$OUT\"\nexit 3\n");
    dir.make_executable("bin/tool");
    dir.write("bin/plain.txt", "not a program");
    // The system folders stay in the path because other scripts here call sleep.
    env.set("PATH", "/usr/bin:/bin:" + dir.path() + "/bin");
    env.set("OUT", dir.file("out"));
    fs = make_host_file_system(env);
    runner = make_host_process_runner(*fs, env);
  }
  dos::testing::TempDir dir;
  FakeEnvironment env;
  std::unique_ptr<FileSystem> fs;
  std::unique_ptr<ProcessRunner> runner;
};

TEST_F(Programs, ExitCodeAndArgumentsReachTheChild) {
  ExitStatus status = runner->run(dir.path() + "/bin/tool", {"a b", "c"});
  EXPECT_TRUE(status.started);
  EXPECT_EQ(status.code, 3);
  EXPECT_EQ(*dir.read("out"), "a b c\n");
}

TEST_F(Programs, ExeAndBatNamesFallBackToTheBareName) {
  // Backslashes and the wrong case of BIN must still lead to bin, and then tool.exe, which does
  // not exist, gives way to tool.
  EXPECT_EQ(runner->run(dir.path() + "\\BIN\\tool.exe", {}).code, 3);
  EXPECT_EQ(runner->run(dir.path() + "/bin/tool.bat", {}).code, 3);
  auto found = find_program(*fs, env, "tool", {".exe"});
  ASSERT_TRUE(found.has_value());
  // The name is joined to the path folder with a backslash, unlike the slash that
  // find_host_program gives.
  EXPECT_EQ(*found, dir.path() + "/bin\\tool");
}

TEST_F(Programs, HostProgramsAreFoundAlongPathAsTheShellFindsThem) {
  // Earlier folders hold a file that cannot run, a folder and a name in
  // another case: each is passed over, as the host's shell passes it.
  dir.write("a/tool", "not a program");
  dir.make_directory("b/tool");
  dir.write("c/TOOL", "#!/bin/sh\n");
  dir.make_executable("c/TOOL");
  // The double colon leaves an empty entry before bin, and the search has to get past it.
  env.set("PATH", dir.file("a") + ":" + dir.file("b") + ":" + dir.file("c") + "::" + dir.file("bin"));
  EXPECT_EQ(find_host_program(*fs, env, "tool"), dir.file("bin") + "/tool");
  EXPECT_EQ(runner->run(*find_host_program(*fs, env, "tool"), {}).code, 3);
  EXPECT_EQ(find_host_program(*fs, env, "plain.txt"), std::nullopt);
  EXPECT_EQ(find_host_program(*fs, env, "nothing"), std::nullopt);
  EXPECT_EQ(find_host_program(*fs, env, "bin/tool"), std::nullopt);
  // A file system in memory holds no host programs.
  FakeFileSystem memory;
  memory.put(dir.file("bin") + "/tool", "");
  EXPECT_EQ(find_host_program(memory, env, "tool"), std::nullopt);
}

TEST_F(Programs, ProgramsThatCannotBeStarted) {
  ExitStatus missing = runner->run(dir.path() + "/bin/nothing", {});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, DosError::file_not_found);
  ExitStatus not_executable = runner->run(dir.path() + "/bin/plain.txt", {});
  EXPECT_FALSE(not_executable.started);
  EXPECT_FALSE(runner->run_command_line("nothing-here arg").started);
}

TEST_F(Programs, StartedProgramsEndInTheirOwnTimeWithTheirOutputWhole) {
  // The slow one writes a large output on both streams, more than a pipe
  // holds, so it ends only if its output is read while it runs.
  dir.write("bin/talk", "#!/bin/sh\nsleep \"$1\"\ni=0\nwhile [ $i -lt 3000 ]; do echo \"$2 $i $LOCKED\"; "
            "echo \"err $i\" >&2; i=$((i+1)); done\nexit \"$3\"\n");
  dir.make_executable("bin/talk");
  ExitStatus failure;
  // The arguments are the delay, the word to print and the exit code. Started first but delayed by
  // 0.3 seconds, this program should end second, so the order of results follows ending, not
  // starting.
  auto slow = runner->start(dir.path() + "/bin/talk", {"0.3", "slow", "4"}, {"LOCKED=yes"}, failure);
  auto quick = runner->start(dir.path() + "/bin/talk", {"0", "quick", "0"}, {}, failure);
  ASSERT_TRUE(slow && quick);
  auto first = runner->wait_any();
  auto second = runner->wait_any();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, *quick);
  EXPECT_EQ(first->status.code, 0);
  EXPECT_EQ(second->id, *slow);
  EXPECT_EQ(second->status.code, 4);
  // The line "slow 0 yes" and its newline take 11 characters, so the next two begin "err 0": both
  // streams land in one output in the order written.
  EXPECT_EQ(second->output.substr(0, 13), "slow 0 yes\ner");
  // 3000 rounds of one line on each stream make 6000.
  EXPECT_EQ(std::count(second->output.begin(), second->output.end(), '\n'), 6000);
  // LOCKED was given to the slow program alone and must not leak into this one.
  EXPECT_EQ(first->output.find("yes"), std::string::npos);
  // With nothing left to wait for, the call returns empty instead of blocking.
  EXPECT_EQ(runner->wait_any(), std::nullopt);
  EXPECT_FALSE(runner->start(dir.path() + "/bin/nothing", {}, {}, failure));
  EXPECT_EQ(failure.error, DosError::file_not_found);
}

// any_ended takes a program that has ended without waiting for one that
// has not.
TEST_F(Programs, AnEndedProgramIsTakenWithoutWaitingForTheOthers) {
  // Runs until the file named by its argument exists, so the test decides when it ends.
  dir.write("bin/hold", "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.01; done\necho held\n");
  dir.make_executable("bin/hold");
  ExitStatus failure;
  auto held = runner->start(dir.path() + "/bin/hold", {dir.file("go")}, {}, failure);
  auto quick = runner->start(dir.path() + "/bin/tool", {}, {}, failure);
  ASSERT_TRUE(held && quick);
  std::optional<FinishedProgram> ended;
  // Polls for about five seconds at most, 500 tries of 10 ms, so a failure cannot hang the test.
  for (int tries = 0; tries < 500 && !ended; ++tries) {
    ended = runner->any_ended();
    if (!ended) ::usleep(10000);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->id, *quick);
  EXPECT_EQ(ended->status.code, 3);
  // Empty here means that hold is still running; at the end of the test it means that no program
  // is left.
  EXPECT_EQ(runner->any_ended(), std::nullopt);
  // Must come before wait_any, which would otherwise wait on hold without end.
  dir.write("go", "");
  auto last = runner->wait_any();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->id, *held);
  EXPECT_EQ(last->output, "held\n");
  EXPECT_EQ(runner->any_ended(), std::nullopt);
}

TEST_F(Programs, CommandLineWithoutComspecIsSplitAtBlanks) {
  // Two blanks or a tab separate arguments without making empty ones, and backslashes pass through
  // unchanged.
  ExitStatus status = runner->run_command_line("tool  C:\\ADA\\X.ADA\tsecond");
  EXPECT_EQ(status.code, 3);
  EXPECT_EQ(*dir.read("out"), "C:\\ADA\\X.ADA second\n");
}

TEST_F(Programs, CommandLineWithComspec) {
  // Each argument is printed with a bar after it, which shows that the command line arrives as one
  // argument after /C.
  dir.write("bin/comspec", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$OUT\"\n");
  dir.make_executable("bin/comspec");
  // Set after the runner was made, so the runner has to look it up when a command line is run.
  env.set("COMSPEC", dir.path() + "/bin/comspec");
  EXPECT_TRUE(runner->run_command_line("kelcomp main x").succeeded());
  EXPECT_EQ(*dir.read("out"), "/C|kelcomp main x|");
}

TEST_F(Programs, ShellCommands) {
  EXPECT_EQ(runner->run_shell_command("exit 7").code, 7);
  EXPECT_EQ(split_batch_parameters(" a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  // Entries split at semicolons here, so the colon of a drive letter stays in its entry.
  FakeEnvironment dos_path({{"PATH", "C:\\BIN;D:\\TOOLS"}});
  EXPECT_EQ(path_directories(dos_path), (std::vector<std::string>{"C:\\BIN", "D:\\TOOLS"}));
}

TEST(RecordingRunner, RecordsAndAnswers) {
  RecordingProcessRunner runner;
  runner.handler = [](const RecordingProcessRunner::Call& call) {
    return ExitStatus{true, call.program == "fail" ? 1 : 0, DosError::none};
  };
  EXPECT_TRUE(runner.run("ok", {"x"}).succeeded());
  EXPECT_FALSE(runner.run_command_line("fail").succeeded());
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[0].args, std::vector<std::string>{"x"});
  EXPECT_EQ(runner.calls[1].kind, RecordingProcessRunner::Kind::command_line);
}

}  // namespace
}  // namespace dos
