/*
 * Drives the shell, pipe, filter and help commands through scripted keys, with a recording process
 * runner in place of a real shell. Where a command should produce output, the test installs a
 * handler that plays the program by putting the output file into the fake file system; without a
 * handler no such file appears. The checks then look at the recorded command lines, the message
 * line, the windows and the files left behind. The last test calls find_on_path directly, without
 * an editor.
 */
#include "quill/dos_commands.h"

#include <gtest/gtest.h>

#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/windows.h"

namespace quill {
namespace {

using Kind = dos::RecordingProcessRunner::Kind;

class QuillShell : public ::testing::Test {
 protected:
  EditorHarness h;
  // Bound to the editor inside `h`, so it has to stay declared after `h`.
  Editor& e = h.editor;
  // Starts on a buffer holding `text`, read from `name`.
  void edit(const std::string& name, const std::string& text) {
    h.fs.put(name, text);
    h.type("<C-x><C-f>" + name + "<Enter>");
  }
};

TEST_F(QuillShell, ShellCommandRunsTheReplyAndWaitsAfterIt) {
  h.type("<C-x>!ls -l | wc<Enter>");
  ASSERT_EQ(h.processes.calls.size(), 1u);
  EXPECT_EQ(h.processes.calls[0].kind, Kind::shell_command);
  EXPECT_EQ(h.processes.calls[0].program, "ls -l | wc");
  EXPECT_EQ(h.pauses, std::vector<std::string>{"\r\n\n[End]"});
  // One suspend covers both the command and the wait, because the pause runs before the screen is
  // resumed.
  EXPECT_EQ(h.screen.suspends(), 1);
}

TEST_F(QuillShell, InteractiveShellDoesNotWait) {
  h.type("<C-x>c");
  ASSERT_EQ(h.processes.calls.size(), 1u);
  EXPECT_EQ(h.processes.calls[0].kind, Kind::interactive_shell);
  EXPECT_TRUE(h.pauses.empty());
  EXPECT_EQ(h.screen.suspends(), 1);
}

// The restricted check comes before the prompt, so the second set of keys needs no reply or abort
// key. Both refusals return before the screen is released, hence no suspends.
TEST_F(QuillShell, AbortedPromptsAndRestrictedModeRunNothing) {
  for (const char* keys : {"<C-x>!<C-g>", "<C-x>@<C-g>", "<C-x>#<C-g>"}) {
    h.type(keys);
    EXPECT_EQ(h.message(), "[Aborted]") << keys;
  }
  e.restricted_mode = true;
  for (const char* keys : {"<C-x>c", "<C-x>!", "<C-x>@", "<C-x>#"}) {
    h.type(keys);
    EXPECT_EQ(h.message(), "[That command is RESTRICTED]") << keys;
  }
  EXPECT_TRUE(h.processes.calls.empty());
  EXPECT_EQ(h.screen.suspends(), 0);
}

TEST_F(QuillShell, PipeCommandShowsTheOutputInAViewWindowAndDeletesTheFile) {
  h.processes.handler = [&](const dos::RecordingProcessRunner::Call&) {
    h.fs.put("command", "out one\r\nout two\r\n");
    return dos::ExitStatus{true, 0, dos::DosError::none};
  };
  h.type("<C-x>@dir<Enter>");
  ASSERT_EQ(h.processes.calls.size(), 1u);
  // With TMP unset the output name falls back to "command", and it is quoted as one shell word.
  EXPECT_EQ(h.processes.calls[0].program, "dir >>'command'");
  EXPECT_EQ(e.windows.list().size(), 2u);
  EXPECT_EQ(e.windows.current_buffer().name, "command");
  EXPECT_TRUE(e.windows.current_buffer().modes & kModeView);
  EXPECT_EQ(h.text(), "out one\nout two\n");
  EXPECT_FALSE(h.fs.contents("command"));
  EXPECT_TRUE(h.pauses.empty());
}

// No handler means no output file, so the command returns before it splits the window and "main"
// stays current.
TEST_F(QuillShell, PipeCommandWritesToTmpQuotedAndFailsWithoutOutput) {
  h.env.set("TMP", "pipe out");
  h.type("<C-x>@dir<Enter>");
  ASSERT_EQ(h.processes.calls.size(), 1u);
  EXPECT_EQ(h.processes.calls[0].program, "dir >>'pipe out'");
  EXPECT_EQ(e.windows.list().size(), 1u);
  EXPECT_EQ(e.windows.current_buffer().name, "main");
}

TEST_F(QuillShell, PipeCommandReplacesAnEarlierCommandBuffer) {
  h.processes.handler = [&](const dos::RecordingProcessRunner::Call& call) {
    // The output is the first letter of the command line, so the final text "b" proves that the
    // second run's output is shown and not the first buffer.
    h.fs.put("command", call.program.substr(0, 1) + "\n");
    return dos::ExitStatus{true, 0, dos::DosError::none};
  };
  // The second pipe is run from the window showing the first output.
  h.type("<C-x>@a<Enter><C-x>@b<Enter>");
  EXPECT_EQ(h.processes.calls.size(), 2u);
  EXPECT_EQ(e.windows.list().size(), 2u);
  for (const auto& w : e.windows.list())
    EXPECT_EQ(w->buffer->name, w.get() == &e.windows.current() ? "command" : "main");
  EXPECT_EQ(e.windows.current_buffer().name, "command");
  EXPECT_EQ(h.text(), "b\n");
}

TEST_F(QuillShell, FilterBufferReplacesTheTextWithTheFilterOutput) {
  edit("list.txt", "pear\nfig\n");
  h.processes.handler = [&](const dos::RecordingProcessRunner::Call&) {
    // The input file has to be checked while the filter runs, since it is removed before the
    // command returns.
    EXPECT_EQ(h.fs.contents("fltinp").value_or(""), "pear\nfig\n");
    h.fs.put("fltout", "fig\npear\n");
    return dos::ExitStatus{true, 0, dos::DosError::none};
  };
  h.type("<C-x>#sort<Enter>");
  ASSERT_EQ(h.processes.calls.size(), 1u);
  EXPECT_EQ(h.processes.calls[0].program, "sort <fltinp >fltout");
  EXPECT_EQ(h.text(), "fig\npear\n");
  EXPECT_EQ(e.windows.current_buffer().file_name, "list.txt");
  EXPECT_TRUE(e.windows.current_buffer().flags & BUF_CHANGED);
  EXPECT_FALSE(h.fs.contents("fltinp"));
  EXPECT_FALSE(h.fs.contents("fltout"));
  // Only the buffer takes the filtered text and is marked changed; the file on disk stays as it
  // was until the user saves.
  EXPECT_EQ(h.fs.contents("list.txt"), "pear\nfig\n");
}

TEST_F(QuillShell, FilterBufferWithoutOutputKeepsTheText) {
  edit("list.txt", "pear\nfig\n");
  h.type("<C-x>#nosuchfilter<Enter>");
  // A missing output file is what counts as failure here; the runner's exit status is not looked
  // at.
  EXPECT_EQ(h.message(), "[Execution failed]");
  EXPECT_EQ(h.text(), "pear\nfig\n");
  EXPECT_EQ(e.windows.current_buffer().file_name, "list.txt");
  EXPECT_FALSE(h.fs.contents("fltinp"));
}

TEST_F(QuillShell, FilterBufferRefusals) {
  edit("list.txt", "pear\n");
  // The first create is the one for the filter's input file, so the command stops before anything
  // is run.
  h.fs.fail_nth(dos::FakeFileSystem::Operation::create, 1);
  h.type("<C-x>#sort<Enter>");
  EXPECT_EQ(h.message(), "[Cannot write filter file]");
  EXPECT_EQ(e.windows.current_buffer().file_name, "list.txt");
  e.windows.current_buffer().modes |= kModeView;
  // View mode is refused before the prompt, so no reply follows the key.
  h.type("<C-x>#");
  EXPECT_EQ(h.message(), "[Key illegal in VIEW mode]");
  EXPECT_TRUE(h.processes.calls.empty());
}

TEST_F(QuillShell, HelpOpensTheHelpFileOnceInAViewWindow) {
  h.type("<Esc>?");
  EXPECT_EQ(h.message(), "[Help file is not online]");
  // The file is looked up before the split, so a failed lookup leaves the single window alone.
  EXPECT_EQ(e.windows.list().size(), 1u);
  h.env.set("PATH", "/docs");
  h.fs.put("/docs/quill.hlp", "Keys\n");
  h.type("<Esc>?");
  EXPECT_EQ(e.windows.list().size(), 2u);
  EXPECT_EQ(e.windows.current_buffer().name, "quill.hlp");
  EXPECT_EQ(e.windows.current_buffer().flags & BUF_INVISIBLE, BUF_INVISIBLE);
  EXPECT_TRUE(e.windows.current_buffer().modes & kModeView);
  EXPECT_EQ(h.text(), "Keys\n");
  // The buffer is reused even when the file is gone.
  h.fs.remove("/docs/quill.hlp");
  h.type("<Esc>?");
  // Each help request splits again, even when the help buffer is already shown: two windows become
  // three.
  EXPECT_EQ(e.windows.list().size(), 3u);
  EXPECT_EQ(e.windows.current_buffer().name, "quill.hlp");
}

// Files are added from the lowest precedence to the highest while the earlier ones stay, so each
// new result shows that one place wins over those before it. The bare name matches through the
// empty built-in directory, which is tried last. Empty files are enough, as only opening them
// matters.
TEST(QuillFindOnPath, TakesHomeThenPathThenTheBuiltInDirectories) {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env{{"HOME", "/home/u"}, {"PATH", "/a;/b"}};
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), std::nullopt);
  fs.put("x.rc", "");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), "x.rc");
  fs.put("\\bin\\x.rc", "");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), "\\bin\\x.rc");
  fs.put("/b/x.rc", "");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), "/b/x.rc");
  fs.put("/a/x.rc", "");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), "/a/x.rc");
  fs.put("/home/u/x.rc", "");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", true), "/home/u/x.rc");
  EXPECT_EQ(find_on_path(fs, env, "x.rc", false), "/a/x.rc");
}

}  // namespace
}  // namespace quill
