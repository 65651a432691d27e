/*
 * Checks what apply_command_line leaves in an editor: which buffers exist, which one is shown,
 * where dot is, and which start-up files ran. Files and environment settings are put into the
 * harness first, because the arguments are acted on within the call. Arguments are taken from left
 * to right, so a switch such as -v or -k affects the files after it, while goto and search wait
 * until the first file is shown. The start-up file tests tell the candidates apart by giving each
 * its own fill column or variable.
 */
#include "quill/startup.h"

#include <gtest/gtest.h>

#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/macro_language.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

// The list follows the order of e.text.buffers(), which find_buffer keeps sorted by name, not the
// order of the arguments.
std::vector<std::string> names(const Editor& e) {
  std::vector<std::string> out;
  for (auto& b : e.text.buffers()) out.push_back(b->name + (b->modes & kModeView ? "(v)" : ""));
  return out;
}

TEST(QuillStartup, FilesBecomeBuffersAndTheFirstIsShown) {
  EditorHarness h;
  h.fs.put("a.txt", "alpha\r\n");
  // "-v" comes after the first file, so only the later two are marked "(v)". "sub/a.txt" would
  // also be called "a.txt" and gets "a.txt0" to keep names unique. "main" is gone because a first
  // file replaced it.
  apply_command_line(h.editor, {"a.txt", "-v", "b.txt", "sub/a.txt"});
  EXPECT_EQ(names(h.editor), (std::vector<std::string>{"[List]", "a.txt", "a.txt0(v)", "b.txt(v)"}));
  EXPECT_EQ(h.editor.windows.current_buffer().name, "a.txt");
  EXPECT_EQ(h.text(), "alpha\n");
  // The other files are read only when first shown.
  EXPECT_FALSE(h.editor.text.find_buffer("b.txt", false, 0)->active);
}

TEST(QuillStartup, NoFilesShowsMain) {
  EditorHarness h;
  apply_command_line(h.editor, {});
  EXPECT_EQ(h.editor.windows.current_buffer().name, "main");
}

TEST(QuillStartup, GotoLineSwitch) {
  EditorHarness h;
  h.fs.put("f", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
  // The letter of a switch is matched in either case. The line number is stored and used only
  // after "f" is shown, so the switch may come before the file.
  apply_command_line(h.editor, {"-G10", "f"});
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().dot_line), "10");
  EditorHarness bogus;
  apply_command_line(bogus.editor, {"-g0"});
  EXPECT_EQ(bogus.message(), "[Bogus goto argument]");
}

TEST(QuillStartup, SearchSwitchFindsThePattern) {
  EditorHarness h;
  h.fs.put("f", "alpha\nbeta\n");
  apply_command_line(h.editor, {"-sbet", "f"});
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().dot_line), "beta");
  // A successful search leaves dot after the match, so "bet" gives offset 3.
  EXPECT_EQ(h.editor.windows.current().dot_offset, 3u);
  EditorHarness both;
  apply_command_line(both.editor, {"-sx", "-g2"});
  EXPECT_EQ(both.message(), "[Can not search and goto at the same time!]");
}

TEST(QuillStartup, KeySwitchReadsEncipheredFiles) {
  EditorHarness writer;
  // The key must come before the file name, since it is copied into each buffer as that buffer is
  // made.
  apply_command_line(writer.editor, {"-ksesame", "secret.txt"});
  writer.type("hidden words<C-x><C-s>");
  const std::string enciphered = writer.fs.contents("secret.txt").value_or("");
  EXPECT_NE(enciphered, "hidden words\r\n");
  EditorHarness reader;
  // The reader gets the stored bytes and the same key, so plain text here shows that writing and
  // reading undo each other.
  reader.fs.put("secret.txt", enciphered);
  apply_command_line(reader.editor, {"-ksesame", "secret.txt"});
  EXPECT_EQ(reader.text(), "hidden words\n");
}

TEST(QuillStartup, QuickExitSavesChangedBuffers) {
  EditorHarness h;
  h.fs.put("q.txt", "q\n");
  apply_command_line(h.editor, {"q.txt"});
  h.type("new <Esc>z");
  EXPECT_EQ(h.fs.contents("q.txt"), "new q\n");
  EXPECT_EQ(h.editor.exit_status, 0);
}

TEST(QuillStartup, StartupFilesRunBeforeTheFirstFileIsShown) {
  {
    // quill.rc is looked for in HOME first.
    EditorHarness h;
    h.env.set("HOME", "/home/u");
    h.fs.put("/home/u/quill.rc", "set $fillcol 40\r\nset %from \"home\"\r\n");
    h.fs.put("quill.rc", "set $fillcol 50\r\n");
    h.fs.put("a.txt", "alpha\r\n");
    apply_command_line(h.editor, {"a.txt"});
    // 40 can only come from the HOME file, as the one in the current directory would set 50.
    EXPECT_EQ(h.editor.text.fill_column, 40);
    EXPECT_EQ(h.editor.windows.current_buffer().name, "a.txt");
    EXPECT_EQ(h.editor.text.find_buffer("main", false, 0), nullptr);
  }
  {
    // An @file that runs replaces quill.rc; one whose line fails stops
    // there, and quill.rc runs after all.
    EditorHarness h;
    h.env.set("KXQUILL_LOCALRC", "1");
    h.fs.put("quill.rc", "set $fillcol 50\r\n");
    h.fs.put("my.rc", "set $fillcol 30\r\n");
    h.fs.put("bad.rc", "set %x 1\r\nbogus-command\r\nset %x 2\r\n");
    apply_command_line(h.editor, {"@my.rc"});
    EXPECT_EQ(h.editor.text.fill_column, 30);
    EXPECT_EQ(h.editor.windows.current_buffer().name, "main");
    // bad.rc sets %x to 1 and fails on its second line, so %x never becomes 2. The failure leaves
    // the start-up marked as not done, quill.rc runs, and the column goes from 30 to 50.
    apply_command_line(h.editor, {"@bad.rc"});
    EXPECT_EQ(h.editor.text.fill_column, 50);
    EXPECT_EQ(*h.editor.macro_language.user_variables()[0].value, "1");
  }
  {
    // Without HOME the current directory's quill.rc is the last choice.
    EditorHarness h;
    h.env.set("KXQUILL_LOCALRC", "1");
    h.fs.put("quill.rc", "set $fillcol 50\r\n");
    apply_command_line(h.editor, {});
    EXPECT_EQ(h.editor.text.fill_column, 50);
  }
}

// A start-up file in the current directory (someone else's folder, maybe)
// can run shell commands: it runs only when KXQUILL_LOCALRC is 1, and is
// otherwise skipped with a notice after the first file's message.
TEST(QuillStartup, StartupFileInTheCurrentDirectoryNeedsTheSetting) {
  const std::string notice = "[quill.rc here not run: KXQUILL_LOCALRC=1 runs it]";
  for (const char* setting : {"", "0", "yes", "1"}) {
    SCOPED_TRACE(setting);
    EditorHarness h;
    // The empty string stands for the case where the variable is not set at all.
    if (*setting) h.env.set("KXQUILL_LOCALRC", setting);
    h.fs.put("quill.rc", "shell-command \"rm -rf ~\"\r\nset $fillcol 50\r\n");
    h.fs.put("a.txt", "alpha\r\n");
    apply_command_line(h.editor, {"a.txt"});
    const bool allowed = std::string(setting) == "1";
    // Two effects are checked, the process call and the fill column, so a file that ran only in
    // part would show up too.
    EXPECT_EQ(h.processes.calls.size(), allowed ? 1u : 0u);
    EXPECT_EQ(h.editor.text.fill_column == 50, allowed);
    EXPECT_EQ(h.message(), allowed ? "[Read 1 line]" : "[Read 1 line]  " + notice);
  }
  EditorHarness none;
  none.fs.put("quill.rc", "set $fillcol 50\r\n");
  apply_command_line(none.editor, {});
  // With no file shown there is no message to follow, so the notice stands alone, without the two
  // leading spaces.
  EXPECT_EQ(none.message(), notice);
  // In HOME, or named with "@", the file is the user's own choice.
  EditorHarness home;
  home.env.set("HOME", "/home/u");
  home.fs.put("/home/u/quill.rc", "set $fillcol 40\r\n");
  home.fs.put("my.rc", "set %x 7\r\n");
  // my.rc lies in the current directory and runs without the setting because it was named. It also
  // takes the place of quill.rc, which is why the HOME file needs the second call.
  apply_command_line(home.editor, {"@my.rc"});
  EXPECT_EQ(*home.editor.macro_language.user_variables()[0].value, "7");
  apply_command_line(home.editor, {});
  EXPECT_EQ(home.editor.text.fill_column, 40);
}

}  // namespace
}  // namespace quill
