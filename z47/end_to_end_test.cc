// The built z47 in a real terminal: a file is loaded, edited and saved.
#include <gtest/gtest.h>

#include "dos/testing.h"

namespace {

using dos::testing::TempDir;
using dos::testing::TmuxSession;

TEST(Z47EndToEnd, EditsAndSavesAFileInATerminal) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  TempDir dir;
  dir.write("NOTES.TXT", "hello world\nsecond\n");
  TmuxSession z47("'" + dos::testing::program_path("z47") + "' NOTES.TXT", 80, 25, dir.path());
  ASSERT_TRUE(z47.wait_for("Mode: EDIT")) << z47.capture();
  EXPECT_NE(z47.capture().find("» hello world"), std::string::npos) << z47.capture();
  z47.send_keys({"J", "F1"});
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"E"});
  for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
  EXPECT_TRUE(z47.ended());
  EXPECT_EQ(dir.read("NOTES.TXT"), "Jello world\nsecond\n");
}

}  // namespace
