#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/text.h"
#include "quill/editor_harness.h"
#include "quill/windows.h"

namespace quill {
namespace {

class QuillTextEdit : public ::testing::Test {
 protected:
  EditorHarness h;
  Editor& e = h.editor;
  EditWindow& w() { return e.windows.current(); }
};

TEST_F(QuillTextEdit, InsertingAtTheEndMakesANewLastLine) {
  EXPECT_EQ(e.text.linsert(3, 'a'), TRUE);
  EXPECT_EQ(h.text(), "aaa\n");
  EXPECT_EQ(w().dot_line, 0u);
  EXPECT_EQ(w().dot_offset, 3u);
  // Dot on the end of the buffer with an offset is a bug the edit refuses.
  w().dot_line = e.windows.current_buffer().header();
  w().dot_offset = 2;
  EXPECT_EQ(e.text.linsert(1, 'b'), FALSE);
  EXPECT_EQ(h.message(), "bug: linsert");
  EXPECT_EQ(h.text(), "aaa\n");
}

TEST_F(QuillTextEdit, SplittingAtOffsetZeroLeavesAnEmptyLineAbove) {
  h.type("abc<Home>");
  w().dot_line = 0;
  w().dot_offset = 0;
  EXPECT_EQ(e.text.insert_newline(), TRUE);
  EXPECT_EQ(h.text(), "\nabc\n");
  EXPECT_EQ(w().dot_line, 1u);
  EXPECT_EQ(w().dot_offset, 0u);
}

TEST_F(QuillTextEdit, DeletingAtTheEndFailsAndAnEmptyLastLineJoinsAway) {
  h.type("ab<Enter>");
  EXPECT_EQ(h.text(), "ab\n\n");
  // Dot on the empty last line: joining it removes it.
  EXPECT_EQ(e.text.delete_chars(1, false), TRUE);
  EXPECT_EQ(h.text(), "ab\n");
  EXPECT_EQ(w().dot_line, e.windows.current_buffer().header());
  EXPECT_EQ(e.text.delete_chars(1, false), FALSE);
}

TEST_F(QuillTextEdit, OtherWindowsMoveOnlyWhenAfterTheEdit) {
  h.type("abcdef<Enter>second");
  ASSERT_EQ(e.windows.split_current(false, 1), TRUE);
  EditWindow& other = *e.windows.list()[1];
  EditWindow& mine = *e.windows.list()[0];
  e.windows.select(mine);
  other.dot_line = 0;
  other.dot_offset = 4;
  mine.dot_line = 0;
  mine.dot_offset = 4;
  // At the same offset: only the current window's dot moves on.
  e.text.linsert(2, 'X');
  EXPECT_EQ(mine.dot_offset, 6u);
  EXPECT_EQ(other.dot_offset, 4u);
  mine.dot_offset = 1;
  e.text.linsert(1, 'Y');
  EXPECT_EQ(other.dot_offset, 5u);
  // Splitting before the other dot carries it to the second half; the line
  // below moves down one line in both windows.
  other.mark_line = e.windows.current_buffer().next_line(0);
  other.mark_offset = 3;
  e.text.insert_newline();
  EXPECT_EQ(h.text(), "aY\nbcdXXef\nsecond\n");
  EXPECT_EQ(other.dot_line, 3u);
  EXPECT_EQ(other.dot_offset, 3u);
  EXPECT_EQ(e.windows.current_buffer().line_text(other.mark_line), "second");
  EXPECT_EQ(other.mark_offset, 3u);
  // Joining brings positions of the lower line up with their offsets.
  mine.dot_line = 0;
  mine.dot_offset = 2;
  e.text.delete_chars(1, false);
  EXPECT_EQ(h.text(), "aYbcdXXef\nsecond\n");
  EXPECT_EQ(other.dot_line, 0u);
  EXPECT_EQ(other.dot_offset, 5u);
}

TEST_F(QuillTextEdit, ConsecutiveKillsAccumulateAndYankRestores) {
  h.type("one<Enter>two<Enter>three<Esc><<><C-k><C-k><C-k>");
  EXPECT_EQ(e.text.kill_text(), "one\ntwo");
  EXPECT_EQ(h.text(), "\nthree\n");
  h.type("<C-n><C-e><C-k><C-y><C-y>");
  // A kill after another command starts over.
  EXPECT_EQ(e.text.kill_text(), "\n");
  EXPECT_EQ(h.text(), "\nthree\n\n\n");
}

TEST_F(QuillTextEdit, BuffersListInNameOrderAndDisplayedOnesStay) {
  e.text.find_buffer("b", true, 0);
  e.text.find_buffer("a", true, 0);
  e.text.find_buffer("c", true, 0);
  std::vector<std::string> names;
  for (auto& b : e.text.buffers()) names.push_back(b->name);
  EXPECT_EQ(names, (std::vector<std::string>{"[List]", "a", "b", "c", "main"}));
  EXPECT_EQ(e.destroy_buffer(e.windows.current_buffer()), FALSE);
  EXPECT_EQ(h.message(), "Buffer is being displayed");
  EXPECT_EQ(e.destroy_buffer(*e.text.find_buffer("b", false, 0)), TRUE);
  EXPECT_EQ(e.text.find_buffer("b", false, 0), nullptr);
}

TEST_F(QuillTextEdit, ViewModeRefusesEveryChange) {
  h.type("text");
  e.windows.current_buffer().modes |= kModeView;
  h.type("x<C-d><C-k><Enter><C-y>");
  EXPECT_EQ(h.text(), "text\n");
  EXPECT_EQ(h.message(), "[Key illegal in VIEW mode]");
}

TEST_F(QuillTextEdit, SwitchingBuffersKeepsEachDot) {
  h.type("hello");
  EditBuffer& main = e.windows.current_buffer();
  EditBuffer& other = *e.text.find_buffer("other", true, 0);
  e.switch_buffer(other);
  h.type("x");
  e.switch_buffer(main);
  EXPECT_EQ(w().dot_offset, 5u);
  EXPECT_EQ(main.window_count, 1);
  EXPECT_EQ(other.window_count, 0);
  EXPECT_EQ(other.dot_offset, 1u);
}

}  // namespace
}  // namespace quill
