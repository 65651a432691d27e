// The real program in a real terminal: open a file, edit, save, leave.
#include <gtest/gtest.h>

#include <functional>

#include "dos/testing.h"

namespace {

// The bottom row of a pane's text (the message line), trailing blanks
// dropped.
std::string message_line(std::string screen) {
  while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
  // With no newline in the text, rfind gives npos, and npos + 1 wraps to 0, so the whole string is
  // returned.
  return screen.substr(screen.rfind('\n') + 1);
}

// Waits until the pane's text satisfies `done`; false after a few seconds.
bool wait_until(dos::testing::TmuxSession& session, const std::function<bool(const std::string&)>& done) {
  // A hundred rounds with pauses of 50 ms make about five seconds before the wait gives up.
  for (int i = 0; i < 100; ++i) {
    if (done(session.capture())) return true;
    session.wait_for("\x01", 50);  // a pause: the pane never shows ^A
  }
  return false;
}

// Compares the whole bottom row, so the same text higher up on the screen, or as part of a longer
// message, does not count.
bool wait_for_message(dos::testing::TmuxSession& session, const std::string& text) {
  return wait_until(session, [&](const std::string& screen) { return message_line(screen) == text; });
}

// Succeeds on the first capture without the text, so call it only after the text has been seen;
// otherwise it can pass before the text ever appears.
bool wait_until_gone(dos::testing::TmuxSession& session, const std::string& text) {
  return wait_until(session, [&](const std::string& screen) { return screen.find(text) == std::string::npos; });
}

// Checks the plain path from opening to leaving. Each step waits for its result on the screen
// before the next keys go out, since the editor runs in its own process, and the file is read once
// the program has ended.
TEST(QuillTerminal, EditsAndSavesAFileAndLeaves) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("notes.txt", "first line\nsecond line\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " notes.txt", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("Quill-BRISA 3.8l")) << session.capture();
  ASSERT_TRUE(session.wait_for("second line")) << session.capture();
  session.send_keys({"Down", "C-e"});
  // The "-l" flag makes tmux send the text as literal characters instead of looking it up as a key
  // name.
  session.send_keys({"-l", " added"});
  session.send_keys({"C-x", "C-s"});
  ASSERT_TRUE(session.wait_for("[Wrote 2 lines]")) << session.capture();
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("notes.txt"), "first line\nsecond line added\n");
}

// Runs a shell command and then a filter over the buffer, and judges the filter by the file that
// is saved afterwards.
TEST(QuillTerminal, ShellCommandAndFilterRunOnTheHost) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("words.txt", "pear\nfig\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " words.txt", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("pear")) << session.capture();
  session.send_keys({"C-x", "!"});
  // The shell works out 6*7, so "shell-said-42" can come only from the command's output and not
  // from the typed line, which still shows the arithmetic.
  session.send_keys({"-l", "echo shell-said-$((6*7))"});
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("[End]")) << session.capture();
  EXPECT_NE(session.capture().find("shell-said-42"), std::string::npos) << session.capture();
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("Quill-BRISA")) << session.capture();
  session.send_keys({"C-x", "#"});
  // Sorting turns the lines pear, fig into fig, pear; the changed order in the saved file proves
  // that the filter's output replaced the buffer.
  session.send_keys({"-l", "sort"});
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("[Read 2 lines]")) << session.capture();
  session.send_keys({"C-x", "C-s"});
  ASSERT_TRUE(session.wait_for("[Wrote 2 lines]")) << session.capture();
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("words.txt"), "fig\npear\n");
  // The filter must leave neither of these files behind in the working directory.
  EXPECT_FALSE(dir.exists("fltinp"));
  EXPECT_FALSE(dir.exists("fltout"));
}

// The first file's message stays on the message line once the screen is
// drawn, and "[End]" after a shell command takes any key, whole (an arrow
// leaves none of its bytes behind), and nothing after it.
TEST(QuillTerminal, StartupMessageStaysAndEndTakesAnyKey) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("notes.txt", "first line\nsecond line\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " notes.txt", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("second line")) << session.capture();
  ASSERT_TRUE(wait_for_message(session, "[Read 2 lines]")) << session.capture();
  // One plain character, one arrow and one function key: the last two reach the program as several
  // bytes, which must be taken together.
  for (const char* key : {"x", "Up", "F5"}) {
    session.send_keys({"C-x", "!"});
    session.send_keys({"-l", "echo shell-ran"});
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for("[End]")) << session.capture();
    session.send_keys({key});
    // "[End]" has to go before the banner is looked for and the next round starts, or that round's
    // wait for "[End]" could be met by the old one.
    ASSERT_TRUE(wait_until_gone(session, "[End]")) << key << "\n" << session.capture();
    ASSERT_TRUE(session.wait_for("Quill-BRISA")) << key << "\n" << session.capture();
  }
  // Nothing typed reached the buffer, so leaving asks nothing.
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("notes.txt"), "first line\nsecond line\n");
}

// Alt+letter from the terminal is the Meta prefix and the letter: Alt+x
// runs a command by name.
TEST(QuillTerminal, AltLetterIsTheMetaPrefix) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("notes.txt", "text\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " notes.txt", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("[Read 1 line]")) << session.capture();
  session.send_keys({"M-x"});
  // The prompt is a lone colon, so the exact match on the bottom row is needed; a search of the
  // whole screen could find a colon elsewhere.
  ASSERT_TRUE(wait_for_message(session, ":")) << session.capture();
  session.send_keys({"-l", "exit-brisa"});
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
}

// Runs a startup file with a variable, a condition and commands, its lines ended by CR LF, and
// looks for the inserted text on the screen.
TEST(QuillTerminal, StartupFileRunsItsCommandLines) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  // The two strings join to "from-rc", which is 7 characters long, so the condition holds and the
  // word is inserted. Unmarking the buffer afterwards lets the editor leave without asking about
  // changes.
  dir.write("start.rc",
            "set %word &cat \"from-\" \"rc\"\r\n"
            "!if &equ &len %word 7\r\n"
            "  insert-string %word\r\n"
            "!endif\r\n"
            "unmark-buffer\r\n");
  dos::testing::TmuxSession session(dos::testing::program_path("quill") + " @start.rc", 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("from-rc")) << session.capture();
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
}

}  // namespace

namespace {

// The shell writes its own process number to quill.pid and then becomes the editor through exec,
// which keeps that number, so a signal sent to it reaches the editor itself. The program path is
// passed as $0, outside the script's own quotes.
std::string quill_command() {
  return "sh -c 'echo $$ > quill.pid; exec \"$0\" notes.txt' '" + dos::testing::program_path("quill") + "'";
}

// For each signal, types an edit without saving, ends the editor from outside and checks that the
// file is unchanged while the edit is in the .save file. A second start in the same directory must
// then announce it.
TEST(QuillTerminal, HangUpAndTerminateKeepTheEditsBesideTheFile) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string signal : {"HUP", "TERM"}) {
    dos::testing::TempDir dir;
    dir.write("notes.txt", "first line\nsecond line\n");
    {
      dos::testing::TmuxSession session(quill_command(), 80, 25, dir.path());
      ASSERT_TRUE(session.wait_for("second line")) << session.capture();
      session.send_keys({"-l", "new "});
      // The edit must be on the screen before the signal goes out, or the editor could end before
      // it has read the keys.
      ASSERT_TRUE(session.wait_for("new first line")) << session.capture();
      dos::testing::run("/bin/sh", {"-c", "kill -" + signal + " \"$(cat '" + dir.file("quill.pid") + "')\""});
      ASSERT_TRUE(session.wait_for("[kx-ended]")) << signal << session.capture();
    }
    EXPECT_EQ(dir.read("notes.txt"), "first line\nsecond line\n") << signal;
    EXPECT_EQ(dir.read("notes.txt.save"), "new first line\nsecond line\n") << signal;
    // The next start on the file says where the unsaved work is.
    dos::testing::TmuxSession again(quill_command(), 80, 25, dir.path());
    EXPECT_TRUE(again.wait_for("[Unsaved work of an ended session is in notes.txt.save]")) << again.capture();
    again.send_keys({"C-x", "C-c"});
    EXPECT_TRUE(again.wait_for("[kx-ended]")) << again.capture();
  }
}

// Shrinks the terminal below 80 by 25, types into it, and grows it again.
TEST(QuillTerminal, RedrawsOnAResizeAndTakesNoKeyWhileTooSmall) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("notes.txt", "first line\nsecond line\n");
  dos::testing::TmuxSession session(quill_command(), 80, 25, dir.path());
  ASSERT_TRUE(session.wait_for("second line")) << session.capture();
  session.resize(60, 20);
  ASSERT_TRUE(session.wait_for("25 rows.")) << session.capture();
  // Had these letters reached the buffer, the changed text would make the editor ask before
  // leaving, and the wait for the end below would fail.
  session.send_keys({"-l", "unseen"});  // refused
  session.resize(80, 25);
  ASSERT_TRUE(session.wait_for("second line")) << session.capture();  // at once, with no key
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();  // nothing was changed
  EXPECT_EQ(dir.read("notes.txt"), "first line\nsecond line\n");
}

}  // namespace
