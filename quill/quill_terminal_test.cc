// The real program in a real terminal: open a file, edit, save, leave.
#include <gtest/gtest.h>

#include "dos/testing.h"

namespace {

TEST(QuillTerminal, EditsAndSavesAFileAndLeaves) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("notes.txt", "first line\nsecond line\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " notes.txt", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("Quill-BRISA 3.8l")) << session.capture();
  ASSERT_TRUE(session.wait_for("second line")) << session.capture();
  session.send_keys({"Down", "C-e"});
  session.send_keys({"-l", " added"});
  session.send_keys({"C-x", "C-s"});
  ASSERT_TRUE(session.wait_for("[Wrote 2 lines]")) << session.capture();
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("notes.txt"), "first line\nsecond line added\n");
}

}  // namespace
