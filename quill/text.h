// The text: the buffers, the primitive edits at dot, the kill buffer, and
// the characters of a line. Every edit keeps the positions of all windows
// on the buffer valid and sets the redisplay flags the display reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/utf8.h"
#include "quill/buffer.h"

namespace quill {

class MessageLine;
class Windows;

class Text {
 public:
  // `charset` says how a line's bytes make characters: KXCHARSET=UTF-8
  // reads them as UTF-8, so motion, deletion and columns go by whole
  // sequences; else every byte is a character as on DOS.
  Text(Windows& windows, MessageLine& messages, const dos::Charset& charset)
      : windows_(windows), messages_(messages), charset_(charset) {}

  // ---- buffers, kept sorted by name ----
  const std::vector<std::unique_ptr<EditBuffer>>& buffers() const { return buffers_; }
  // The buffer called `name`; when there is none and `create` is set, a new
  // one with `flags` and the global modes (null when it cannot be
  // allocated).
  EditBuffer* find_buffer(std::string_view name, bool create, uint8_t flags);
  // Forgets a buffer no window shows.
  void remove_buffer(EditBuffer& buffer);
  bool contains(const EditBuffer* buffer) const;
  bool any_changed_buffer() const;
  // Empties a buffer: every position on it moves to its end.
  void clear(EditBuffer& buffer);
  // The buffer list-buffers fills, or null.
  EditBuffer* list_buffer = nullptr;
  uint16_t global_modes = 0;

  // ---- edits at the current window's dot, in the current buffer ----
  bool in_view() const;
  int refuse_in_view();
  // Sets `flag` on the windows showing the current buffer and marks it
  // changed.
  void touched(uint8_t flag);
  int linsert(long n, char c);
  // Inserts text holding no line end at dot, as linsert does.
  int insert_run(std::string_view run);
  int insert_newline();
  int delete_chars(long long n, bool to_kill);
  int yank(int n);
  void out_of_memory(size_t bytes);

  // ---- the kill buffer ----
  const std::string& kill_text() const { return kill_; }
  void kill_clear();
  bool kill_append_text(std::string_view text);

  // ---- characters ----
  // The character at `offset` of a line (before its end).
  dos::TextChar char_at(const EditBuffer& buffer, LinePos line, size_t offset) const;
  // The offset where the character ending at `offset` starts (0 at 0).
  size_t char_start_before(const EditBuffer& buffer, LinePos line, size_t offset) const;
  // The bytes from dot that hold `n` characters, a line end counting one;
  // characters past the end of the buffer count one each, so that a
  // deletion there fails as it does by bytes.
  long long bytes_for_chars(long long n) const;
  int column_of(const EditBuffer& buffer, LinePos line, size_t offset) const;
  size_t offset_for_column(const EditBuffer& buffer, LinePos line, int column) const;

  // Settings of typed text: the fill column of word wrap, and the spaces a
  // tab inserts (0: a tab character).
  int fill_column = 72;
  int soft_tab_size = 0;

 private:
  // Joins the dot line and the next; at the last line an empty line is
  // freed instead.
  int join_next_line();
  void line_free(EditBuffer& buffer, LinePos line);
  bool kill_append(char c);

  Windows& windows_;
  MessageLine& messages_;
  const dos::Charset& charset_;
  std::vector<std::unique_ptr<EditBuffer>> buffers_;
  std::string kill_;
};

}  // namespace quill
