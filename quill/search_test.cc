/*
 * Drives the search and replace commands through typed keys and compares the text, dot and message
 * line they leave behind. Each test puts its text straight into the current buffer of an
 * EditorHarness, types keys such as <C-s> into it and reads the outcome back. The editor in a
 * harness keeps its state between calls, so later keys start from the dot and pattern that earlier
 * ones left; a fresh harness is used where that history would get in the way.
 */
#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/search.h"
#include "quill/editor_harness.h"
#include "quill/windows.h"

namespace quill {
namespace {

// dot_line is the byte position where the line starts, so adding dot_offset gives an index into
// the whole text.
std::string text_with_dot(const EditorHarness& h) {
  std::string text = h.text();
  text.insert(h.editor.windows.current().dot_line + h.editor.windows.current().dot_offset, "|");
  return text;
}

// Keys typed into a buffer holding `text` with dot at its start.
struct Case {
  uint16_t modes;
  const char* text;
  const char* keys;
  const char* expected;  // text with "|" at dot, or the message
};

TEST(QuillSearch, PatternsAndModes) {
  // Without kModeExact "a" finds the "A" of "Abc"; with it the scan goes on to the last "a". In
  // kModeMagic "^" and "$" are plain characters except at the start or end of the pattern, and
  // "x*" matches nothing at dot, so it succeeds without moving.
  const Case cases[] = {
      {0, "xx Abc\n", "<C-s>a<Esc>", "xx A|bc\n"},
      {kModeExact, "xx Abc a\n", "<C-s>a<Esc>", "xx Abc a|\n"},
      {kModeMagic, "xx Bq\n", "<C-s>[a-c]q<Esc>", "xx Bq|\n"},
      {kModeMagic | kModeExact, "xx Bq bq\n", "<C-s>[a-c]q<Esc>", "xx Bq bq|\n"},
      {kModeMagic, "a^b\nb\n", "<C-s>a^b<Esc>", "a^b|\nb\n"},
      {kModeMagic, "ab\nxb\n", "<C-s>^xb<Esc>", "ab\nxb|\n"},
      {kModeMagic, "a$b\nab\n", "<C-s>a$b<Esc>", "a$b|\nab\n"},
      {kModeMagic, "za\nb\n", "<C-s>a$<Esc>", "za|\nb\n"},
      {kModeMagic, "a*b *x\n", "<C-s>*x<Esc>", "a*b *x|\n"},
      {kModeMagic, "qqq\n", "<C-s>x*<Esc>", "|qqq\n"},
      {kModeMagic, "a1b2b\na3b\n", "<C-s>a.*b<Esc>", "a1b2b|\na3b\n"},
      {kModeMagic, "a1\nb\n", "<C-s>a.*b<Esc>", "Not found"},
      {kModeMagic, "x[]\n", "<C-s>[]<Esc>", "%No characters in character class"},
      {kModeMagic, "x[\n", "<C-s>[ab<Esc>", "%Character class not ended"},
      {kModeMagic, "ab.c\n", "<C-s>\\.<Esc>", "ab.|c\n"},
      {kModeMagic, "axc bc\n", "<C-s>[^x]c<Esc>", "axc bc|\n"},
      {0, "one\ntwo\n", "<C-s>e<C-q><C-j>t<Esc>", "one\nt|wo\n"},
      {0, "abc\n", "<C-s>zz<Esc>", "Not found"},
      {0, "abc abc\n", "<Esc>><C-r>bc<Esc>", "abc a|bc\n"},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.editor.windows.current_buffer().text.insert(0, c.text);
    h.editor.windows.current_buffer().modes = c.modes;
    h.type(c.keys);
    // Every text in the table ends in a newline, so an expected value without one can only be a
    // message.
    const std::string got = std::string(c.expected).find('\n') == std::string::npos ? h.message() : text_with_dot(h);
    EXPECT_EQ(got, c.expected) << c.text << " / " << c.keys;
  }
}

TEST(QuillSearch, PatternMemoryAndPrompt) {
  EditorHarness h;
  h.type("<C-s><Esc>");
  EXPECT_EQ(h.message(), "");  // an empty first pattern: FALSE, nothing found
  h.editor.windows.current_buffer().text.insert(0, "ab ab ab\n");
  // The second prompt gets an empty reply and so reuses "ab": dot goes from offset 2 to offset 5.
  h.type("<C-s>ab<Esc><C-s><Esc>");
  EXPECT_EQ(text_with_dot(h), "ab ab| ab\n");
  h.type("<A-s>");  // hunt-forward
  EXPECT_EQ(text_with_dot(h), "ab ab ab|\n");
  h.keys.push("<C-s>");
  // The keys run out while the prompt waits for its reply, and the exception leaves the prompt on
  // the message line to be checked.
  try {
    h.editor.run_one_command();
  } catch (const dos::ScriptExhausted&) {
  }
  EXPECT_EQ(h.message(), "Search [ab]<esc>:");
  // After 61 of 64 cells only 3 remain, fewer than the 4 needed to go on, so "$" ends the text.
  EXPECT_EQ(show_pattern(std::string(70, 'x'), 64), std::string(61, 'x') + "$");
  EXPECT_EQ(show_pattern("a\nb%\x01", 64), "a<NL>b%%^A");
  EditorHarness none;
  none.type("<A-s>");
  EXPECT_EQ(none.message(), "No pattern set");
}

TEST(QuillReplace, ReplaceAndQuery) {
  EditorHarness h;
  h.editor.windows.current_buffer().text.insert(0, "cat cat cat\n");
  h.type("<Esc>rcat<Esc>dog<Esc>");
  EXPECT_EQ(h.text(), "dog dog dog\n");
  EXPECT_EQ(h.message(), "3 substitutions");
  // Query: yes; undo it and say no; yes; no; then all the rest.
  EditorHarness q;
  q.editor.windows.current_buffer().text.insert(0, "a a a a\n");
  // The count goes 1 for "y", back to 0 for "u", 1 again for the second "y" and 2 for the "!" that
  // takes the last match.
  q.type("<Esc><C-r>a<Esc>b<Esc>yunyn!");
  EXPECT_EQ(q.text(), "a b a b\n");
  EXPECT_EQ(q.message(), "2 substitutions");
  EditorHarness stop;
  stop.editor.windows.current_buffer().text.insert(0, "a a\n");
  // Stopping with "." keeps the replacement already made but returns dot to where the command
  // began.
  stop.type("<Esc><C-r>a<Esc>b<Esc>y.");
  EXPECT_EQ(stop.message(), "Aborted!");
  EXPECT_EQ(text_with_dot(stop), "|b a\n");
}

TEST(QuillReplace, NewlinePatternStopsOnTheLastLine) {
  EditorHarness h;
  h.editor.windows.current_buffer().text.insert(0, "abc\nabc\n");
  // The second match includes the buffer's last line end, which delete_chars leaves in place;
  // hence "XX" still ends in a newline.
  h.type("<Esc>rabc<C-q><C-j><Esc>X<Esc>");
  EXPECT_EQ(h.text(), "XX\n");
  EXPECT_EQ(h.message(), "2 substitutions");
  // An empty match is replaced once per position, not for ever.
  EditorHarness empty;
  empty.editor.windows.current_buffer().modes = kModeMagic;
  empty.editor.windows.current_buffer().text.insert(0, "ab\n");
  empty.type("<Esc>rq*<Esc>-<Esc>");
  EXPECT_EQ(empty.text(), "-a-b\n");
  // From the end of the buffer nothing lies ahead: the scan does not go
  // round to the start.
  EditorHarness end;
  end.editor.windows.current_buffer().text.insert(0, "b\n");
  end.type("<Esc>><Esc>rb<Esc>c<Esc>");
  EXPECT_EQ(end.text(), "b\n");
  EXPECT_EQ(end.message(), "0 substitutions");
}

TEST(QuillIncrementalSearch, ExtendsDeletesAndEnds) {
  EditorHarness h;
  h.editor.windows.current_buffer().text.insert(0, "one two three two\n");
  h.type("<C-x>stw<Esc>");
  EXPECT_EQ(text_with_dot(h), "one tw|o three two\n");
  EXPECT_EQ(h.editor.search.search_pattern, "tw");
  h.type("<C-x>s<C-s>");
  EXPECT_EQ(text_with_dot(h), "one two three tw|o\n");
  // A letter then DEL: dot and the old pattern come back.
  EditorHarness d;
  d.editor.windows.current_buffer().text.insert(0, "xyz\n");
  d.editor.search.search_pattern = "old";
  // "y" moves dot to offset 2 and the delete takes it back to 0.
  d.type("<C-x>sy<BS><Esc>");
  EXPECT_EQ(text_with_dot(d), "|xyz\n");
  EXPECT_EQ(d.editor.search.search_pattern, "old");
  // ^G fails the search and puts dot back; a control key ends it and runs.
  d.type("<C-x>sz<C-g>");
  EXPECT_EQ(d.message(), "[search failed]");
  EXPECT_EQ(text_with_dot(d), "|xyz\n");
  d.type("<C-x>sy<C-e>");
  EXPECT_EQ(text_with_dot(d), "xyz|\n");
  // The letters searched for earlier all occur in "xyz"; "q" is the one that does not, which
  // accounts for the single bell.
  d.type("<Esc><<><C-x>rq");
  EXPECT_EQ(d.screen.bells(), 1);
}

}  // namespace
}  // namespace quill
