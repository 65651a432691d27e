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
  // The command goes through a shell, so the program path is quoted in case it holds blanks. The
  // session runs in the temporary directory, which lets the file be named without a path.
  TmuxSession z47("'" + dos::testing::program_path("z47") + "' NOTES.TXT", 80, 25, dir.path());
  ASSERT_TRUE(z47.wait_for("Mode: EDIT")) << z47.capture();
  // The line-start marker, byte AF in the store, is » in code page 437 and reaches the terminal as
  // that character.
  EXPECT_NE(z47.capture().find("» hello world"), std::string::npos) << z47.capture();
  z47.send_keys({"J", "F1"});
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"E"});
  // The text waited for is not expected on the screen, so each call serves as a pause up to its
  // timeout; the loop stops early once the program has ended.
  for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
  EXPECT_TRUE(z47.ended());
  // A file read with bare LF ends is saved with them and without a closing ^Z, unlike a CRLF file.
  EXPECT_EQ(dir.read("NOTES.TXT"), "Jello world\nsecond\n");
}

// Insert mode in the cursor's shape, and CHANGE with a name longer than a
// row of its window.
TEST(Z47EndToEnd, InsertCursorAndTheWholeNameInChange) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  TempDir dir;
  // At 50 characters the name overflows a 40-column row: the first 40 end at "fixtures" and
  // "/NOTES.TXT" falls on the next.
  const std::string name = "projects/korvex/sources/library/fixtures/NOTES.TXT";
  dir.write(name, "hello world\n");
  TmuxSession z47("TERM=xterm '" + dos::testing::program_path("z47") + "' " + name, 80, 25, dir.path());
  ASSERT_TRUE(z47.wait_for("Mode: EDIT")) << z47.capture();
  // A screen capture holds text but not the cursor's shape, so the raw output is recorded to look
  // for the escape sequences that set it.
  z47.record_output(dir.file("output"));
  // Polls the whole recording from its start, not just what is new; a file that does not exist yet
  // counts as empty.
  auto output_holds = [&](const std::string& bytes) {
    for (int i = 0; i < 50; ++i) {
      if (dir.read("output").value_or("").find(bytes) != std::string::npos) return true;
      z47.wait_for("\x01never", 100);
    }
    return false;
  };
  z47.send_keys({"IC"});
  ASSERT_TRUE(z47.wait_for("EDIT^INS")) << z47.capture();
  EXPECT_TRUE(output_holds("\x1b[3 q"));  // an underline
  z47.send_keys({"IC"});
  // The blanks after EDIT matter: they tell the plain mode word from "EDIT^INS".
  ASSERT_TRUE(z47.wait_for("Mode: EDIT   ")) << z47.capture();
  EXPECT_TRUE(output_holds("\x1b[1 q"));  // a block again
  z47.send_keys({"F1"});
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"C"});
  ASSERT_TRUE(z47.wait_for("The current file specification is:")) << z47.capture();
  const std::string screen = z47.capture();
  EXPECT_NE(screen.find(name.substr(0, 40)), std::string::npos) << screen;
  EXPECT_NE(screen.find(name.substr(40)), std::string::npos) << screen;
  // Enter on an empty name leaves CHANGE without renaming, so F1 reaches the menu again.
  z47.send_keys({"Enter", "F1"});
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"Q"});
  ASSERT_TRUE(z47.wait_for("PRESS ESCAPE TO EXIT TO DOS")) << z47.capture();
  z47.send_keys({"Escape"});
  for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
  EXPECT_TRUE(z47.ended());
  EXPECT_TRUE(output_holds("\x1b[0 q"));  // the terminal's own shape back
}

}  // namespace

namespace {

using dos::testing::TempDir;
using dos::testing::TmuxSession;

void signal_program(const TempDir& dir, const std::string& signal) {
  dos::testing::run("/bin/sh", {"-c", "kill -" + signal + " \"$(cat '" + dir.file("z47.pid") + "')\""});
}

// The shell writes its own process id and then execs the editor, which keeps that id, so
// signal_program reaches the editor itself. The path arrives as $0.
std::string z47_command() {
  return "sh -c 'echo $$ > z47.pid; exec \"$0\" NOTES.TXT' '" + dos::testing::program_path("z47") + "'";
}

TEST(Z47EndToEnd, RedrawsOnAResizeAndTakesNoKeyWhileTooSmall) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  TempDir dir;
  dir.write("NOTES.TXT", "hello world\nsecond\n");
  TmuxSession z47(z47_command(), 80, 25, dir.path());
  ASSERT_TRUE(z47.wait_for("Mode: EDIT")) << z47.capture();
  z47.resize(60, 20);
  ASSERT_TRUE(z47.wait_for("25 rows.")) << z47.capture();
  z47.send_keys({"-l", "QQQ"});  // refused: nothing typed unseen
  z47.resize(80, 25);
  // Had the three keys been taken, the line would begin "QQQlo" and this wait would fail.
  ASSERT_TRUE(z47.wait_for("» hello world")) << z47.capture();  // at once, with no key
  z47.send_keys({"J", "F1"});
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"E"});
  for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
  EXPECT_EQ(dir.read("NOTES.TXT"), "Jello world\nsecond\n");
}

TEST(Z47EndToEnd, HangUpAndTerminateKeepTheEditsBesideTheFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  for (const std::string signal : {"HUP", "TERM"}) {
    TempDir dir;
    dir.write("NOTES.TXT", "hello world\nsecond\n");
    {
      TmuxSession z47(z47_command(), 80, 25, dir.path());
      ASSERT_TRUE(z47.wait_for("Mode: EDIT")) << z47.capture();
      z47.send_keys({"J"});
      // The signal must wait until the J is on the screen: an unchanged text leaves no copy.
      ASSERT_TRUE(z47.wait_for("» Jello")) << z47.capture();
      signal_program(dir, signal);
      for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
      EXPECT_TRUE(z47.ended()) << signal << z47.capture();
    }
    EXPECT_EQ(dir.read("NOTES.TXT"), "hello world\nsecond\n") << signal;
    EXPECT_EQ(dir.read("NOTES.TXT.save"), "Jello world\nsecond\n") << signal;
    // Starting again in the same directory finds the copy left by the ended session.
    TmuxSession next(z47_command(), 80, 25, dir.path());
    EXPECT_TRUE(next.wait_for("UNSAVED WORK OF AN ENDED SESSION IS IN")) << next.capture();
  }
}

}  // namespace
