#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/message_line.h"
#include "quill/windows.h"

namespace quill {
namespace {

TEST(QuillMessageFormat, Conversions) {
  EXPECT_EQ(format_message("100%% sure", {}), "100% sure");
  EXPECT_EQ(format_message("%f %f %f", {1234, 5, -250}), "12.34 0.05 -2.50");
  EXPECT_EQ(format_message("%d %x %o %D", {-5, 255, 8, 3000000000LL}), "-5 FF 10 3000000000");
  EXPECT_EQ(format_message("[%s]%q", {"name"}), "[name]q");
}

TEST(QuillDisplay, ModeLineOfAFreshBuffer) {
  EditorHarness h;
  h.editor.display.update(true);
  const std::string expected = "==Quill-BRISA 3.8l () == main ==";
  EXPECT_EQ(h.row(23), expected + std::string(80 - expected.size(), '='));
  h.type("x");
  h.editor.windows.current_buffer().modes |= kModeWrap | kModeCrypt;
  h.editor.windows.current_buffer().file_name = "a.txt";
  h.editor.windows.mark_all_mode_lines();
  h.editor.display.update(true);
  EXPECT_EQ(h.row(23).substr(0, 52), "=*Quill-BRISA 3.8l (WRAP CRYPT) == main == File: a.t");
  EXPECT_EQ(h.screen.attributes(23).substr(0, 2), "70");
}

TEST(QuillDisplay, LongLinesShiftOnlyWithDotAndShowDollar) {
  EditorHarness h;
  h.type(std::string(100, 'a') + "<Enter>" + std::string(79, 'b'));
  // The line without dot is cut with "$" in the last column.
  EXPECT_EQ(h.row(0), std::string(79, 'a') + "$");
  // Dot at column 79: r = (-1 mod 64) + 8 = 7, so the shown line starts at 73.
  EXPECT_EQ(h.editor.display.left_bound(), 73);
  EXPECT_EQ(h.row(1), "$" + std::string(5, 'b'));
  EXPECT_EQ(h.screen.cursor_col(), 6);
  // Back inside the screen the row is drawn whole again.
  h.type("<Home>");
  EXPECT_EQ(h.row(1), std::string(79, 'b'));
}

TEST(QuillDisplay, TabsInAShiftedLineKeepTheirStops) {
  EditorHarness h;
  // 78 characters, a tab (to column 80), then text: dot far right.
  h.type(std::string(78, 'x') + "<Tab>yz");
  EXPECT_EQ(h.editor.display.cursor_col(), 82);
  // left_bound = 82 - ((2 mod 64) + 8) + 1 = 73: columns 73.. of the line.
  EXPECT_EQ(h.editor.display.left_bound(), 73);
  EXPECT_EQ(h.row(0), "$xxxx  yz");
}

TEST(QuillDisplay, ControlCharactersShowAsCaretLetter) {
  EditorHarness h;
  h.type("a<C-q><C-a>b<C-q><NUL>");
  EXPECT_EQ(h.row(0), "a^Ab^@");
  EXPECT_EQ(h.screen.cursor_col(), 6);
}

TEST(QuillDisplay, EndOfBufferRowDoesNotReframe) {
  EditorHarness h;
  for (int i = 0; i < 22; ++i) h.type("l" + std::to_string(i) + "<Enter>");
  // 22 lines and the end-of-buffer row fill the 23 rows: no reframe.
  EXPECT_EQ(h.row(0), "l0");
  EXPECT_EQ(h.screen.cursor_row(), 22);
  h.type("<Enter>");
  // Dot below the window: it is reframed with dot in the middle.
  EXPECT_EQ(h.screen.cursor_row(), 11);
  EXPECT_EQ(h.row(0), "l12");
}

TEST(QuillDisplay, RedrawDisplayPutsDotOnTheGivenRow) {
  EditorHarness h;
  for (int i = 0; i < 40; ++i) h.type("l" + std::to_string(i) + "<Enter>");
  h.type("<Esc><<>");
  for (int i = 0; i < 20; ++i) h.type("<C-n>");
  h.type("<Esc>3<Esc><C-l>");
  EXPECT_EQ(h.screen.cursor_row(), 2);
  EXPECT_EQ(h.row(2), "l20");
  for (int i = 0; i < 10; ++i) h.type("<C-n>");
  h.type("<Esc>-1<Esc><C-l>");
  EXPECT_EQ(h.screen.cursor_row(), 22);
  EXPECT_EQ(h.row(22), "l30");
}

TEST(QuillDisplay, ScreenSizeAndWidthLimits) {
  EditorHarness h;
  h.type("<Esc>2<Esc><C-s>");
  EXPECT_EQ(h.message(), "%Screen size out of range");
  h.type("<Esc>90<Esc><C-t>");
  EXPECT_EQ(h.message(), "%Screen width out of range");
  // Shrinking to 12 rows leaves one window of 10 text rows.
  h.type("<Esc>12<Esc><C-s>");
  EXPECT_EQ(h.editor.display.layout().last_row, 11);
  EXPECT_EQ(h.editor.windows.current().rows, 10);
  EXPECT_EQ(h.row(10).substr(0, 8), "==Quill-");
  h.type("<Esc>40<Esc><C-t>x");
  EXPECT_EQ(h.editor.display.layout().margin, 4);
  EXPECT_EQ(h.editor.display.layout().scroll_size, 32);
  EXPECT_EQ(h.row(10).size(), 40u);
}

TEST(QuillDisplay, MessagesOffStillReadInput) {
  EditorHarness h;
  h.editor.messages.echo_messages = false;
  h.type("<C-x><C-w>out.txt<Enter>");
  EXPECT_EQ(h.message(), "");
  EXPECT_TRUE(h.fs.contents("out.txt").has_value());
}

TEST(QuillDisplay, TypingRedrawsOnlyTheDotRow) {
  EditorHarness h;
  h.type("first<Enter>second<Up><Home><Right>");
  // Paint a marker into another row's cells: an update that redrew that
  // row would wipe it.
  h.screen.grid().put(1, 40, dos::Cell{'#', 7});
  h.type("x");
  EXPECT_EQ(h.row(0), "fxirst");
  EXPECT_EQ(h.screen.text(1)[40], '#');
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(QuillDisplay, ShrinkingTheScreenRemovesWindowsBelowIt) {
  EditorHarness h;
  h.type("text<C-x>2");
  ASSERT_EQ(h.editor.windows.list().size(), 2u);
  EXPECT_EQ(h.editor.windows.list()[1]->top_row, 12);
  h.type("<C-x>o<Esc>10<Esc><C-s>");
  ASSERT_EQ(h.editor.windows.list().size(), 1u);
  EXPECT_EQ(&h.editor.windows.current(), h.editor.windows.list()[0].get());
  EXPECT_EQ(h.editor.windows.current().rows, 8);
  EXPECT_EQ(h.editor.windows.current_buffer().window_count, 1);
  EXPECT_EQ(h.row(8).substr(0, 8), "=*Quill-");
  EXPECT_EQ(h.row(9), "");
}

}  // namespace
}  // namespace quill
