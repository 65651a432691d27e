// The windows in screen order, the current window and the current buffer.
// The current buffer is the current window's, except while a command works
// on another one behind the screen (a macro run from a buffer, the save
// when the terminal hangs up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "quill/buffer.h"
#include "quill/window.h"

namespace quill {

class MessageLine;

// Rows between the window's top line and `line`; -1 when the line is not
// within `limit` lines of the top.
int rows_to(const EditWindow& window, LinePos line, int limit);

class Windows {
 public:
  explicit Windows(MessageLine& messages) : messages_(messages) {}

  // The first window, showing `buffer` on `rows` rows; false when it
  // cannot be allocated.
  bool open_first(EditBuffer& buffer, int rows);

  const std::vector<std::unique_ptr<EditWindow>>& list() const { return list_; }
  size_t index_of(const EditWindow& window) const;
  EditWindow& current() { return *current_; }
  const EditWindow& current() const { return *current_; }
  EditBuffer& current_buffer() { return *current_buffer_; }
  const EditBuffer& current_buffer() const { return *current_buffer_; }
  // Makes `window` current; its buffer becomes the current buffer.
  void select(EditWindow& window);
  void set_current_buffer(EditBuffer& buffer) { current_buffer_ = &buffer; }

  template <typename F>
  void for_each_on(const EditBuffer* buffer, F f) {
    for (auto& w : list_)
      if (w->buffer == buffer) f(*w);
  }
  // The window stops showing its buffer (saving dot and mark into it when
  // no other window shows it).
  void detach(EditWindow& window);
  // The window shows `buffer`, at the position another window on it has,
  // else at the one the buffer kept.
  void attach(EditWindow& window, EditBuffer& buffer);
  int split_current(bool f, int n);
  int delete_current();
  // Drops a window from the screen; when it was current, the first window
  // becomes current.
  void remove(EditWindow& window);
  void mark_all_mode_lines();

  // save-window and restore-window: the saved window, or null when it has
  // gone since.
  void save_current() { saved_ = current_; }
  EditWindow* saved() const;

  // The colours a new window gets (and a cleared screen).
  uint8_t default_fg = 7, default_bg = 0;

 private:
  MessageLine& messages_;
  std::vector<std::unique_ptr<EditWindow>> list_;
  EditWindow* current_ = nullptr;
  EditBuffer* current_buffer_ = nullptr;
  const EditWindow* saved_ = nullptr;
};

}  // namespace quill
