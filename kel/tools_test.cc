/*
 * Checks the tool names, the exact spacing of the argument lines and the marker protocol, with an
 * in-memory file system and a runner that records calls instead of starting programs. The expected
 * strings matter down to the last blank, because an empty part still adds its own.
 */
#include "kel/tools.h"

#include <gtest/gtest.h>

#include "kel/test_support.h"

namespace kel {
namespace {

TEST(ToolsTest, NamesComeFromTheFixedString) {
  EXPECT_EQ(tool_name(Tool::edit), "keledit");
  EXPECT_EQ(tool_name(Tool::use), "keluseb");
  EXPECT_EQ(tool_name(Tool::user3), "kelusr3");
  EXPECT_EQ(tool_name(column_tool(6)), "kelcomp");
  EXPECT_EQ(tool_name(column_tool(9)), "kelusr2");
}

TEST(ToolsTest, ArgumentLinesByColumn) {
  ShellState state;
  state.config.spec_ext = ".ADS";
  state.config.body_ext = ".ADB";
  UnitNode& p = testing::add_unit(state, "P");
  // A new unit uses its name as its file name too. The empty directory and three extras add four
  // blanks, and the closing one makes five.
  EXPECT_EQ("kelcomp" + build_arguments(state, p, 3), "kelcomp P P .ADS     ");

  UnitNode& u = testing::add_unit(state, "UNIT");
  u.spec_file = "US";
  u.body_file = "UB";
  u.spec_dir = "S\\";
  u.body_dir = "B\\";
  u.extra_1 = "x";
  u.extra_2 = "y";
  u.extra_3 = "z";
  EXPECT_EQ(build_arguments(state, u, 1), " UNIT US .ADS S\\ x y z ");
  EXPECT_EQ(build_arguments(state, u, 7), " UNIT UB .ADB B\\ x y z ");
  EXPECT_EQ(build_arguments(state, u, 8), " UNIT US .ADS UB .ADB S\\ B\\ x y z ");

  u.name = std::string(200, 'N');  // no fixed buffer: long lines stay whole
  // The terms follow the parts in order, with 6 for the three one-letter extras and their blanks;
  // the sum is 219.
  EXPECT_EQ(build_arguments(state, u, 4).size(), 1 + 200 + 1 + 2 + 1 + 4 + 1 + 2 + 6 + 1u);
}

TEST(ToolsTest, RunsThroughTheCommandInterpreterAndReadsTheMarker) {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  bool fail = true;
  runner.handler = [&](const dos::RecordingProcessRunner::Call&) {
    if (fail) fs.put("kelnotok.000", "");
    return dos::ExitStatus{true, 0};
  };
  ToolRunner tools(runner, fs, env);
  tools.run_tool(Tool::compile, " P P .ADS ");
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].kind, dos::RecordingProcessRunner::Kind::command_line);
  EXPECT_EQ(runner.calls[0].program, "kelcomp P P .ADS ");
  // No tool runs between these calls: the first leaves the marker, the second still reports
  // failure and deletes it, and the third finds none.
  EXPECT_FALSE(tools.tool_ok(true));
  EXPECT_TRUE(fs.exists("kelnotok.000"));  // kept for the end of a chain
  EXPECT_FALSE(tools.tool_ok(false));
  EXPECT_FALSE(fs.exists("kelnotok.000"));
  EXPECT_TRUE(tools.tool_ok(false));

  // COMSPEC is not set yet, so the runner's own interactive shell is used.
  tools.run_command_interpreter();
  EXPECT_EQ(runner.calls.back().kind, dos::RecordingProcessRunner::Kind::interactive_shell);
  env.set("COMSPEC", "C:\\COMMAND.COM");
  tools.run_command_interpreter();
  EXPECT_EQ(runner.calls.back().kind, dos::RecordingProcessRunner::Kind::program);
  EXPECT_EQ(runner.calls.back().program, "C:\\COMMAND.COM");
  EXPECT_TRUE(runner.calls.back().args.empty());
}

}  // namespace
}  // namespace kel
