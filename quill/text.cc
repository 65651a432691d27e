/*
 * Edits the current buffer at dot and keeps every window's positions right while doing so. A
 * position is a line's starting byte plus an offset, so each insertion or deletion changes the
 * text first and then walks the windows on that buffer to shift top line, dot and mark. Larger
 * operations are built from small ones: yank alternates insert_run and insert_newline, and
 * delete_chars uses join_next_line for line ends. The rest manages the sorted buffer list and the
 * kill text, and converts between bytes, characters and columns. Editing methods return FALSE when
 * refused, including in VIEW mode.
 */
#include "quill/text.h"

#include <algorithm>
#include <new>

#include "quill/columns.h"
#include "quill/command.h"
#include "quill/message_line.h"
#include "quill/windows.h"

namespace quill {

// The array's size is fixed by kModeCount: a name left out would compile and leave a null pointer
// at the end.
const std::array<const char*, kModeCount> kModeNames = {"WRAP", "CMODE", "SPELL", "EXACT", "VIEW",
                                                        "OVER", "MAGIC", "CRYPT", "ASAVE"};

bool Text::in_view() const { return windows_.current_buffer().modes & kModeView; }

int Text::refuse_in_view() {
  messages_.write("[Key illegal in VIEW mode]");
  return FALSE;
}

// The size reported is rounded up to a multiple of 16, with 16 as the least: 17 bytes are shown as
// 32.
void Text::out_of_memory(size_t bytes) {
  const size_t capacity = bytes == 0 ? 16 : (bytes + 15) / 16 * 16;
  messages_.write("Cannot allocate %D bytes", {static_cast<long long>(capacity)});
}

// Marks the current buffer changed and tells its windows how much to redraw. Unless exactly one
// window shows the buffer, the caller's flag is replaced by WIN_HARD. The first change since
// BUF_CHANGED was cleared also adds WIN_MODE.
void Text::touched(uint8_t flag) {
  EditBuffer& b = windows_.current_buffer();
  if (b.window_count != 1) flag = WIN_HARD;
  if (!(b.flags & BUF_CHANGED)) {
    flag |= WIN_MODE;
    b.flags |= BUF_CHANGED;
  }
  windows_.for_each_on(&b, [&](EditWindow& w) { w.flags |= flag; });
}

int Text::linsert(long n, char c) {
  if (n < 0) return FALSE;
  std::string run;
  try {
    run.assign(static_cast<size_t>(n), c);
  } catch (const std::bad_alloc&) {
    out_of_memory(static_cast<size_t>(n));
    return FALSE;
  }
  return insert_run(run);
}

// The position updates treat the run as part of a single line, so line ends must go through
// insert_newline, as yank does.
int Text::insert_run(std::string_view run) {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = windows_.current_buffer();
  const size_t n = run.size();
  const LinePos line = windows_.current().dot_line;
  const size_t o = windows_.current().dot_offset;
  // Dot on the header means past the last line, where 0 is the only valid offset.
  const bool at_end = line == b.header();
  if (at_end && o != 0) {
    messages_.write("bug: linsert");
    return FALSE;
  }
  try {
    if (at_end) {
      // There is no line to extend here, so a line end is inserted first and the run goes in front
      // of it. With the header at 4, "ab" makes a line at 4 and moves the header to 7.
      b.text.insert(line, "\n");
      b.text.insert(line, run);
    } else {
      b.text.insert(line + o, run);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory(b.line_length(line) + n);
    return FALSE;
  }
  touched(WIN_EDIT);
  if (at_end) {
    // A new last line took the place of the end of the buffer; every other
    // position on the end stays on it.
    const LinePos header = b.header();
    windows_.for_each_on(&b, [&](EditWindow& w) {
      if (w.top_line == line) w.top_line = header;
      if (w.dot_line == line) w.dot_line = header;
      if (w.mark_line == line) w.mark_line = header;
    });
    // The loop has just moved this window's dot to the new end as well, so it is set back
    // afterwards to sit behind the inserted text.
    windows_.current().dot_line = line;
    windows_.current().dot_offset = n;
    return TRUE;
  }
  windows_.for_each_on(&b, [&](EditWindow& w) {
    if (w.top_line > line) w.top_line += n;
    if (w.dot_line > line) {
      // Inserting at the exact offset of a position moves only the current window's dot. With 2
      // characters inserted at offset 3, that dot goes to 5, while a mark or another window's dot
      // at 3 stays and one at 4 goes to 6.
      w.dot_line += n;
    } else if (w.dot_line == line && (&w == &windows_.current() || w.dot_offset > o)) {
      w.dot_offset += n;
    }
    if (w.mark_line != kNoLine && w.mark_line > line) {
      w.mark_line += n;
    } else if (w.mark_line == line && w.mark_offset > o) {
      w.mark_offset += n;
    }
  });
  return TRUE;
}

int Text::insert_newline() {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = windows_.current_buffer();
  const LinePos line = windows_.current().dot_line;
  const size_t o = windows_.current().dot_offset;
  try {
    b.text.insert(line + o, "\n");
  } catch (const std::bad_alloc&) {
    out_of_memory(o);
    return FALSE;
  }
  touched(WIN_HARD);
  // Positions at or after the split move to the new line. Splitting the line at 10 at offset 2
  // starts the second half at 13, and offset 3 becomes offset 1 there. An unset mark must stay
  // kNoLine, so it is left out of the arithmetic.
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    if (l > line) {
      l += 1;
    } else if (l == line && off >= o) {
      l = line + o + 1;
      off -= o;
    }
  };
  windows_.for_each_on(&b, [&](EditWindow& w) {
    // A window whose top is the split line keeps it, since the first half still starts at the same
    // byte.
    if (w.top_line > line) w.top_line += 1;
    fix(w.dot_line, w.dot_offset);
    fix(w.mark_line, w.mark_offset);
  });
  return TRUE;
}

// Deletes n bytes from dot on, a line end counting as one. Each pass takes either the rest of the
// line or one line end: 5 bytes from the start of "abc\nabc\n" go as 3, 1 and 1 and leave "bc\n".
// Reaching the end of the buffer early gives FALSE, and what was deleted by then stays deleted.
int Text::delete_chars(long long n, bool to_kill) {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = windows_.current_buffer();
  while (n > 0) {
    const LinePos line = windows_.current().dot_line;
    const size_t o = windows_.current().dot_offset;
    if (line == b.header()) return FALSE;
    const size_t length = b.line_length(line);
    const size_t chunk = static_cast<size_t>(std::min<long long>(static_cast<long long>(length - o), n));
    if (chunk == 0) {
      // join_next_line does not mark the buffer itself, so it is done here.
      touched(WIN_HARD);
      if (!join_next_line()) return FALSE;
      if (to_kill && !kill_append('\n')) return FALSE;
      --n;
      continue;
    }
    touched(WIN_EDIT);
    // The text must be saved before it is erased. It may come in two pieces, which are appended in
    // order.
    if (to_kill) {
      auto [first, second] = b.text.pieces(line + o, chunk);
      if (!kill_append_text(first) || !kill_append_text(second)) return FALSE;
    }
    b.text.erase(line + o, chunk);
    auto fix = [&](LinePos& l, size_t& off) {
      if (l == kNoLine) return;
      if (l > line) {
        l -= chunk;
      } else if (l == line && off >= o) {
        // Offsets inside the deleted part fall back to its start, later ones move left by its
        // length. For 3 bytes deleted at offset 2, offset 4 becomes 2 and 6 becomes 3. The inner
        // min keeps the unsigned subtraction from going below zero.
        off = std::max(o, off - std::min(off, chunk));
      }
    };
    windows_.for_each_on(&b, [&](EditWindow& w) {
      if (w.top_line > line) w.top_line -= chunk;
      fix(w.dot_line, w.dot_offset);
      fix(w.mark_line, w.mark_offset);
    });
    n -= static_cast<long long>(chunk);
  }
  return TRUE;
}

int Text::join_next_line() {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = windows_.current_buffer();
  const LinePos line = windows_.current().dot_line;
  if (line == b.header()) return FALSE;
  const size_t length = b.line_length(line);
  const LinePos next = line + length + 1;
  // The last line has nothing to join. It is removed if empty; otherwise its line end stays, and
  // the result is TRUE in both cases.
  if (next == b.header()) {
    if (length == 0) line_free(b, line);
    return TRUE;
  }
  b.text.erase(line + length, 1);
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    // Positions on the joined line keep their character: with "ab" at 0 and "cd" at 3, offset 1 of
    // the second line becomes offset 3 of the first.
    if (l == next) {
      l = line;
      off += length;
    } else if (l > next) {
      l -= 1;
    }
  };
  windows_.for_each_on(&b, [&](EditWindow& w) {
    if (w.top_line == next) {
      w.top_line = line;
    } else if (w.top_line > next) {
      w.top_line -= 1;
    }
    fix(w.dot_line, w.dot_offset);
    fix(w.mark_line, w.mark_offset);
  });
  return TRUE;
}

void Text::line_free(EditBuffer& b, LinePos line) {
  const size_t removed = b.line_length(line) + 1;
  b.text.erase(line, removed);
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    // The line that followed now starts at this same byte, so only the offset needs resetting.
    if (l == line) {
      off = 0;
    } else if (l > line) {
      l -= removed;
    }
  };
  windows_.for_each_on(&b, [&](EditWindow& w) {
    size_t unused = 0;
    fix(w.top_line, unused);
    fix(w.dot_line, w.dot_offset);
    fix(w.mark_line, w.mark_offset);
  });
  // With no window on the buffer, its dot and mark are those stored in the buffer itself.
  if (b.window_count == 0) {
    fix(b.dot_line, b.dot_offset);
    fix(b.mark_line, b.mark_offset);
  }
}

void Text::kill_clear() {
  // clear alone may keep the storage; shrink_to_fit asks for it to be given back.
  kill_.clear();
  kill_.shrink_to_fit();
}

bool Text::kill_append(char c) { return kill_append_text(std::string_view(&c, 1)); }

bool Text::kill_append_text(std::string_view text) {
  try {
    kill_.append(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int Text::yank(int n) {
  if (in_view()) return refuse_in_view();
  if (n < 0) return FALSE;
  if (kill_.empty()) return TRUE;
  while (n-- > 0) {
    size_t start = 0;
    while (start < kill_.size()) {
      size_t end = kill_.find('\n', start);
      if (end == std::string::npos) end = kill_.size();
      // A run of characters without a line end goes in with one insertion.
      if (end > start && !insert_run(std::string_view(kill_).substr(start, end - start))) return FALSE;
      if (end < kill_.size() && !insert_newline()) return FALSE;
      // Skips the line end just handled. For "ab\ncd" the starts are 0, 3 and then 6, which is
      // past the size and ends the loop.
      start = end + 1;
    }
  }
  return TRUE;
}

// The flags matter only for a buffer made here; an existing one is returned as it is. The result
// is null if the name is unknown and create is false, or if memory runs out.
EditBuffer* Text::find_buffer(std::string_view name, bool create, uint8_t flags) {
  for (auto& b : buffers_)
    if (b->name == name) return b.get();
  if (!create) return nullptr;
  std::unique_ptr<EditBuffer> b;
  try {
    b = std::make_unique<EditBuffer>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  b->flags = flags;
  b->modes = global_modes;
  b->name = std::string(name.substr(0, kBufferNameMax));
  // Inserting before the first greater name keeps the list sorted.
  auto place = std::find_if(buffers_.begin(), buffers_.end(),
                            [&](const auto& other) { return other->name > b->name; });
  EditBuffer* made = b.get();
  buffers_.insert(place, std::move(b));
  return made;
}

void Text::clear(EditBuffer& b) {
  b.flags &= static_cast<uint8_t>(~BUF_CHANGED);
  // Freeing every line moves every position onto the end of the buffer.
  b.text.clear();
  windows_.for_each_on(&b, [&](EditWindow& w) {
    w.top_line = w.dot_line = 0;
    w.dot_offset = 0;
    // A mark set in a window moves to the start, while the buffer's own stored mark is unset
    // below.
    if (w.mark_line != kNoLine) w.mark_line = 0, w.mark_offset = 0;
  });
  b.dot_line = 0;
  b.dot_offset = 0;
  b.mark_line = kNoLine;
  b.mark_offset = 0;
}

void Text::remove_buffer(EditBuffer& b) {
  // The erase destroys the buffer, so this pointer must be dropped first. Windows are not checked
  // here; none may still show b.
  if (&b == list_buffer) list_buffer = nullptr;
  std::erase_if(buffers_, [&](const auto& p) { return p.get() == &b; });
}

bool Text::contains(const EditBuffer* b) const {
  // The pointer is only compared, never followed, so b need not point to a live buffer.
  return std::any_of(buffers_.begin(), buffers_.end(), [&](const auto& p) { return p.get() == b; });
}

bool Text::any_changed_buffer() const {
  return std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) {
    return !(b->flags & BUF_INVISIBLE) && (b->flags & BUF_CHANGED);
  });
}

dos::TextChar Text::char_at(const EditBuffer& b, LinePos line, size_t offset) const {
  const auto byte = static_cast<unsigned char>(b.text.at(line + offset));
  if (charset_ == dos::Charset::cp437 || byte < 0x80) return {1, byte, byte < 0x80};
  char bytes[4];
  // The bytes are copied because the text may not lie in one piece, and the count stops at the
  // line end.
  const size_t count = std::min<size_t>(4, b.line_length(line) - offset);
  for (size_t i = 0; i < count; ++i) bytes[i] = b.text.at(line + offset + i);
  return dos::text_char_at(std::string_view(bytes, count), 0, charset_);
}

size_t Text::char_start_before(const EditBuffer& b, LinePos line, size_t offset) const {
  if (charset_ == dos::Charset::cp437 || offset == 0) return offset == 0 ? 0 : offset - 1;
  char bytes[4];
  const size_t count = std::min<size_t>(4, offset);
  for (size_t i = 0; i < count; ++i) bytes[i] = b.text.at(line + offset - count + i);
  // The call gives an index within the copied bytes; offset - count turns it back into a line
  // offset. At offset 10 with 4 bytes copied, index 2 means offset 8.
  return offset - count + dos::previous_char_start(std::string_view(bytes, count), count, charset_);
}

long long Text::bytes_for_chars(long long n) const {
  if (charset_ == dos::Charset::cp437) return n;
  const EditBuffer& b = windows_.current_buffer();
  LinePos line = windows_.current().dot_line;
  size_t offset = windows_.current().dot_offset;
  long long bytes = 0;
  for (; n > 0 && line != b.header(); --n) {
    if (offset == b.line_length(line)) {
      line = b.next_line(line);
      offset = 0;
      ++bytes;
    } else {
      const size_t length = char_at(b, line, offset).length;
      offset += length;
      bytes += static_cast<long long>(length);
    }
  }
  // Characters asked for beyond the end count as one byte each, so delete_chars, given this total,
  // still runs into the end and returns FALSE.
  return bytes + n;
}

int Text::column_of(const EditBuffer& b, LinePos line, size_t offset) const {
  int column = 0;
  for (size_t i = 0; i < offset;) {
    const dos::TextChar c = char_at(b, line, i);
    column = advance_column(column, c);
    i += c.length;
  }
  return column;
}

size_t Text::offset_for_column(const EditBuffer& b, LinePos line, int goal) const {
  const size_t length = b.line_length(line);
  int column = 0;
  size_t offset = 0;
  while (offset < length) {
    const dos::TextChar c = char_at(b, line, offset);
    const int next = advance_column(column, c);
    // A character that would pass the goal is not entered: if it spans columns 2 to 8 and the goal
    // is 5, the result is the offset before it. A line that is too short gives its length.
    if (next > goal) break;
    column = next;
    offset += c.length;
  }
  return offset;
}

}  // namespace quill
