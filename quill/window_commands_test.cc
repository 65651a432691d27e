/*
 * Drives a whole editor through typed keys and checks the windows, buffers and messages that
 * result. Each test builds its own harness, and the keys within a test build on the state left by
 * the earlier ones, so their order matters. Expected row numbers follow from a first window of 23
 * rows and from the one row a split uses up between two windows.
 */
#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

TEST(QuillWindows, SplitNextAndDelete) {
  EditorHarness h;
  h.type("<C-x>2");
  ASSERT_EQ(h.editor.windows.list().size(), 2u);
  // Of 23 rows one goes between the halves: (23 - 1) / 2 = 11 above and 11 below, the lower
  // starting at 0 + 11 + 1 = 12.
  EXPECT_EQ(h.editor.windows.list()[0]->rows, 11);
  EXPECT_EQ(h.editor.windows.list()[1]->rows, 11);
  EXPECT_EQ(h.editor.windows.list()[1]->top_row, 12);
  h.type("<C-x>2<Esc>-1<C-x>o");
  EXPECT_EQ(&h.editor.windows.current(), h.editor.windows.list().back().get());
  h.type("<Esc>0<C-x>o");
  EXPECT_EQ(h.message(), "Window number out of range");
  h.type("<C-x>1");
  EXPECT_EQ(h.editor.windows.list().size(), 1u);
  EXPECT_EQ(h.editor.windows.current().rows, 23);
  h.type("<C-x>0");
  EXPECT_EQ(h.message(), "Can not delete this window");
  // The first split leaves the current window a single row, below the three that a split needs.
  EditorHarness small(6, 80);
  small.type("<C-x>2<C-x>2");
  EXPECT_EQ(small.message(), "Cannot split a 1 line window");
}

TEST(QuillWindows, GrowShrinkAndResize) {
  EditorHarness h;
  // Growing by 3 takes the rows from the window below: 11 + 3, 11 - 3, and its top moves from 12
  // to 15.
  h.type("<C-x>2<Esc>3<C-x>z");
  EXPECT_EQ(h.editor.windows.list()[0]->rows, 14);
  EXPECT_EQ(h.editor.windows.list()[1]->rows, 8);
  EXPECT_EQ(h.editor.windows.list()[1]->top_row, 15);
  h.type("<Esc>20<C-x>z");
  EXPECT_EQ(h.message(), "Impossible change");
  // Asking for 5 rows from 14 is a change of -9, so the other window goes from 8 to 17.
  h.type("<Esc>5<C-x>w");
  EXPECT_EQ(h.editor.windows.list()[0]->rows, 5);
  EXPECT_EQ(h.editor.windows.list()[1]->rows, 17);
  h.type("<C-x>1<C-x>z");
  EXPECT_EQ(h.message(), "Only one window");
}

TEST(QuillBuffers, SelectNextNameDeleteAndList) {
  EditorHarness h;
  h.type("<C-x>bother<Enter>text");
  EXPECT_EQ(h.editor.windows.current_buffer().name, "other");
  h.type("<C-x>x");
  EXPECT_EQ(h.editor.windows.current_buffer().name, "main");
  // The name is taken, so the command asks again and its prompt is what the message line shows;
  // the cancel key below gets out.
  h.type("<Esc><C-n>other<Enter>");
  EXPECT_EQ(h.message(), "Change buffer name to:");
  h.type("<C-g><Esc><C-n>first<Enter>");
  EXPECT_EQ(h.editor.windows.current_buffer().name, "first");
  h.type("<C-x>kfirst<Enter>");
  EXPECT_EQ(h.message(), "Buffer is being displayed");
  h.type("<C-x><C-b>");
  EXPECT_EQ(h.editor.windows.list().size(), 2u);
  // The list buffer is invisible and so has no row of its own here. The size 5 is the four typed
  // characters and a line end.
  const std::string list = h.editor.text.list_buffer->text.copy(0, h.editor.text.list_buffer->text.size());
  EXPECT_EQ(list,
            "AC MODES        Size Buffer        File\n"
            "-- -----        ---- ------        ----\n"
            "   .........         Global Modes\n"
            "@  .........       0 first\n"
            "@* .........       5 other\n");
  h.type("<C-u><C-x><C-b>");
  EXPECT_NE(h.editor.text.list_buffer->text.copy(0, h.editor.text.list_buffer->text.size()).find(" [List]"),
            std::string::npos);
  h.type("<C-x>kother<Enter>y");
  EXPECT_EQ(h.editor.text.find_buffer("other", false, 0), nullptr);
}

TEST(QuillWindows, SaveRestoreAndMoveWindow) {
  EditorHarness h;
  for (int i = 0; i < 40; ++i) h.type("l" + std::to_string(i) + "<Enter>");
  const EditWindow* first = &h.editor.windows.current();
  h.type("<Esc>xsave-window<Enter><C-x>2<C-x>o");
  ASSERT_NE(&h.editor.windows.current(), first);
  h.type("<Esc>xrestore-window<Enter>");
  EXPECT_EQ(&h.editor.windows.current(), first);
  // The saved window is the one deleted, so restoring must report it gone.
  h.type("<C-x>0<Esc>xrestore-window<Enter>");
  EXPECT_EQ(h.message(), "[No such window exists]");
  h.type("<Esc><<>");
  // Dot on l0 falls above the new top l5 and moves to the middle: 5 + 23 / 2 = 16.
  h.type("<Esc>5<C-x><C-n>");
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().top_line), "l5");
  EXPECT_EQ(h.editor.windows.current_buffer().line_text(h.editor.windows.current().dot_line), "l16");
}

}  // namespace
}  // namespace quill
