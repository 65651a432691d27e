// Random key sequences: no key crashes the editor and every window's
// positions stay on its buffer's lines.
#include <gtest/gtest.h>

#include <random>

#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/windows.h"

namespace quill {
namespace {

::testing::AssertionResult positions_valid(const Editor& e) {
  // A line is named by the byte position of its start, so it must be 0 or come right after a
  // newline, and not lie past the header, the position that ends the text. The offset may equal
  // the line's length, which puts it at the line's end.
  auto valid = [](const EditBuffer& b, LinePos line, size_t offset) {
    if (line > b.header()) return false;
    if (line > 0 && b.text.at(line - 1) != '\n') return false;
    return offset <= b.line_length(line);
  };
  for (const auto& w : e.windows.list()) {
    const EditBuffer& b = *w->buffer;
    // The top line is checked with offset 0, and the mark only when one is set.
    if (!valid(b, w->top_line, 0) || !valid(b, w->dot_line, w->dot_offset) ||
        (w->mark_line != kNoLine && !valid(b, w->mark_line, w->mark_offset)))
      return ::testing::AssertionFailure() << "window on " << b.name << " top " << w->top_line << " dot "
                                           << w->dot_line << "+" << w->dot_offset << " size " << b.header();
  }
  // Compares addresses: the current buffer must be the very object that the current window shows,
  // not one of equal content.
  if (&e.windows.current_buffer() != e.windows.current().buffer) return ::testing::AssertionFailure() << "current buffer";
  return ::testing::AssertionSuccess();
}

TEST(QuillRandomKeys, NoSequenceBreaksTheEditor) {
  // An entry is typed as a unit, and many are whole commands with their replies, so that random
  // choice gets past the prompts. Others stop halfway, which lets the next entry land in an open
  // prompt or search.
  const std::vector<std::string> keys = {
      "a", "b", " ", "(", ")", "}", "#", "\u00e9", "<Enter>", "<Tab>", "<BS>", "<Del>", "<Up>", "<Down>",
      "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<C-a>", "<C-b>", "<C-d>", "<C-e>",
      "<C-f>", "<C-k>", "<C-n>", "<C-o>", "<C-p>", "<C-t>", "<C-w>", "<C-y>", "<C-g>", "<C-q>",
      "<C-l>", "<C-j>", "<Esc>", "<Esc>.", "<Esc>w", "<Esc><<>", "<Esc>>", "<Esc>5", "<Esc>-", "<C-x><C-x>",
      "<C-x>2", "<C-x>1", "<C-x>0", "<C-x>o", "<C-x>(", "<C-x>)", "<C-x>e", "<Esc><C-l>", "<C-x>=",
      "<C-x><C-i>f.txt<Enter>", "<C-x><C-w>f.txt<Enter>", "<C-x><C-f>g.c<Enter>", "<Esc><C-s>",
      "<Esc><C-t>", "<Esc>10<Esc><C-t>", "<C-x>mover<Enter>", "<C-x>mview<Enter>", "<C-x><C-m>view<Enter>",
      "<C-x>mwrap<Enter>", "<Esc>5<C-x>f", "<C-x>?<C-a>", "<Esc>xdescribe-bindings<Enter>", "<NUL>",
      "<F1>", "<C-x><C-c>n", "<Esc>g3<Enter>", "<Esc>f", "<Esc>b", "<Esc>n", "<Esc>p", "<Esc>u", "<Esc>c",
      "<Esc>d", "<Esc><BS>", "<Esc>q", "<Esc><C-w>", "<C-x><C-o>", "<C-x><C-t>", "<C-x><C-d>", "<C-x><C-e>",
      "<Esc><C-f>", "<Esc><C-c>", "<C-x><C-u>", "<C-x><C-l>", "<Esc>0", "<Esc>20<C-x>f",
      "<C-x>bother<Enter>", "<C-x>x", "<C-x><C-b>", "<C-x>z", "<C-x><C-z>", "<C-x><C-n>", "<C-x><C-p>",
      "<Esc><C-v>", "<Esc><C-z>", "<C-x>kmain<Enter>", "<C-x>kother<Enter>y", "<Esc>3<C-x>w", "<C-x>^",
      "<C-s>a<Esc>", "<C-r>b<Esc>", "<C-x>sab<Esc>", "<C-x>rx<BS>y<Esc>", "<Esc>rx<Esc>y<Esc>",
      "<Esc><C-r>a<Esc>b<Esc>yun!", "<A-s>", "<A-r>", "<C-x>mmagic<Enter>", "<C-s>[a-z]*<Esc>",
      "<C-s>^.$<Esc>", "<Esc>rb*<Esc>c<Esc>",
  };
  // The fixed seed and the plain remainder give the same sequence on each run, so the round and
  // key number in a failure message are enough to repeat it.
  std::mt19937 rng(20261221);
  for (int round = 0; round < 10; ++round) {
    EditorHarness h;
    // The file has a tab and a line of 300 characters, wider than the 80 columns of the layout, so
    // that tab stops and sideways shifting come into play.
    h.fs.put("f.txt", std::string("one\r\n\ttwo\r\n") + std::string(300, 'x') + "\r\n");
    for (int i = 0; i < 2500; ++i) {
      h.type(keys[rng() % keys.size()]);
      // A sequence may have made the editor leave; clearing the status lets the round go on with
      // the same editor.
      h.editor.exit_status.reset();
      ASSERT_TRUE(positions_valid(h.editor)) << "round " << round << " key " << i;
      // Yanks and macros can grow the text without bound; start afresh.
      if (h.editor.windows.current_buffer().text.size() > 100000) break;
    }
  }
}

}  // namespace
}  // namespace quill
