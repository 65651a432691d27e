/*
 * Checks the macro language by running macro text in a fresh editor and comparing values, buffer
 * text, messages and results. Single expressions go through evaluate, which hands text straight to
 * next_argument; whole commands go through run_command_line, and scripts through run_lines, which
 * fills a buffer and runs it. All three share the MacroLanguage state of one harness, so
 * variables, seed and status set by one step are seen by later steps of the same test. The order
 * of the steps therefore matters inside a test but not between tests.
 */
#include "quill/macro.h"

#include <gtest/gtest.h>

#include <limits>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/macro_language.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

// The value of the first argument of `line`, as a command would read it.
std::string evaluate(EditorHarness& h, const std::string& line) {
  // next_argument cuts from command_rest, and executing_line makes prompts read from there instead
  // of the keyboard. Its result is dropped, so a failed read shows up only as the value "ERROR".
  MacroLanguage& m = h.editor.macro_language;
  m.command_rest = line;
  m.executing_line = true;
  std::string value;
  next_argument(h.editor, value);
  m.executing_line = false;
  return value;
}

// Fills a buffer of its own with `lines` and runs it.
int run_lines(EditorHarness& h, const std::string& lines, const std::string& name = "script") {
  // The true argument creates the buffer when there is none. Running twice under one name finds
  // the old buffer again, so it is emptied first; otherwise the new lines would stand before the
  // old ones and both would run.
  EditBuffer* b = h.editor.text.find_buffer(name, true, BUF_INVISIBLE);
  b->text.clear();
  b->text.insert(0, lines);
  return run_buffer(h.editor, *b);
}

TEST(QuillMacroValues, FunctionsVariablesAndTokens) {
  // String positions count from 1: &mid hello 2 3 takes characters 2 to 4, "ell", and &rig hello 2
  // takes everything from character 2 on, "ello". A start past the end gives an empty string, not
  // an error. &tru holds for 42 and not for 41, although a nonzero number such as 3 is true as a
  // logical value.
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"&add 2 3", "5"},
      {"&sub 2 5", "-3"},
      {"&tim 6 7", "42"},
      {"&div 7 2", "3"},
      {"&mod 7 3", "1"},
      {"&div 7 0", "ERROR"},
      {"&rnd 0", "ERROR"},
      {"&neg 5", "-5"},
      {"&add 32767 1", "-32768"},  // signed 16-bit arithmetic
      {"&add 12x 1", "1"},         // a number with other characters is 0
      {"&cat ab cd", "abcd"},
      {"&lef hello 2", "he"},
      {"&rig hello 2", "ello"},
      {"&mid hello 2 3", "ell"},
      {"&mid hello 9 3", ""},
      {"&tru 42", "TRUE"},
      {"&tru 41", "FALSE"},
      {"&equ 3 3", "TRUE"},
      {"&les 2 3", "TRUE"},
      {"&gre 2 3", "FALSE"},
      {"&seq abc abc", "TRUE"},
      {"&sle abc abd", "TRUE"},
      {"&sgr abc abd", "FALSE"},
      {"&not TRUE", "FALSE"},
      {"&and T 1", "TRUE"},
      {"&or F 0", "FALSE"},
      {"&len \"a b\"", "3"},
      {"&upp \"ab-Cd\"", "AB-CD"},
      {"&LOWER ABC", "abc"},  // three letters, any case
      {"&asc A", "65"},
      {"&chr 66", "B"},
      {"&abs -9", "9"},
      {"&add &add 1 2 3", "6"},  // arguments are evaluated in turn
      {"&ind \"$version\"", "3.8l"},
      {"&bogus 1", "ERROR"},
      {"%undefined", "ERROR"},
      {"$nosuch", "ERROR"},
      {"$version", "3.8l"},
      {"$progname", "Brisa"},
      {"!if", "ERROR"},
      {"*label", "1"},
      {"\"a~tb~n~\"c\"", "a\tb\n\"c"},
      {"-5", "-5"},
      {"", ""},
  };
  EditorHarness h;
  for (const auto& c : cases) EXPECT_EQ(evaluate(h, c.line), c.value) << c.line;
}

TEST(QuillMacroValues, ConversionsAndRandomSequence) {
  // One sign and leading blanks are accepted, but one stray character turns the whole number into
  // 0 rather than keeping the digits before it.
  EXPECT_EQ(to_integer(" -12"), -12);
  EXPECT_EQ(to_integer("+7"), 7);
  EXPECT_EQ(to_integer("12x"), 0);
  EXPECT_TRUE(to_logical("TRUE"));
  EXPECT_FALSE(to_logical("FALSE"));
  EXPECT_TRUE(to_logical("3"));
  EXPECT_FALSE(to_logical("x"));
  EditorHarness h;
  // seed = |0 * 1721 + 10007| = 10007; 10007 mod 100 + 1.
  EXPECT_EQ(evaluate(h, "&rnd 100"), "8");
  // The new seed is kept in the language state, so the next &rnd goes on from 10007.
  EXPECT_EQ(h.editor.macro_language.seed, 10007);
}

TEST(QuillMacroSet, UserAndEditorVariables) {
  EditorHarness h;
  Editor& e = h.editor;
  EXPECT_EQ(run_command_line(e, "set %count 5"), TRUE);
  // The arguments are evaluated before the variable is stored, so %count may stand in its own new
  // value: 5 + 1 gives 6.
  EXPECT_EQ(run_command_line(e, "set %count &add %count 1"), TRUE);
  EXPECT_EQ(run_command_line(e, "insert-string %count"), TRUE);
  EXPECT_EQ(h.text(), "6\n");
  EXPECT_EQ(run_command_line(e, "3 set %n"), TRUE);  // the count is the value
  EXPECT_EQ(evaluate(h, "%n"), "3");
  // Where a name is expected, &ind supplies it from its argument. The quotes keep %count from
  // being replaced by its value, so the variable %count itself receives 9.
  EXPECT_EQ(run_command_line(e, "set &ind \"%count\" 9"), TRUE);
  EXPECT_EQ(evaluate(h, "%count"), "9");
  EXPECT_EQ(run_command_line(e, "set $fillcol 30"), TRUE);
  EXPECT_EQ(e.text.fill_column, 30);
  EXPECT_EQ(run_command_line(e, "set $cbufname \"a-very-long-buffer-name\""), TRUE);
  // Buffer names are cut to 15 characters.
  EXPECT_EQ(e.windows.current_buffer().name, "a-very-long-buf");

  EXPECT_EQ(run_command_line(e, "set $nosuch 1"), FALSE);
  EXPECT_EQ(h.message(), "%No such variable");
  EXPECT_EQ(run_command_line(e, "set plain 1"), FALSE);
  EXPECT_EQ(run_command_line(e, "no-such-command"), FALSE);
  EXPECT_EQ(h.message(), "[No such Function]");
  // $status holds the result of the last command line. Reading it through evaluate runs no
  // command, so the failure just before is still there.
  EXPECT_EQ(evaluate(h, "$status"), "FALSE");
}

TEST(QuillMacroSet, VariablesReadBackWhatWasSet) {
  EditorHarness h;
  Editor& e = h.editor;
  // Logical variables read back as TRUE or FALSE whatever spelling was set. $debug is set to FALSE
  // here because tracing would make each later command line wait for a key.
  const struct {
    const char* name;
    const char* value;
    const char* read_back;
  } cases[] = {
      {"$asave", "12", "12"},       {"$acount", "7", "7"},          {"$lastkey", "65", "65"},
      {"$seed", "99", "99"},        {"$target", "4", "4"},          {"$debug", "FALSE", "FALSE"},
      {"$flicker", "1", "TRUE"},    {"$discmd", "T", "TRUE"},       {"$disinp", "0", "FALSE"},
      {"$status", "TRUE", "TRUE"},  {"$sres", "MONO", "MONO"},      {"$replace", "new", "new"},
      {"$palette", "0 1 2", "0 1 2"}, {"$cfname", "a.txt", "a.txt"},
  };
  for (const auto& c : cases) {
    // The quotes keep a value with blanks, such as the palette "0 1 2", together as one token.
    EXPECT_EQ(run_command_line(e, std::string("set ") + c.name + " \"" + c.value + "\""), TRUE) << c.name;
    EXPECT_EQ(evaluate(h, c.name), c.read_back) << c.name;
  }
  EXPECT_EQ(run_command_line(e, "set $sres EGA"), FALSE);
  // A refused setting leaves the earlier value in place.
  EXPECT_EQ(evaluate(h, "$sres"), "MONO");
}

TEST(QuillMacroSet, ReadOnlyVariablesAcceptASettingAndKeepTheirValue) {
  EditorHarness h;
  Editor& e = h.editor;
  for (const char* name : {"$ram", "$version", "$progname", "$match", "$kill"}) {
    // The value is read before the setting, since the setting reports TRUE even though nothing
    // changes.
    const std::string before = evaluate(h, name);
    EXPECT_EQ(run_command_line(e, std::string("set ") + name + " x"), TRUE) << name;
    EXPECT_EQ(evaluate(h, name), before) << name;
  }
}

TEST(QuillMacroSet, CursorColumnAndCharacter) {
  EditorHarness h;
  Editor& e = h.editor;
  h.type("a<Tab>bc<C-a>");
  // Reading $curcol at the start of a line gives 1, so the value read counts from 1.
  EXPECT_EQ(evaluate(h, "$curcol"), "1");
  EXPECT_EQ(run_command_line(e, "set $curcol 8"), TRUE);  // reaches column 8 after the tab
  // The tab after "a" runs up to column 8, so the dot lands behind two characters, on "b", whose
  // code is 98.
  EXPECT_EQ(e.windows.current().dot_offset, 2u);
  EXPECT_EQ(evaluate(h, "$curchar"), "98");
  EXPECT_EQ(run_command_line(e, "set $curchar 90"), TRUE);
  // Setting $curchar replaces the character at the dot, here "b" by code 90, "Z"; nothing is
  // inserted.
  EXPECT_EQ(h.text(), "a\tZc\n");
  EXPECT_EQ(run_command_line(e, "set $curcol 0"), TRUE);
  EXPECT_EQ(e.windows.current().dot_offset, 0u);
  EXPECT_EQ(run_command_line(e, "set $curcol 99"), FALSE);  // the line is shorter
}

TEST(QuillMacroBuffer, ConditionalsGotoAndReturn) {
  EditorHarness h;
  // The loop jumps back while %i is 1 and 2; at 3 the &les test fails and "3" is inserted. The
  // outer false branch must count the nested !if, or the inner !endif would end the skipping too
  // early. The outer else then adds "-yes", and !return ends the run with TRUE before the last
  // line.
  EXPECT_EQ(run_lines(h,
                      "set %i 0\n"
                      "*loop\n"
                      "  set %i &add %i 1\n"
                      "  !if &les %i 3\n"
                      "    !goto loop\n"
                      "  !endif\n"
                      "insert-string %i\n"
                      "!if FALSE\n"
                      "  !if TRUE\n"
                      "    insert-string no\n"
                      "  !else\n"  // a nested else in a false branch stays skipped
                      "    insert-string no\n"
                      "  !endif\n"
                      "!elephant\n"  // two letters: an else
                      "  insert-string -yes\n"
                      "!endif\n"
                      "; a comment\n"
                      "!return\n"
                      "insert-string never\n"),
            TRUE);
  EXPECT_EQ(h.text(), "3-yes\n");
}

TEST(QuillMacroBuffer, GotoTakesTheFirstMatchingLabel) {
  EditorHarness h;
  // The label "ab" fits both *abc and *abd, and the search takes the one nearer the top. The
  // !return keeps the run from going on into the second section.
  EXPECT_EQ(run_lines(h,
                      "!goto ab\n"
                      "*abc\n"
                      "insert-string first\n"
                      "!return\n"
                      "*abd\n"
                      "insert-string second\n"),
            TRUE);
  EXPECT_EQ(h.text(), "first\n");
}

TEST(QuillMacroBuffer, FailuresStopOnTheFailingLine) {
  const struct {
    const char* lines;
    const char* message;
  } cases[] = {
      {"insert-string a\n!bogus\ninsert-string b\n", "%Unknown Directive"},
      {"insert-string a\n!goto nowhere\ninsert-string b\n", "%No such label"},
      {"insert-string a\nno-such\ninsert-string b\n", "[No such Function]"},
  };
  for (const auto& c : cases) {
    // A new harness for each case, so the text and message checked come from this script alone.
    EditorHarness h;
    EXPECT_EQ(run_lines(h, c.lines), FALSE) << c.lines;
    EXPECT_EQ(h.message(), c.message);
    EXPECT_EQ(h.text(), "a\n");
    EditBuffer* b = h.editor.text.find_buffer("script", false, 0);
    // The dot of the script buffer is left on the line that failed, here the second, so that a
    // user can find it.
    EXPECT_EQ(b->dot_line, b->next_line(0));
  }
  EditorHarness h;
  // force keeps going after a failing command.
  EXPECT_EQ(run_lines(h, "!force no-such\ninsert-string ok\n"), TRUE);
  EXPECT_EQ(h.text(), "ok\n");
}

TEST(QuillMacroStore, StoredMacrosAndProcedures) {
  EditorHarness h;
  Editor& e = h.editor;
  // The count before store-macro picks the buffer, so 5 becomes "[Macro 05]" with two digits.
  // Until !endm, lines are stored instead of executed, and their leading blanks are dropped.
  EXPECT_EQ(run_lines(h,
                      "5 store-macro\n"
                      "  insert-string m5\n"
                      "!endm\n"
                      "store-procedure twice\n"
                      "insert-string p\n"
                      "!endm\n"),
            TRUE);
  EditBuffer* macro = e.text.find_buffer("[Macro 05]", false, 0);
  ASSERT_NE(macro, nullptr);
  EXPECT_TRUE(macro->flags & BUF_INVISIBLE);
  EXPECT_EQ(macro->text.copy(0, macro->text.size()), "insert-string m5\n");
  EXPECT_EQ(run_command_line(e, "execute-macro-5"), TRUE);
  EXPECT_EQ(run_command_line(e, "2 run twice"), TRUE);
  EXPECT_EQ(run_command_line(e, "execute-procedure twice"), TRUE);
  // The macro gives "m5"; the count of 2 runs the procedure twice and execute-procedure once more,
  // which makes three "p".
  EXPECT_EQ(h.text(), "m5ppp\n");
  h.type("<S-F5>");
  EXPECT_EQ(h.text(), "m5pppm5\n");

  const struct {
    const char* line;
    const char* message;
  } errors[] = {
      {"store-macro", "No macro specified"},
      {"41 store-macro", "Macro number out of range"},
      {"execute-macro-6", "Macro not defined"},
      {"run nothing", "No such procedure"},
      {"execute-buffer nothing", "No such buffer"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(run_command_line(e, c.line), FALSE) << c.line;
    EXPECT_EQ(h.message(), c.message);
  }
  // Storing into a buffer deleted meanwhile stops storing.
  EXPECT_EQ(run_command_line(e, "store-procedure gone"), TRUE);
  e.destroy_buffer(*e.text.find_buffer("[gone]", false, 0));
  EXPECT_EQ(run_command_line(e, "insert-string x"), FALSE);
  EXPECT_EQ(h.message(), "Can not create macro");
  EXPECT_FALSE(e.macro_language.storing_macro);
}

TEST(QuillMacroBuffer, BadTextNeverCrashes) {
  EditorHarness h;
  Editor& e = h.editor;
  // A macro that runs itself stops at the nesting limit.
  EXPECT_EQ(run_lines(h, "execute-buffer script\n"), FALSE);
  EXPECT_EQ(h.message(), "%Macro nesting too deep");
  // Unbalanced directives.
  EXPECT_EQ(run_lines(h, "!endif\n!else\n!endif\n!endif\n!if\n"), TRUE);
  EXPECT_EQ(e.macro_language.skip_depth, 0);
  // Very long lines and tokens are cut, not overrun.
  const std::string long_token(5000, 'x');
  EXPECT_EQ(run_command_line(e, "insert-string " + long_token), TRUE);
  // A token keeps 127 characters at most.
  EXPECT_EQ(h.text(), std::string(127, 'x') + "\n");
  EXPECT_EQ(run_command_line(e, "set %" + long_token + " \"" + long_token), TRUE);
  // The opening quote counts toward the 127 characters kept, which leaves 126. The missing closing
  // quote is no error: the string ends with the line.
  EXPECT_EQ(evaluate(h, "%" + long_token), std::string(126, 'x'));
  // A macro that deletes its own buffer stops there.
  h.editor.text.find_buffer("self", true, 0);
  EXPECT_EQ(run_lines(h, "delete-buffer self\ninsert-string after\n", "self"), TRUE);
  EXPECT_EQ(e.text.find_buffer("self", false, 0), nullptr);
}

TEST(QuillMacroBuffer, BufferReadsTakeALineAndMoveDot) {
  EditorHarness h;
  EditBuffer* data = h.editor.text.find_buffer("data", true, 0);
  data->text.insert(0, "one\ntwo\n");
  // Each read returns the line at the buffer's own dot and moves that dot to the next line, so the
  // same expression gives "one", then "two", then an error at the end.
  EXPECT_EQ(evaluate(h, "#data"), "one");
  EXPECT_EQ(evaluate(h, "#data"), "two");
  EXPECT_EQ(evaluate(h, "#data"), "ERROR");
  EXPECT_EQ(evaluate(h, "#missing"), "ERROR");
}

TEST(QuillMacroFile, ExecuteFileRunsItAndKeepsBuffersAlone) {
  EditorHarness h;
  // The lines end in CR LF, and the CR must not reach the inserted text.
  h.fs.put("setup.cmd", "; start\r\ninsert-string from-file\r\n");
  h.type("hello");
  // A buffer that already has the file's buffer name is not the one read.
  h.editor.windows.current_buffer().name = "setup.cmd";
  EXPECT_EQ(run_command_line(h.editor, "execute-file setup.cmd"), TRUE);
  EXPECT_EQ(h.text(), "hellofrom-file\n");
  EXPECT_EQ(h.editor.text.buffers().size(), 2u);  // the file's buffer is gone again
  EXPECT_EQ(run_command_line(h.editor, "execute-file missing.cmd"), FALSE);
}

TEST(QuillMacroKeys, ExecuteCommandLineFromTheKeyboard) {
  EditorHarness h;
  h.type("<Esc>xexecute-command-line<Enter>insert-string \"two words\"<Enter>");
  EXPECT_EQ(h.text(), "two words\n");
  // The keyboard gives no arguments, so set asks for the name first and then for the value.
  h.type("<C-x>a%v<Enter>12<Enter>");  // set, prompting for both
  EXPECT_EQ(evaluate(h, "%v"), "12");
  // Key arguments are written as in the binding lists.
  EXPECT_EQ(run_command_line(h.editor, "bind-to-key beginning-of-line ^XZ"), TRUE);
  // The key was written with a capital Z but is typed in lower case. The "!" lands in front of the
  // text, which shows that the binding moved the dot.
  h.type("<C-x>z!");
  EXPECT_EQ(h.text(), "!two words\n");
}

TEST(QuillMacroValues, EditorVariablesReadTheEditor) {
  EditorHarness h;
  // Two steps back from the end of "thr" leave the dot behind "t", so the kill takes "hr" and
  // $curcol reads 2.
  h.type("one<Enter>two<Enter>thr<C-b><C-b><C-k>");
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"$curline", "3"}, {"$curcol", "2"},    {"$cwline", "3"}, {"$wline", "23"},
      {"$pagelen", "25"}, {"$curwidth", "80"}, {"$kill", "hr"}, {"$cbufname", "main"},
      {"$ram", "0"},     {"$status", "TRUE"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(h, c.line), c.value) << c.line;
  EXPECT_EQ(run_command_line(h.editor, "set $curline 1"), TRUE);
  EXPECT_EQ(h.editor.windows.current().dot_line, 0u);
  EXPECT_EQ(run_command_line(h.editor, "set $search \"tw\""), TRUE);
  EXPECT_EQ(run_command_line(h.editor, "hunt-forward"), TRUE);
  EXPECT_EQ(evaluate(h, "$curline"), "2");
}

TEST(QuillMacroValues, LineNumbersPastSixteenBits) {
  EditorHarness h;
  std::string text;
  for (int i = 0; i < 70000; ++i) text += "line\n";
  h.editor.windows.current_buffer().text.insert(0, text);
  EXPECT_EQ(run_command_line(h.editor, "set $curline 69999"), TRUE);
  EXPECT_EQ(h.editor.windows.current().dot_line, 69998u * 5);
  EXPECT_EQ(evaluate(h, "$curline"), "69999");
  h.type("<Esc>>");  // the end of the buffer
  // The last, empty line behind the 70000 inserted ones counts as well.
  EXPECT_EQ(evaluate(h, "$curline"), "70001");
  h.type("<C-x>=");
  EXPECT_EQ(h.message().substr(0, 17), "Line 70001/70001 ");
  // The arithmetic stays 16-bit; only line numbers are read wide.
  EXPECT_EQ(to_integer("70000"), 4464);
  EXPECT_EQ(to_integer(" -70000"), -4464);
  EXPECT_EQ(line_number(" -70000"), -70000);
  // A line number too large for int stops at the largest int instead of wrapping.
  EXPECT_EQ(line_number("99999999999999999999"), std::numeric_limits<int>::max());
  EXPECT_EQ(line_number("12x"), 0);
}

TEST(QuillMacroKeys, InteractiveReadsAndTheDebugTrace) {
  EditorHarness h;
  Editor& e = h.editor;
  // The keys are queued beforehand because the @ read takes them while the command line is still
  // running.
  h.keys.push("typed<Enter>");
  EXPECT_EQ(run_command_line(e, "set %answer @\"Say: \""), TRUE);
  EXPECT_EQ(evaluate(h, "%answer"), "typed");
  h.keys.push("<C-g>");
  // Cancelling the prompt makes the value "ERROR".
  EXPECT_EQ(evaluate(h, "@\"Say: \""), "ERROR");

  e.macro_language.debug = true;
  // With debug on, each line is shown and waits for a key before it runs; a space lets it go on.
  h.keys.push(" ");
  EXPECT_EQ(run_command_line(e, "insert-string %answer"), TRUE);
  EXPECT_EQ(h.text(), "typed\n");
  EXPECT_EQ(h.message(), "<<<0:insert-string :answer>>>");  // "%" shown as ":"
  h.keys.push("<C-g>");
  EXPECT_EQ(run_command_line(e, "insert-string more"), FALSE);
  EXPECT_EQ(h.message(), "[Macro aborted]");
  // The cancelled line was shown but never executed, so the text is unchanged.
  EXPECT_EQ(h.text(), "typed\n");
}

}  // namespace
}  // namespace quill
