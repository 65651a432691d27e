#include <gtest/gtest.h>

#include "quill/bindings.h"
#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/keyboard.h"
#include "quill/keycode.h"
#include "quill/macro.h"
#include "quill/search.h"
#include "quill/startup.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

TEST(QuillNumericArgument, FormsAndTheirCounts) {
  const struct {
    const char* keys;
    const char* text;
  } cases[] = {
      {"<Esc>5x", "xxxxx"},
      {"<C-u>5x", "xxxxx"},
      {"<C-u><C-u>x", "xxxxxxxxxxxxxxxx"},
      {"<C-u>-x", ""},                 // -1: a negative count inserts nothing
      {"<Esc>-3x", ""},
      {"<C-u>3-", "---"},              // "-" after digits is the command key
      {"<Esc>12<C-u>2x", "xx"},        // ^U after a meta argument replaces it
      {"<C-u><C-u><C-u><C-u><C-u><C-u><C-u><C-u>x", "x"},  // past 32767: 1
      {"<Esc>0x", ""},
  };
  for (const auto& c : cases) {
    EditorHarness h;
    h.type(c.keys);
    EXPECT_EQ(h.row(0), c.text) << c.keys;
  }
}

TEST(QuillNumericArgument, MovesLinesAndShowsTheArgument) {
  EditorHarness h;
  for (int i = 0; i < 10; ++i) h.type("<Enter>");
  h.type("<Esc><<><Esc>5<C-n>");
  EXPECT_EQ(h.screen.cursor_row(), 5);
  h.type("<C-u>5<C-n>");
  EXPECT_EQ(h.screen.cursor_row(), 10);
  h.keys.push("<C-u><C-u>");
  try {
    h.editor.run_one_command();
  } catch (const dos::ScriptExhausted&) {
  }
  EXPECT_EQ(h.message(), "Arg: 16");
}

TEST(QuillKeys, UnboundKeyBeepsAndSaysSo) {
  EditorHarness h;
  h.type("<C-x>y");
  EXPECT_EQ(h.message(), "[Key not bound]");
  EXPECT_EQ(h.screen.bells(), 1);
}

TEST(QuillKeys, ExtendedKeysReachTheirBindings) {
  EditorHarness h;
  h.type("abc<Left><Left><Del><End>");
  EXPECT_EQ(h.text(), "ac\n");
  EXPECT_EQ(h.editor.windows.current().dot_line, h.editor.windows.current_buffer().header());
}

// A terminal's Alt+letter or Alt+digit is the Meta prefix and that key, as
// Esc typed before it is, also where a prompt ends at Esc; an Alt key bound
// by its own code keeps its binding.
TEST(QuillKeys, AltKeysActAsTheMetaPrefix) {
  EditorHarness h;
  h.type("abcdef<Home><A-3><C-f>x");
  EXPECT_EQ(h.text(), "abcxdef\n");
  h.type("<A-x>");
  EXPECT_EQ(h.message(), ":");
  // Alt+b's Esc ends the search string, and the b is typed, as after Esc.
  h.type("<C-g><Home><C-s>c<A-b>");
  EXPECT_EQ(h.editor.search.search_pattern, "c");
  EXPECT_EQ(h.text(), "abcbxdef\n");
  ASSERT_EQ(run_command_line(h.editor, "bind-to-key beginning-of-line FN,"), TRUE);  // Alt+Z's own code
  h.type("<End><A-z>");
  EXPECT_EQ(h.editor.windows.current().dot_offset, 0u);
  EXPECT_FALSE(h.editor.exit_status);
}

// The abort key stops a macro that loops for ever; keys typed before it
// are kept and run afterwards.
TEST(QuillKeys, AbortKeyStopsAnEndlessMacro) {
  EditorHarness h;
  h.keys.push("ab<C-g>c");
  EditBuffer* loop = h.editor.text.find_buffer("loop", true, BUF_INVISIBLE);
  loop->text.insert(0, "*top\nset %n &add %n 1\n!goto top\n");
  EXPECT_EQ(run_buffer(h.editor, *loop), ABORT);
  EXPECT_EQ(h.message(), "[Aborted]");
  h.type("");
  EXPECT_EQ(h.text(), "abc\n");

  EditorHarness startup;
  startup.env.set("KXQUILL_LOCALRC", "1");
  startup.fs.put("quill.rc", "*top\r\n!goto top\r\n");
  startup.keys.push("<C-g>x");
  apply_command_line(startup.editor, {});
  startup.type("");
  EXPECT_EQ(startup.text(), "x\n");
}

TEST(QuillKeys, WrapHookRunsBeforeASpacePastTheFillColumn) {
  EditorHarness h;
  h.editor.windows.current_buffer().modes |= kModeWrap;
  h.type("<Esc>10<C-x>fhello world again more");
  EXPECT_EQ(h.text(), "hello\nworld\nagain more\n");
}

TEST(QuillKeys, KeyboardMacroRecordsAndPlays) {
  EditorHarness h;
  h.type("<C-x>(ab<C-x>)<C-x>e<Esc>3<C-x>e");
  EXPECT_EQ(h.row(0), std::string("ab") + "ab" + "ababab");
  h.type("<C-x>)");
  EXPECT_EQ(h.message(), "%Macro not active");
  h.type("<C-x>(<C-x>(");
  EXPECT_EQ(h.message(), "%Macro already active");
  // ^G stops the recording.
  h.type("<C-g>");
  EXPECT_EQ(h.editor.keyboard.macro_state(), MacroState::stopped);
  EXPECT_EQ(h.message(), "[Aborted]");
}

TEST(QuillPrompt, LineEditingKeys) {
  EditorHarness h;
  // Backspace, ^U, a quoted ^U and the "<NL>" echo of a quoted line feed.
  h.type("<C-x><C-w>abx<BS>c<C-u>name<C-q><C-u>");
  EXPECT_EQ(h.message(), "Write file: name^U");
  h.type("<C-g><C-x><C-w>name<C-q><C-u><BS><C-q><C-j>");
  EXPECT_EQ(h.message(), "Write file: name<NL>");
  h.type("<C-g>");
  EXPECT_EQ(h.message(), "[Aborted]");
  EXPECT_TRUE(h.fs.names().empty());
}

TEST(QuillPrompt, YesNoRepeatsUntilAnswered) {
  EditorHarness h;
  h.type("x<C-x><C-c>q");
  EXPECT_EQ(h.message(), "Modified buffers exist. Leave anyway [y/n]?");
  h.type("<C-x><C-c>n");
  EXPECT_FALSE(h.editor.exit_status);
  h.type("<C-x><C-c>y");
  EXPECT_EQ(h.editor.exit_status, 0);
  EditorHarness forced;
  forced.type("x<C-u><C-x><C-c>");
  EXPECT_EQ(forced.editor.exit_status, 0);
}

TEST(QuillCommands, TableHasItsNamesInOrderAndDefaultBindings) {
  EXPECT_EQ(kCommandNames.size(), 165u);
  EXPECT_STREQ(kCommandNames.front().name, "abort-command");
  EXPECT_STREQ(kCommandNames[45].name, "execute-macro-1");
  EXPECT_STREQ(kCommandNames.back().name, "yank");
  for (size_t i = 0; i < kCommandNames.size(); ++i) ASSERT_NE(kCommandNames[i].command, nullptr) << i;
  EditorHarness h;
  EXPECT_EQ(h.editor.bindings.list().size(), 142u);
  EXPECT_STREQ(name_of(h.editor.bindings.binding_of(0x0A57)), "wrap-word");
  EXPECT_STREQ(name_of(h.editor.bindings.binding_of(0x0884)), "previous-paragraph");
}

TEST(QuillCommands, CompletionTakesAUniqueEntryAtOnce) {
  EditorHarness h;
  // "execute-macro-1" is followed by execute-macro-2, so space takes it.
  h.type("<Esc>xexecute-macro-1 ");
  EXPECT_EQ(h.message(), "Macro not defined");
  // "beg" + space extends to the common "begin" part only... then more.
  h.type("<Esc>xset-m ");
  EXPECT_EQ(h.message(), "[Mark set]");
  h.type("<Esc>xnosuch<Enter>");
  EXPECT_EQ(h.message(), "[No such function]");
  h.type("<Esc>xdescr <Enter>");  // ambiguous: extends to "describe-" and waits
  EXPECT_EQ(h.message(), "[No such function]");
}

TEST(QuillBindings, BindUnbindAndDescribe) {
  EditorHarness h;
  h.type("<Esc>kend-of-line<Enter><C-x>y");
  EXPECT_EQ(h.message(), ": bind-to-key end-of-line ^XY");
  h.type("<C-x>?<C-x>y");
  EXPECT_EQ(h.message(), ": describe-key ^XY end-of-line");
  h.type("<Esc><C-k><C-x>y<C-x>?<C-x>y");
  EXPECT_EQ(h.message(), ": describe-key ^XY Not Bound");
  h.type("<Esc><C-k><C-x>y");
  EXPECT_EQ(h.message(), "[Key not bound]");
  // Moving the meta prefix to ^\ moves every meta key with it.
  h.type("<Esc>kmeta-prefix<Enter><C-\\>");
  h.type("<C-\\>5x");
  EXPECT_EQ(h.row(0), "xxxxx");
  EXPECT_EQ(h.editor.bindings.binding_of(ctrl('[')), nullptr);
}

TEST(QuillBindings, FullTableRefusesNewKeysButRebinds) {
  EditorHarness h;
  Command nop = find_command_by_name("nop");
  for (int c = 0; h.editor.bindings.list().size() < 255; ++c)
    ASSERT_EQ(h.editor.bindings.bind(static_cast<uint16_t>(KEY_CTLX | KEY_SPEC | c), nop), TRUE);
  ASSERT_EQ(h.editor.bindings.list().size(), 255u);
  EXPECT_EQ(h.editor.bindings.bind(KEY_META | KEY_SPEC | 'q', nop), FALSE);
  EXPECT_EQ(h.message(), "Binding table FULL!");
  EXPECT_EQ(h.editor.bindings.bind(ctrl('A'), nop), TRUE);
  EXPECT_EQ(h.editor.bindings.binding_of(ctrl('A')), nop);
}

TEST(QuillBindings, DescribeBindingsListsEveryCommand) {
  EditorHarness h;
  h.type("<Esc>xdescribe-bindings<Enter>");
  const std::string& list = h.text();
  EXPECT_EQ(h.editor.windows.current_buffer().name, "Binding list");
  EXPECT_TRUE(h.editor.windows.current_buffer().modes & kModeView);
  EXPECT_EQ(list.substr(0, 57), "abort-command            ^G\nadd-mode                 ^XM\n");
  // Commands without a key have a line of their own; further keys of one
  // command get a line of 25 blanks.
  EXPECT_NE(list.find("\nexecute-macro-11\n"), std::string::npos);
  EXPECT_NE(list.find("\nbeginning-of-file        M-<\n                         FNG\n"), std::string::npos);
  EXPECT_EQ(h.editor.windows.list().size(), 2u);
}

TEST(QuillBindings, AproposFiltersNames) {
  EditorHarness h;
  h.type("<Esc>afile-n<Enter>");
  EXPECT_EQ(h.text(), "change-file-name         ^XN\n");
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(QuillSelfInsert, OverwriteAndAutoSaveModes) {
  EditorHarness h;
  h.type("abc<Tab>d<C-a>");
  h.editor.windows.current_buffer().modes |= kModeOver;
  // Over text the typed character replaces the one at dot; a tab is kept
  // unless dot stands on its last column (offset mod 8 = 7).
  h.type("XYZW");
  EXPECT_EQ(h.text(), "XYZW\td\n");
  h.editor.windows.current_buffer().modes = kModeAsave;
  h.editor.windows.current_buffer().file_name = "auto.txt";
  h.editor.acount = 2;
  h.type("12");
  EXPECT_EQ(h.fs.contents("auto.txt"), "XYZW12\td\r\n");
  EXPECT_EQ(h.editor.acount, 256);
}

TEST(QuillSelfInsert, CModeRules) {
  EditorHarness h;
  h.editor.windows.current_buffer().modes |= kModeCMode;
  // "{" then newline indents one tab; "}" after blanks goes back a stop;
  // "#" after blanks goes to column 0.
  h.type("if (x) {<Enter>a();<Enter>}<Enter>    #define X");
  EXPECT_EQ(h.text(), "if (x) {\n\ta();\n}\n#define X\n");
  EXPECT_EQ(h.editor.windows.current().dot_offset, 9u);
}

TEST(QuillSelfInsert, NegativeArgumentShowsArgColon) {
  EditorHarness h;
  h.keys.push("<Esc>-");
  try {
    h.editor.run_one_command();
  } catch (const dos::ScriptExhausted&) {
  }
  EXPECT_EQ(h.message(), "Arg:");
}

}  // namespace
}  // namespace quill
