// Buffer and window commands: choosing, renaming, deleting and listing
// buffers; splitting, resizing, scrolling and switching windows.
#include <algorithm>
#include <cstdio>

#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

// Most commands here reach the window through this, so each call sees whichever window is current
// at that moment.
EditWindow& win(Editor& e) { return e.windows.current(); }

// The window a listing pops up in: another window, split off when there
// is only one.
EditWindow* pop_up_window(Editor& e) {
  // With false for f, the split keeps the current window on the half where dot is and puts the new
  // one on the other half. A window of fewer than three rows can't be split; the caller then gets
  // null and the split's own message stays.
  if (e.windows.list().size() == 1 && e.windows.split_current(false, 1) != TRUE) return nullptr;
  for (auto& w : e.windows.list())
    if (w.get() != &e.windows.current()) return w.get();
  return nullptr;
}

// Bit i picks letter i, so the string must follow the bit order of the modes: 0x05 gives
// "W.S......". A clear bit still takes a column, which keeps the rows aligned.
std::string mode_letters(uint16_t modes) {
  static const char kLetters[] = "WCSEVOMYA";
  std::string out;
  for (int i = 0; i < kModeCount; ++i) out += (modes & (1u << i)) ? kLetters[i] : '.';
  return out;
}

// Builds the whole listing as one string, so it can go into the list buffer in a single insert.
// Invisible buffers are left out unless `all` is set.
std::string buffer_list_text(const Editor& e, bool all) {
  std::string text = "AC MODES        Size Buffer        File\n-- -----        ---- ------        ----\n";
  text += "   " + mode_letters(e.text.global_modes) + "         Global Modes\n";
  for (const auto& bp : e.text.buffers()) {
    const EditBuffer& b = *bp;
    if ((b.flags & BUF_INVISIBLE) && !all) continue;
    std::string line;
    line += b.active ? '@' : ' ';
    line += (b.flags & BUF_CHANGED) ? '*' : ' ';
    line += ' ';
    line += mode_letters(b.modes);
    char size[32];
    std::snprintf(size, sizeof size, " %7zu ", b.text.size());
    line += size;
    line += b.name;
    if (!b.file_name.empty()) {
      // Short rows are padded so the file name starts at column 32, counted from 0; the max keeps
      // resize from cutting a longer row.
      line.resize(std::max<size_t>(line.size(), 32), ' ');
      line += b.file_name;
    }
    if (line.size() > 127) line.resize(127);
    text += line + '\n';
  }
  return text;
}

// Negative n moves the top line towards the end of the buffer, positive n towards its start. The
// header ends the ring of lines, so going down may stop on it, while going up stops at the first
// line.
int move_window_by(Editor& e, int n) {
  EditWindow& w = win(e);
  EditBuffer& b = *w.buffer;
  LinePos top = w.top_line;
  if (n < 0) {
    while (n++ < 0 && top != b.header()) top = b.next_line(top);
  } else {
    while (n-- > 0 && b.prev_line(top) != b.header()) top = b.prev_line(top);
  }
  w.top_line = top;
  w.flags |= WIN_HARD;
  if (rows_to(w, w.dot_line, w.rows) >= 0) return TRUE;
  LinePos line = top;
  for (int i = w.rows / 2; i > 0 && line != b.header(); --i) line = b.next_line(line);
  w.dot_line = line;
  w.dot_offset = 0;
  return TRUE;
}

// The window whose rows a resize trades with, or null with the message.
EditWindow* neighbour(Editor& e) {
  if (e.windows.list().size() == 1) {
    e.messages.write("Only one window");
    return nullptr;
  }
  const size_t i = e.windows.index_of(e.windows.current());
  // The window below is preferred; the last window trades with the one above. The size check
  // before this guarantees that index i - 1 exists.
  return i + 1 < e.windows.list().size() ? e.windows.list()[i + 1].get() : e.windows.list()[i - 1].get();
}

}  // namespace

int cmd_select_buffer(Editor& e, bool, int) {
  std::string name;
  const int status = prompt_reply(e, "Use buffer: ", name, kBufferNameMax + 1);
  if (status != TRUE) return status;
  EditBuffer* b = e.text.find_buffer(name, true, 0);
  if (!b) return FALSE;
  return e.switch_buffer(*b);
}

// Steps n times through the visible buffers, wrapping at the end of the list. Nothing is switched
// until the end, so a failure leaves the current buffer as it was.
int cmd_next_buffer(Editor& e, bool f, int n) {
  if (!f) n = 1;
  if (n < 1) return FALSE;
  auto& list = e.text.buffers();
  size_t i = 0;
  while (list[i].get() != &e.windows.current_buffer()) ++i;
  while (n-- > 0) {
    do {
      i = (i + 1) % list.size();
      // Tested before the invisible flag, so the inner loop ends even when the other buffers are
      // all invisible. Coming back round to the start counts as failure: with three visible
      // buffers, n = 3 returns FALSE.
      if (list[i].get() == &e.windows.current_buffer()) return FALSE;
    } while (list[i]->flags & BUF_INVISIBLE);
  }
  return e.switch_buffer(*list[i]);
}

int cmd_delete_buffer(Editor& e, bool, int) {
  std::string name;
  const int status = prompt_reply(e, "Kill buffer: ", name, kBufferNameMax + 1);
  if (status != TRUE) return status;
  EditBuffer* b = e.text.find_buffer(name, false, 0);
  // A name that matches no buffer, or an invisible one, is passed over quietly and counts as
  // success.
  if (!b || (b->flags & BUF_INVISIBLE)) return TRUE;
  return e.destroy_buffer(*b);
}

int cmd_name_buffer(Editor& e, bool, int) {
  std::string name;
  for (;;) {
    const int status = prompt_reply(e, "Change buffer name to: ", name, kBufferNameMax + 1);
    if (status != TRUE) return status;
    EditBuffer* other = e.text.find_buffer(name, false, 0);
    // A name held by another buffer prompts again; the buffer's own present name is accepted.
    // Cancelling the prompt is the other way out of the loop.
    if (!other || other == &e.windows.current_buffer()) break;
  }
  e.windows.current_buffer().name = name;
  win(e).flags |= WIN_MODE;
  e.messages.erase();
  return TRUE;
}

// Rebuilds the text of one reused, invisible buffer and shows it without making its window
// current. A given argument (f) adds the invisible buffers to the listing.
int cmd_list_buffers(Editor& e, bool f, int) {
  if (!e.text.list_buffer) e.text.list_buffer = e.text.find_buffer("[List]", true, BUF_INVISIBLE);
  if (!e.text.list_buffer) return FALSE;
  EditBuffer& list = *e.text.list_buffer;
  list.flags &= static_cast<uint8_t>(~BUF_CHANGED);
  e.clear_buffer(list);
  list.file_name.clear();
  try {
    list.text.insert(0, buffer_list_text(e, f));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // A window is taken over just when none shows the list yet. Detach comes before attach because
  // it reads the window's old buffer pointer, to lower that buffer's count and perhaps save its
  // position.
  if (list.window_count == 0) {
    EditWindow* w = pop_up_window(e);
    if (!w) return FALSE;
    e.windows.detach(*w);
    e.windows.attach(*w, list);
  }
  // Positions from the previous listing mean nothing in the new text, so each window on the list
  // goes back to the first line and loses its mark.
  for (auto& w : e.windows.list()) {
    if (w->buffer != &list) continue;
    w->top_line = w->dot_line = list.first_line();
    w->dot_offset = 0;
    w->mark_line = kNoLine;
    w->flags |= WIN_MODE | WIN_HARD;
  }
  return TRUE;
}

int cmd_move_window_up(Editor& e, bool, int n) { return move_window_by(e, n); }
int cmd_move_window_down(Editor& e, bool, int n) { return move_window_by(e, -n); }

// Declared ahead because grow and shrink hand negative counts to each other.
int cmd_shrink_window(Editor& e, bool f, int n);

int cmd_grow_window(Editor& e, bool f, int n) {
  if (n < 0) return cmd_shrink_window(e, f, -n);
  EditWindow* other = neighbour(e);
  if (!other) return FALSE;
  // The neighbour must keep at least one row. The test comes before any change, so a refusal
  // leaves both windows intact.
  if (other->rows <= n) {
    e.messages.write("Impossible change");
    return FALSE;
  }
  EditWindow& w = win(e);
  // The neighbour below loses its top n rows, and its top line moves on by n lines to match, so
  // its remaining text keeps its place on the screen. From 11 and 11 rows, n = 3 gives 14 and 8.
  if (other->top_row > w.top_row) {
    for (int i = 0; i < n && other->top_line != other->buffer->header(); ++i)
      other->top_line = other->buffer->next_line(other->top_line);
    other->top_row += n;
  } else {
    // Here the window grows upwards, so earlier lines are brought in above its old top, as far as
    // the first line of the buffer.
    for (int i = 0; i < n && w.buffer->prev_line(w.top_line) != w.buffer->header(); ++i)
      w.top_line = w.buffer->prev_line(w.top_line);
    w.top_row -= n;
  }
  w.rows += n;
  other->rows -= n;
  w.flags |= WIN_MODE | WIN_HARD;
  other->flags |= WIN_MODE | WIN_HARD;
  return TRUE;
}

int cmd_shrink_window(Editor& e, bool f, int n) {
  if (n < 0) return cmd_grow_window(e, f, -n);
  EditWindow* other = neighbour(e);
  if (!other) return FALSE;
  EditWindow& w = win(e);
  // Shrinking is limited by this window's own rows, where growing is limited by the neighbour's.
  if (w.rows <= n) {
    e.messages.write("Impossible change");
    return FALSE;
  }
  if (other->top_row > w.top_row) {
    for (int i = 0; i < n && other->buffer->prev_line(other->top_line) != other->buffer->header(); ++i)
      other->top_line = other->buffer->prev_line(other->top_line);
    other->top_row -= n;
  } else {
    for (int i = 0; i < n && w.top_line != w.buffer->header(); ++i) w.top_line = w.buffer->next_line(w.top_line);
    w.top_row += n;
  }
  w.rows -= n;
  other->rows += n;
  w.flags |= WIN_MODE | WIN_HARD;
  other->flags |= WIN_MODE | WIN_HARD;
  return TRUE;
}

int cmd_resize_window(Editor& e, bool f, int n) {
  if (!f) return TRUE;
  // n is the wanted height, turned into a difference: from 14 rows, n = 5 gives -9, which grow
  // passes on to shrink as 9.
  const int change = n - win(e).rows;
  return change == 0 ? TRUE : cmd_grow_window(e, true, change);
}

int cmd_scroll_next_up(Editor& e, bool f, int n) {
  // Next and previous undo each other, so the original window is current again afterwards. With a
  // single window both select that same one, and it is the one paged. The status returned is the
  // page command's.
  cmd_next_window(e, false, 1);
  const int status = cmd_previous_page(e, f, n);
  cmd_previous_window(e, false, 1);
  return status;
}

int cmd_scroll_next_down(Editor& e, bool f, int n) {
  cmd_next_window(e, false, 1);
  const int status = cmd_next_page(e, f, n);
  cmd_previous_window(e, false, 1);
  return status;
}

int cmd_save_window(Editor& e, bool, int) {
  e.windows.save_current();
  return TRUE;
}

int cmd_restore_window(Editor& e, bool, int) {
  EditWindow* saved = e.windows.saved();
  if (!saved) {
    e.messages.write("[No such window exists]");
    return FALSE;
  }
  e.windows.select(*saved);
  e.windows.mark_all_mode_lines();
  return TRUE;
}

int cmd_split_current_window(Editor& e, bool f, int n) { return e.windows.split_current(f, n); }
int cmd_delete_window(Editor& e, bool, int) { return e.windows.delete_current(); }

int cmd_delete_other_windows(Editor& e, bool, int) {
  EditWindow& keep = win(e);
  // Removing an entry moves the following one into index i, so i advances just past the window
  // being kept.
  for (size_t i = 0; i < e.windows.list().size();) {
    if (e.windows.list()[i].get() == &keep) {
      ++i;
      continue;
    }
    e.windows.remove(*e.windows.list()[i]);
  }
  EditBuffer& b = *keep.buffer;
  // The top line backs up by one line for each row above the window, so its text stays in place as
  // the window stretches to row 0. This needs the old top_row, which is reset afterwards.
  for (int i = 0; i < keep.top_row && b.prev_line(keep.top_line) != b.header(); ++i)
    keep.top_line = b.prev_line(keep.top_line);
  keep.top_row = 0;
  keep.rows = e.display.layout().last_row - 1;
  keep.flags |= WIN_MODE | WIN_HARD;
  return TRUE;
}

int cmd_next_window(Editor& e, bool f, int n) {
  const int count = static_cast<int>(e.windows.list().size());
  int index;
  if (f) {
    // Numbers count from 1 at the top, negative ones from the bottom: with three windows, -1
    // becomes 3 + -1 + 1 = 3. Zero becomes no valid number and is refused.
    if (n < 0) n = count + n + 1;
    if (n < 1 || n > count) {
      e.messages.write("Window number out of range");
      return FALSE;
    }
    index = n - 1;
  } else {
    index = (static_cast<int>(e.windows.index_of(e.windows.current())) + 1) % count;
  }
  e.windows.select(*e.windows.list()[index]);
  e.windows.mark_all_mode_lines();
  return TRUE;
}

int cmd_previous_window(Editor& e, bool f, int n) {
  if (f) return cmd_next_window(e, true, -n);
  const int count = static_cast<int>(e.windows.list().size());
  // Adding count first keeps the dividend from going negative: from index 0 of 3, (0 + 3 - 1) % 3
  // = 2, the last window.
  const int index = (static_cast<int>(e.windows.index_of(e.windows.current())) + count - 1) % count;
  e.windows.select(*e.windows.list()[index]);
  e.windows.mark_all_mode_lines();
  return TRUE;
}

}  // namespace quill
