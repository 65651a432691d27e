// The real program in a real terminal, with stand-in tool batch files that
// log their parameters and fail when told to.
#include <gtest/gtest.h>

#include "dos/testing.h"

namespace {

using dos::testing::TempDir;
using dos::testing::TmuxSession;

// A tool batch file: logs its name and parameters, prints a message, and
// leaves the marker file when a file "fail.NAME" exists.
void write_tool(const TempDir& dir, const std::string& name) {
  dir.write("bin/" + name,
            "#!/bin/sh\n"
            "echo \"" +
                name +
                " $*\" >> tools.log\n"
                "echo \"" +
                name +
                " ran for $1\"\n"
                "if [ -e fail." +
                name + " ]; then echo \"" + name + " failed\"; : > kelnotok.000; fi\n");
  dir.make_executable("bin/" + name);
}

std::string kel_command(const TempDir& dir) {
  return "env -u COMSPEC -u KEL PATH=" + dir.file("bin") + ":/usr/bin:/bin " + dos::testing::program_path("kel");
}

TEST(KelTerminal, RunsStepsThroughTheToolsAndSavesTheSession) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("kcf.000", ".ADS\r\n.ADB\r\nADA\r\n*\r\n\r\nMAIN\r\nPKG PKG PKG SRC\\\r\n");
  dir.write("MAIN.ADB", "with PKG;\r\nprocedure Main is\r\nbegin\r\n  null;\r\nend Main;\r\n");
  dir.write("SRC/PKG.ADS", "package Pkg is\r\nend Pkg;\r\n");
  for (const char* tool : {"keledit", "kelcomp", "kellink"}) write_tool(dir, tool);
  dir.write("fail.kelcomp", "");

  TmuxSession session(kel_command(dir), 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("edit form comp edit form comp link")) << session.capture();
  ASSERT_TRUE(session.wait_for("? = help")) << session.capture();
  session.send_keys({"Enter"});  // edit the body of MAIN: the spec cells no longer apply
  ASSERT_TRUE(session.wait_for("MAIN            │····│····│····│")) << session.capture();
  session.send_keys({"Right", "Right", "Enter"});  // compile the body: the tool fails
  ASSERT_TRUE(session.wait_for("press <return> to continue")) << session.capture();
  EXPECT_NE(session.capture().find("kelcomp failed"), std::string::npos) << session.capture();
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("? = help")) << session.capture();
  session.send_keys({"E"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();

  EXPECT_EQ(dir.read("tools.log"), "keledit MAIN MAIN .ADB\nkelcomp MAIN MAIN .ADB\n");
  EXPECT_FALSE(dir.exists("kelnotok.000"));
  // PKG has a spec only: its body cells do not apply.
  EXPECT_EQ(dir.read("kel.000"), "0\r\n 0-MAIN 3331000000$\r\n/\r\n 1-PKG 1003330000$\r\n.\r\n.\r\n");
}

// Keep-screen mode: the tool's messages stay below the grid after it ends,
// while the shell goes on drawing only what changes, until a full redraw.
TEST(KelTerminal, KeepScreenLeavesTheToolsMessagesBelowTheGrid) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("kcf.000", ".ADS\r\n.ADB\r\nADA\r\n*\r\n\r\nMAIN\r\n");
  dir.write("MAIN.ADB", "procedure Main is\r\nbegin\r\n  null;\r\nend Main;\r\n");
  dir.write("kel.000", "1\r\n 0-MAIN 3331000000$\r\n.\r\n");
  write_tool(dir, "kelcomp");
  dir.write("fail.kelcomp", "");

  TmuxSession session(kel_command(dir), 80, 30, dir.path());
  ASSERT_TRUE(session.wait_for("? = help")) << session.capture();
  ASSERT_TRUE(session.wait_for("MAIN            │····│····│····│☺☺☺☺│    │    │")) << session.capture();
  session.send_keys({"Right", "Right", "Enter"});  // compile the body: the tool fails
  ASSERT_TRUE(session.wait_for("kelcomp failed")) << session.capture();
  session.send_keys({"I"});  // the cell is set done: drawn where the grid is
  ASSERT_TRUE(session.wait_for("│☺☺☺☺│    │♦♦♦♦│")) << session.capture();
  std::string screen = session.capture();
  EXPECT_NE(screen.find("edit form comp edit form comp link"), std::string::npos) << screen;
  EXPECT_NE(screen.find("kelcomp ran for MAIN\nkelcomp failed"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("press <return>"), std::string::npos) << screen;
  session.send_keys({"Escape", "Escape", "D"});  // the whole screen drawn anew
  auto redrawn = [&] {
    const std::string now = session.capture();
    return now.find("kelcomp failed") == std::string::npos && now.find("│☺☺☺☺│    │♦♦♦♦│") != std::string::npos;
  };
  for (int i = 0; i < 100 && !redrawn(); ++i) session.wait_for("\x01never", 100);
  screen = session.capture();
  EXPECT_EQ(screen.find("kelcomp failed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│☺☺☺☺│    │♦♦♦♦│"), std::string::npos) << screen;
  session.send_keys({"E"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("tools.log"), "kelcomp MAIN MAIN .ADB\n");
}

TEST(KelTerminal, MissingConfigurationEndsWithItsMessage) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxSession session(kel_command(dir) + "; echo \"exit $?\"", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  std::string screen = session.capture();
  EXPECT_NE(screen.find(" ERROR  .KCF file not found\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("exit 1"), std::string::npos) << screen;
  EXPECT_FALSE(dir.exists("kel.000"));
}

}  // namespace
