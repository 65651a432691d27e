/*
 * Drives the editor through typed key sequences in an EditorHarness and checks what comes out:
 * text with dot, kill text, message, window fields or screen attributes. The table test starts a
 * new harness for each row, so no row sees the state of another. The later tests keep one harness
 * over several type calls, where each step builds on the dot, kill text or fill column left by the
 * one before.
 */
#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

// Each case: keys typed into an empty buffer, then the text (with "|" at
// dot) or the message expected.
struct Case {
  const char* keys;
  const char* text;
};

// Adding dot_line, the position where dot's line starts, to dot_offset within that line gives an
// index into the whole text, which is where the bar goes.
std::string text_with_dot(const EditorHarness& h) {
  const Editor& e = h.editor;
  std::string text = h.text();
  text.insert(e.windows.current().dot_line + e.windows.current().dot_offset, "|");
  return text;
}

TEST(QuillWordCommands, EditsAndMotions) {
  // Expected texts end in a newline even when none was typed. In the last row tab stops are 4
  // apart, so a tab after the six columns of "abcdef" adds two spaces to reach column 8.
  const Case cases[] = {
      {"don't stop<C-a><Esc>f", "don't |stop\n"},
      {"a don't<Esc>b", "a |don't\n"},
      {"don't stop<C-a><Esc>u", "DON'T| stop\n"},
      {"HELLO world<C-a><Esc>c<Esc>c", "Hello World|\n"},
      {"one two three<C-a><Esc>d", "|two three\n"},
      {"one two three<C-a><Esc>2<Esc>d", "|three\n"},
      {"one two<Esc><BS>", "one |\n"},
      {"word<Esc><BS>", "|\n"},
      {"ab<C-t>", "ba|\n"},
      {"abc<C-b><C-t>", "ac|b\n"},
      {"x<Enter><Enter><Enter>y<C-p><C-x><C-o>", "x\n|y\n"},
      {"a  <Tab>  <C-x><C-t>", "a\n|"},
      {"<Tab>a<Tab>b<C-x><C-d>", "        a       b\n|"},
      {"        x  y    z<C-x><C-e>", "\tx  y\tz\n|"},
      {"f(a[1]{x})<C-a><C-f><Esc><C-f>", "f(a[1]{x}|)\n"},
      {"p1 l1<Enter>p1 l2<Enter><Enter>p2<Esc><<><Esc>n", "p1 l1\np1 l2|\n\np2\n"},
      {"p1<Enter><Enter>p2 x<Esc>p", "p1\n\n|p2 x\n"},
      {"<Esc>xinsert-string<Enter>ab<C-q><C-j>c<Esc>", "ab\nc|\n"},
      {"x<Esc>3<Esc>xinsert-string<Enter>-<Esc>", "x---|\n"},
      {"a b. c<Esc>q", "a b.  c\n|\n"},
      {"<Esc>4<Tab>abcdef<Tab>z", "abcdef  z|\n"},
  };
  for (const Case& c : cases) {
    EditorHarness h;
    h.type(c.keys);
    EXPECT_EQ(text_with_dot(h), c.text) << c.keys;
  }
}

TEST(QuillWordCommands, FillParagraphWrapsAtTheFillColumn) {
  EditorHarness h;
  // With fill column 20, "one two three four" takes 18 columns and " five" would make 23, so the
  // break falls before "five". The empty line ends the paragraph and keeps "next" out of it.
  h.type("<Esc>20<C-x>fone two three four five six seven<Enter><Enter>next<Esc><<><Esc>q");
  EXPECT_EQ(h.text(), "one two three four\nfive six seven\n\nnext\n");
  h.type("<C-x>f<Esc>0<C-x>f<Esc>q");
  EXPECT_EQ(h.message(), "No fill column set");
}

TEST(QuillWordCommands, KillParagraphAndKillLineForms) {
  EditorHarness h;
  h.type("first para<Enter><Enter>second<Esc><<><Esc><C-w>");
  EXPECT_EQ(h.text(), "second\n");
  EXPECT_EQ(h.editor.text.kill_text(), "first para\n\n");
  EditorHarness k;
  k.type("ab<Enter>cd<Esc><<><C-e><C-k>");
  EXPECT_EQ(k.text(), "abcd\n");
  // The step forward and back leaves dot in place but separates the two kills, so the kill text is
  // "ab" without the newline killed before.
  k.type("<C-f><C-b><C-u>0<C-k>");
  EXPECT_EQ(text_with_dot(k), "|cd\n");
  EXPECT_EQ(k.editor.text.kill_text(), "ab");
}

TEST(QuillWordCommands, MessagesOfCountAndPosition) {
  EditorHarness h;
  h.type("don't go<Enter>x<Esc><<><Esc>.<Esc>><Esc><C-c>");
  // The 11 characters are 8, a newline, "x" and the final newline; 11 / 3 is cut to 3.66, not
  // rounded.
  EXPECT_EQ(h.message(), "Words 3 Chars 11 Lines 3 Avg chars/word 3.66");
  h.type("<Esc><<><C-x>=");
  EXPECT_EQ(h.message(), "Line 1/3 Col 0/8 Char 0/11 (0%) char = 0x64");
  h.type("<C-w>");
  EditorHarness none;
  none.type("<C-w>");
  EXPECT_EQ(none.message(), "No mark set in this window");
}

TEST(QuillWordCommands, NextPageAdvancesTwentyOneLines) {
  EditorHarness h;
  for (int i = 0; i < 60; ++i) h.type("l" + std::to_string(i) + "<Enter>");
  h.type("<Esc><<>");
  h.type("<C-v>");
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().dot_line), "l21");
  h.type("<C-z>");
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().dot_line), "l0");
}

TEST(QuillWordCommands, ColourReplies) {
  EditorHarness h;
  h.type("<C-x>mRed<Enter>");
  EXPECT_EQ(h.editor.windows.current().fg_color, 1);
  h.type("<C-x>mblue<Enter>");
  EXPECT_EQ(h.editor.windows.current().bg_color, 4);
  // Red on blue: CGA attribute 1 (blue) << 4 | 4 (red).
  h.type("x");
  // The window numbers red 1 and blue 4, the reverse of CGA.
  EXPECT_EQ(h.screen.attributes(0).substr(0, 2), "14");
  h.type("<C-x>mnothing<Enter>");
  EXPECT_EQ(h.message(), "No such mode!");
}

}  // namespace
}  // namespace quill
