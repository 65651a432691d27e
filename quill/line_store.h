// The text of one buffer: every line's bytes followed by a '\n', all in one
// gap buffer. A line is named by the position of its first byte; the end of
// the text (size()) is the end-of-buffer line, which holds no text. One
// allocation holds the whole buffer, so a line costs its bytes and one
// separator and nothing else.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quill {

// The number of bytes equal to `byte` in [data, data + size).
size_t count_byte(const char* data, size_t size, char byte);

class LineStore {
 public:
  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  size_t size() const { return capacity_ - (gap_end_ - gap_start_); }
  char at(size_t pos) const { return pos < gap_start_ ? data_[pos] : data_[pos + gap_end_ - gap_start_]; }
  void set(size_t pos, char c) { (pos < gap_start_ ? data_[pos] : data_[pos + gap_end_ - gap_start_]) = c; }

  // The position of the first '\n' at or after `pos`, or size() when none.
  size_t find_newline(size_t pos) const;
  // The position just after the last '\n' before `pos`, or 0 when none.
  size_t line_start_before(size_t pos) const;
  // The number of '\n' in [pos, pos + count).
  size_t count_newlines(size_t pos, size_t count) const;

  // Insertions and erasures throw std::bad_alloc when the store cannot grow;
  // the text is then unchanged.
  void insert(size_t pos, std::string_view bytes);
  void insert_fill(size_t pos, size_t count, char c);
  void erase(size_t pos, size_t count);
  void clear();
  std::string copy(size_t pos, size_t count) const;
  // The bytes [pos, pos + count) as at most two contiguous pieces.
  std::pair<std::string_view, std::string_view> pieces(size_t pos, size_t count) const;

  // Loading a whole text in one step: load_area gives room for `count` bytes
  // (the old text is dropped), load_done keeps the first `used` of them.
  char* load_area(size_t count);
  void load_done(size_t used);

 private:
  void move_gap(size_t pos);
  void make_room(size_t count);

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t gap_start_ = 0;
  size_t gap_end_ = 0;
};

}  // namespace quill
