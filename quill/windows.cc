/*
 * Keeps the windows in screen order and ties each one to a buffer whose window_count says how many
 * windows show it. Dot and mark live in the window while it is on screen; they pass into the
 * buffer when its last window leaves and come back when a window shows it again. Splitting and
 * deleting share out rows so that one row stays between neighbours. The current window and current
 * buffer are plain pointers into this state, so code that destroys a window has to select another
 * if it was current.
 */
#include "quill/windows.h"

#include <algorithm>
#include <new>

#include "quill/command.h"
#include "quill/message_line.h"

namespace quill {

const std::array<const char*, 8> kColorNames = {"BLACK", "RED",     "GREEN", "YELLOW",
                                                "BLUE",  "MAGENTA", "CYAN",  "WHITE"};

int rows_to(const EditWindow& w, LinePos line, int limit) {
  const EditBuffer& b = *w.buffer;
  LinePos l = w.top_line;
  for (int i = 0; i < limit; ++i) {
    // Compared before the header test, so a dot sitting on the header at the end of the text can
    // still be found.
    if (l == line) return i;
    if (l == b.header()) return -1;
    l = b.next_line(l);
  }
  return -1;
}

bool Windows::open_first(EditBuffer& first, int rows) {
  std::unique_ptr<EditWindow> window;
  try {
    window = std::make_unique<EditWindow>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  window->buffer = &first;
  first.window_count = 1;
  window->top_line = window->dot_line = first.first_line();
  window->top_row = 0;
  window->rows = rows;
  window->flags = WIN_MODE | WIN_HARD;
  window->fg_color = default_fg;
  window->bg_color = default_bg;
  current_ = window.get();
  current_buffer_ = &first;
  list_.push_back(std::move(window));
  return true;
}

size_t Windows::index_of(const EditWindow& w) const {
  size_t i = 0;
  while (list_[i].get() != &w) ++i;
  return i;
}

void Windows::select(EditWindow& w) {
  current_ = &w;
  current_buffer_ = w.buffer;
}

// The window's buffer pointer is left as it was, so the caller must attach the window elsewhere or
// erase it next.
void Windows::detach(EditWindow& w) {
  EditBuffer& old = *w.buffer;
  if (--old.window_count == 0) {
    old.dot_line = w.dot_line;
    old.dot_offset = w.dot_offset;
    old.mark_line = w.mark_line;
    old.mark_offset = w.mark_offset;
  }
}

void Windows::attach(EditWindow& w, EditBuffer& b) {
  w.buffer = &b;
  w.top_line = b.header();
  w.flags |= WIN_MODE | WIN_FORCE | WIN_HARD;
  // The count before the increment decides: zero means the position kept in the buffer is the
  // latest, otherwise a window already on it has a newer one.
  if (b.window_count++ == 0) {
    w.dot_line = b.dot_line;
    w.dot_offset = b.dot_offset;
    w.mark_line = b.mark_line;
    w.mark_offset = b.mark_offset;
    return;
  }
  for (auto& other : list_) {
    if (other.get() != &w && other->buffer == &b) {
      w.dot_line = other->dot_line;
      w.dot_offset = other->dot_offset;
      w.mark_line = other->mark_line;
      w.mark_offset = other->mark_offset;
      return;
    }
  }
}

// The current window stays current and the new one takes the other part. Without f, dot's row
// decides which part; with f, n = 1 puts the new window below and other values put it above.
int Windows::split_current(bool f, int n) {
  EditWindow& w = *current_;
  if (w.rows < 3) {
    messages_.write("Cannot split a %d line window", {w.rows});
    return FALSE;
  }
  std::unique_ptr<EditWindow> fresh;
  try {
    fresh = std::make_unique<EditWindow>();
  } catch (const std::bad_alloc&) {
    messages_.write("Cannot allocate WINDOW block");
    return FALSE;
  }
  EditBuffer& b = *w.buffer;
  ++b.window_count;
  fresh->buffer = &b;
  fresh->dot_line = w.dot_line;
  fresh->dot_offset = w.dot_offset;
  fresh->mark_line = w.mark_line;
  fresh->mark_offset = w.mark_offset;
  fresh->fg_color = default_fg;
  fresh->bg_color = default_bg;
  // One row is given up between the two, and an odd row goes to the lower: 12 rows give 5 and 6.
  const int upper = (w.rows - 1) / 2;
  const int lower = w.rows - 1 - upper;
  int d = 0;
  for (LinePos l = w.top_line; l != w.dot_line && l != b.header(); l = b.next_line(l)) ++d;
  auto position = list_.begin() + static_cast<long>(index_of(w));
  if ((!f && d <= upper) || (f && n == 1)) {
    // Dot is one row past the upper part, so scrolling by one line brings it onto the last row.
    if (d == upper) w.top_line = b.next_line(w.top_line);
    w.rows = upper;
    fresh->top_row = w.top_row + upper + 1;
    fresh->rows = lower;
    fresh->top_line = w.top_line;
    list_.insert(position + 1, std::move(fresh));
  } else {
    fresh->top_row = w.top_row;
    fresh->rows = upper;
    w.top_row += upper + 1;
    w.rows = lower;
    // The lower part starts upper + 1 rows down, so its top line moves by as many lines and the
    // text stays put.
    for (int i = 0; i < upper + 1 && w.top_line != b.header(); ++i) w.top_line = b.next_line(w.top_line);
    fresh->top_line = w.top_line;
    list_.insert(position, std::move(fresh));
  }
  for_each_on(&b, [](EditWindow& each) { each.flags |= WIN_MODE | WIN_HARD; });
  return TRUE;
}

int Windows::delete_current() {
  if (list_.size() == 1) {
    messages_.write("Can not delete this window");
    return FALSE;
  }
  auto position = list_.begin() + static_cast<long>(index_of(*current_));
  EditWindow& gone = **position;
  EditWindow* receiver;
  if (gone.top_row == 0) {
    receiver = (position + 1)->get();
    receiver->top_row = 0;
  } else {
    receiver = (position - 1)->get();
  }
  // The row between the windows is regained too: 11 + 11 + 1 = 23.
  receiver->rows += gone.rows + 1;
  detach(gone);
  list_.erase(position);
  select(*receiver);
  receiver->flags |= WIN_HARD;
  mark_all_mode_lines();
  return TRUE;
}

void Windows::remove(EditWindow& w) {
  detach(w);
  // Noted before the erase, which destroys the window.
  const bool was_current = &w == current_;
  list_.erase(list_.begin() + static_cast<long>(index_of(w)));
  if (was_current) select(*list_.front());
}

void Windows::mark_all_mode_lines() {
  for (auto& w : list_) w->flags |= WIN_MODE;
}

EditWindow* Windows::saved() const {
  for (auto& w : list_)
    if (w.get() == saved_) return w.get();
  return nullptr;
}

}  // namespace quill
