// The primitive edits, the kill buffer, buffers and windows. Every edit
// keeps the positions of all windows on the buffer valid and sets the
// redisplay flags the display reads.
#include <algorithm>
#include <new>

#include "dos/pause.h"
#include "quill/editor.h"

namespace quill {

// The bound is kModeCount, so an extra name fails to compile, while a missing one leaves a null
// pointer at the end.
const std::array<const char*, kModeCount> kModeNames = {"WRAP", "CMODE", "SPELL", "EXACT", "VIEW",
                                                        "OVER", "MAGIC", "CRYPT", "ASAVE"};
const std::array<const char*, 8> kColorNames = {"BLACK", "RED",     "GREEN", "YELLOW",
                                                "BLUE",  "MAGENTA", "CYAN",  "WHITE"};

// Returns the column after a byte drawn at `column`. A tab goes to the next multiple of 8, so 3
// gives (3 | 7) + 1 = 8 and 8 gives 16. Control characters and DEL take two columns, and any other
// byte takes one.
int advance_column(int column, unsigned char c) {
  if (c == '\t') return (column | 7) + 1;
  if (c < 32 || c == 127) return column + 2;
  return column + 1;
}

// An invalid character carries its raw byte as the code, so it is measured by the byte rule, as
// ASCII is. Anything else takes its display width: a wide character at column 4 ends at column 6.
int advance_column(int column, dos::TextChar c) {
  if (!c.valid || c.code < 0x80) return advance_column(column, static_cast<unsigned char>(c.code));
  // The screen gives a combining mark a cell of its own.
  return column + std::max(1, dos::character_width(c.code));
}

Editor::Editor(dos::Screen& screen, dos::KeySource& keys, dos::FileSystem& files, dos::Environment& env,
               dos::ProcessRunner& processes)
    : pause_on_terminal([](std::string_view prompt) { dos::wait_for_key_on_terminal(prompt); }),
      screen_(screen),
      keys_(keys),
      files_(files),
      env_(env),
      processes_(processes),
      binding_index_(0x1000, -1) {
  // The callback keeps `this`, so the editor must still exist whenever the key source calls it.
  keys_.on_hang_up([this] { save_on_hang_up(); });
  // Too small a terminal shows nothing, so only the abort key is taken.
  keys_.keys_while_too_small([](dos::PcKey key) { return key == dos::PcKey::character(0x07); });
  vscreen_.resize(row_limit + 1);
  charset = dos::charset_setting(env);
  for (auto& row : vscreen_) {
    row.text.assign(col_limit, ' ');
    row.unicode.assign(col_limit, 0);
  }
  // This is an index, not a count: with 25 rows, and if the limit allows them, last_row is 24.
  last_row = std::min(screen.rows(), row_limit + 1) - 1;
  cols = std::min(screen.cols(), col_limit);
  // On a screen narrower than col_limit the scroll values are derived from its width: 80 columns
  // give a margin of 8 and a scroll size of 64. At the full width the two members keep the values
  // they already have.
  if (cols < col_limit) {
    margin = cols / 10;
    scroll_size = cols - 2 * margin;
  }
  install_default_bindings();
}

// Makes both initial buffers and the single window. Must succeed before any edit runs, since the
// edits use current_window and current_buffer without a null check.
bool Editor::start(const std::string& first_buffer) {
  EditBuffer* first = find_buffer(first_buffer, true, 0);
  list_buffer = find_buffer("[List]", true, BUF_INVISIBLE);
  if (!first || !list_buffer) return false;
  auto window = std::make_unique<EditWindow>();
  window->buffer = first;
  first->window_count = 1;
  window->top_line = window->dot_line = first->first_line();
  window->top_row = 0;
  // The window's rows leave out its mode line and the screen's last row. With last_row 24 it has
  // 23 text rows, 0 to 22.
  window->rows = last_row - 1;
  window->flags = WIN_MODE | WIN_HARD;
  window->fg_color = global_fg;
  window->bg_color = global_bg;
  // Moving the unique_ptr into the list below leaves the window itself where it is, so this
  // pointer stays valid.
  current_window = window.get();
  current_buffer = first;
  window_list.push_back(std::move(window));
  return true;
}

int Editor::refuse_in_view() {
  message_write("[Key illegal in VIEW mode]");
  return FALSE;
}

int Editor::refuse_restricted() {
  beep();
  message_write("[That command is RESTRICTED]");
  return FALSE;
}

void Editor::out_of_memory(size_t bytes) {
  // The size reported is rounded up to a multiple of 16, and zero counts as 16: 16 stays 16 and 17
  // becomes 32.
  const size_t capacity = bytes == 0 ? 16 : (bytes + 15) / 16 * 16;
  message_write("Cannot allocate %D bytes", {static_cast<long long>(capacity)});
}

// Marks the current buffer changed and flags its windows. Unless exactly one window shows the
// buffer, the caller's flag is replaced by WIN_HARD. Only the change that first sets BUF_CHANGED
// adds WIN_MODE, so later edits leave the mode line alone.
void Editor::buffer_touched(uint8_t flag) {
  if (current_buffer->window_count != 1) flag = WIN_HARD;
  if (!(current_buffer->flags & BUF_CHANGED)) {
    flag |= WIN_MODE;
    current_buffer->flags |= BUF_CHANGED;
  }
  for_each_window_on(current_buffer, [&](EditWindow& w) { w.flags |= flag; });
}

// Builds the run first, so that n equal characters cost one insertion and one pass over the
// windows. A count of 0 passes on an empty run, which at the end of the buffer still makes an
// empty line.
int Editor::linsert(long n, char c) {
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

// The run must hold no line end, because the fixing below treats it as growth of one line. A line
// position is the byte position of the line's start, so text put into one line shifts the start of
// every later line by n.
int Editor::insert_run(std::string_view run) {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = *current_buffer;
  const size_t n = run.size();
  const LinePos line = current_window->dot_line;
  const size_t o = current_window->dot_offset;
  const bool at_end = line == b.header();
  // The end of the buffer is a position without text, so 0 is its only valid offset.
  if (at_end && o != 0) {
    message_write("bug: linsert");
    return FALSE;
  }
  try {
    // The line end goes in first and the run then goes in front of it at the same position. With
    // "ab\n" and dot at 3, inserting "x" gives "ab\nx\n": the new line starts at 3 and the end
    // moves to 5.
    if (at_end) {
      b.text.insert(line, "\n");
      b.text.insert(line, run);
    } else {
      b.text.insert(line + o, run);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory(b.line_length(line) + n);
    return FALSE;
  }
  // Flags are set only after the text has taken the insertion, so running out of memory does not
  // mark the buffer through this call.
  buffer_touched(WIN_EDIT);
  if (at_end) {
    // A new last line took the place of the end of the buffer; every other
    // position on the end stays on it.
    const LinePos header = b.header();
    for_each_window_on(&b, [&](EditWindow& w) {
      if (w.top_line == line) w.top_line = header;
      if (w.dot_line == line) w.dot_line = header;
      if (w.mark_line == line) w.mark_line = header;
    });
    current_window->dot_line = line;
    current_window->dot_offset = n;
    return TRUE;
  }
  for_each_window_on(&b, [&](EditWindow& w) {
    if (w.top_line > line) w.top_line += n;
    if (w.dot_line > line) {
      // At exactly the insertion offset only the current window's dot moves on. With dots at
      // offset 4 in two windows, inserting two characters leaves the current one at 6 and the
      // other at 4. A mark at that offset also stays, so the new text lies between mark and dot.
      w.dot_line += n;
    } else if (w.dot_line == line && (&w == current_window || w.dot_offset > o)) {
      w.dot_offset += n;
    }
    // An unset mark holds kNoLine, which must not be shifted as if it were a position.
    if (w.mark_line != kNoLine && w.mark_line > line) {
      w.mark_line += n;
    } else if (w.mark_line == line && w.mark_offset > o) {
      w.mark_offset += n;
    }
  });
  return TRUE;
}

// Splits the dot line at dot. The lines below move on the screen, hence WIN_HARD rather than
// WIN_EDIT. At the end of the buffer this adds an empty line and leaves dot on the new end.
int Editor::insert_newline() {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = *current_buffer;
  const LinePos line = current_window->dot_line;
  const size_t o = current_window->dot_offset;
  try {
    b.text.insert(line + o, "\n");
  } catch (const std::bad_alloc&) {
    out_of_memory(o);
    return FALSE;
  }
  buffer_touched(WIN_HARD);
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    if (l > line) {
      l += 1;
    } else if (l == line && off >= o) {
      l = line + o + 1;
      off -= o;
    }
  };
  for_each_window_on(&b, [&](EditWindow& w) {
    // A window whose top is the split line itself keeps the first half at its top.
    if (w.top_line > line) w.top_line += 1;
    fix(w.dot_line, w.dot_offset);
    fix(w.mark_line, w.mark_offset);
  });
  return TRUE;
}

// Here n counts bytes, with a line end as one; bytes_for_chars converts from characters. Each pass
// removes the rest of the dot line or joins the next line. In "ab\ncd\n" with dot at offset 1, n =
// 3 removes "b", the line end and "c", leaving "ad\n". Reaching the end of the buffer returns
// FALSE, but what was already deleted stays deleted.
int Editor::delete_chars(long long n, bool to_kill) {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = *current_buffer;
  while (n > 0) {
    const LinePos line = current_window->dot_line;
    const size_t o = current_window->dot_offset;
    if (line == b.header()) return FALSE;
    const size_t length = b.line_length(line);
    const size_t chunk = static_cast<size_t>(std::min<long long>(static_cast<long long>(length - o), n));
    // Dot is at the end of its line, so the next unit to delete is the line end.
    if (chunk == 0) {
      buffer_touched(WIN_HARD);
      if (!join_next_line()) return FALSE;
      if (to_kill && !kill_append('\n')) return FALSE;
      --n;
      continue;
    }
    buffer_touched(WIN_EDIT);
    // The text is copied before the erase, while it is still there. A range can come in two
    // pieces, which must be appended in this order.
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
        // Positions inside the deleted range fall back to dot and later ones move left by the
        // chunk. With o = 2 and chunk = 3, offset 4 becomes 2 and offset 7 becomes 4. The inner
        // min keeps the unsigned subtraction from wrapping below zero.
        off = std::max(o, off - std::min(off, chunk));
      }
    };
    for_each_window_on(&b, [&](EditWindow& w) {
      if (w.top_line > line) w.top_line -= chunk;
      fix(w.dot_line, w.dot_offset);
      fix(w.mark_line, w.mark_offset);
    });
    n -= static_cast<long long>(chunk);
  }
  return TRUE;
}

int Editor::join_next_line() {
  if (in_view()) return refuse_in_view();
  EditBuffer& b = *current_buffer;
  const LinePos line = current_window->dot_line;
  if (line == b.header()) return FALSE;
  const size_t length = b.line_length(line);
  const LinePos next = line + length + 1;
  // No line follows the last one. If it holds text it stays as it is, and the result is still
  // TRUE.
  if (next == b.header()) {
    if (length == 0) line_free(b, line);
    return TRUE;
  }
  b.text.erase(line + length, 1);
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    if (l == next) {
      l = line;
      off += length;
    } else if (l > next) {
      l -= 1;
    }
  };
  for_each_window_on(&b, [&](EditWindow& w) {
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

// Removes a whole line with its line end. Positions on it go to offset 0 of whatever now starts
// there, which is the end of the buffer when the last line is freed.
void Editor::line_free(EditBuffer& b, LinePos line) {
  const size_t removed = b.line_length(line) + 1;
  b.text.erase(line, removed);
  auto fix = [&](LinePos& l, size_t& off) {
    if (l == kNoLine) return;
    if (l == line) {
      off = 0;
    } else if (l > line) {
      l -= removed;
    }
  };
  for_each_window_on(&b, [&](EditWindow& w) {
    // A window's top has no offset, so the shared helper gets a dummy one.
    size_t unused = 0;
    fix(w.top_line, unused);
    fix(w.dot_line, w.dot_offset);
    fix(w.mark_line, w.mark_offset);
  });
  // While no window shows a buffer, its dot and mark are kept in the buffer itself, where
  // detach_window put them.
  if (b.window_count == 0) {
    fix(b.dot_line, b.dot_offset);
    fix(b.mark_line, b.mark_offset);
  }
}

void Editor::kill_clear() {
  kill_text.clear();
  kill_text.shrink_to_fit();
}

bool Editor::kill_append(char c) { return kill_append_text(std::string_view(&c, 1)); }

// A failed append leaves the kill text as it was. No message is written here; the caller only sees
// false.
bool Editor::kill_append_text(std::string_view text) {
  try {
    kill_text.append(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Puts the kill text in n times, splitting it at line ends because insert_run takes none:
// "one\ntwo" becomes a run, a new line and a run. An empty kill buffer succeeds without touching
// the buffer. A failure part way leaves what was already inserted.
int Editor::yank(bool, int n) {
  if (in_view()) return refuse_in_view();
  if (n < 0) return FALSE;
  if (kill_text.empty()) return TRUE;
  while (n-- > 0) {
    size_t start = 0;
    while (start < kill_text.size()) {
      size_t end = kill_text.find('\n', start);
      if (end == std::string::npos) end = kill_text.size();
      // A run of characters without a line end goes in with one insertion.
      if (end > start && !insert_run(std::string_view(kill_text).substr(start, end - start))) return FALSE;
      if (end < kill_text.size() && !insert_newline()) return FALSE;
      start = end + 1;
    }
  }
  return TRUE;
}

EditBuffer* Editor::find_buffer(std::string_view name, bool create, uint8_t flags) {
  for (auto& b : buffer_list)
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
  // Inserting before the first greater name keeps the list sorted without a separate sort.
  auto place = std::find_if(buffer_list.begin(), buffer_list.end(),
                            [&](const auto& other) { return other->name > b->name; });
  EditBuffer* made = b.get();
  buffer_list.insert(place, std::move(b));
  return made;
}

// Asks first only when the buffer is both visible and changed. Any answer but TRUE is handed back
// as is and nothing is cleared, so callers must compare the result with TRUE.
int Editor::clear_buffer(EditBuffer& b) {
  if (!(b.flags & BUF_INVISIBLE) && (b.flags & BUF_CHANGED)) {
    const int answer = prompt_yes_no("Discard changes");
    if (answer != TRUE) return answer;
  }
  b.flags &= static_cast<uint8_t>(~BUF_CHANGED);
  // Freeing every line moves every position onto the end of the buffer.
  b.text.clear();
  for_each_window_on(&b, [&](EditWindow& w) {
    w.top_line = w.dot_line = 0;
    w.dot_offset = 0;
    // A window's mark stays set, now at the end of the empty buffer, while the buffer's own mark
    // below is dropped.
    if (w.mark_line != kNoLine) w.mark_line = 0, w.mark_offset = 0;
  });
  b.dot_line = 0;
  b.dot_offset = 0;
  b.mark_line = kNoLine;
  b.mark_offset = 0;
  return TRUE;
}

// When the last window leaves, its dot and mark are saved in the buffer for the next
// attach_window. w.buffer is left unchanged, so the caller must attach the window again or discard
// it.
void Editor::detach_window(EditWindow& w) {
  EditBuffer& old = *w.buffer;
  if (--old.window_count == 0) {
    old.dot_line = w.dot_line;
    old.dot_offset = w.dot_offset;
    old.mark_line = w.mark_line;
    old.mark_offset = w.mark_offset;
  }
}

void Editor::attach_window(EditWindow& w, EditBuffer& b) {
  w.buffer = &b;
  w.top_line = b.header();
  w.flags |= WIN_MODE | WIN_FORCE | WIN_HARD;
  // The count is tested before it is raised. The first window takes the positions saved in the
  // buffer; a later one copies them from another window on it, since the saved ones are out of
  // date while the buffer is shown.
  if (b.window_count++ == 0) {
    w.dot_line = b.dot_line;
    w.dot_offset = b.dot_offset;
    w.mark_line = b.mark_line;
    w.mark_offset = b.mark_offset;
    return;
  }
  for (auto& other : window_list) {
    // w.buffer is already set to b here, so w has to be skipped or it could copy from itself.
    if (other.get() != &w && other->buffer == &b) {
      w.dot_line = other->dot_line;
      w.dot_offset = other->dot_offset;
      w.mark_line = other->mark_line;
      w.mark_offset = other->mark_offset;
      return;
    }
  }
}

int Editor::switch_buffer(EditBuffer& b) {
  detach_window(*current_window);
  // read_file_into is given no buffer, so current_buffer is switched before the call. Attaching
  // comes last so that a buffer not shown elsewhere passes on the dot set here.
  current_buffer = &b;
  if (!b.active) {
    read_file_into(b.file_name);
    b.dot_line = b.first_line();
    b.dot_offset = 0;
    b.active = true;
  }
  attach_window(*current_window, b);
  return TRUE;
}

int Editor::destroy_buffer(EditBuffer& b) {
  if (b.window_count > 0) {
    message_write("Buffer is being displayed");
    return FALSE;
  }
  const int cleared = clear_buffer(b);
  if (cleared != TRUE) return cleared;
  // The pointer is cleared before the erase frees the buffer, so it never dangles. After the
  // erase, b must not be used.
  if (&b == list_buffer) list_buffer = nullptr;
  std::erase_if(buffer_list, [&](const auto& p) { return p.get() == &b; });
  return TRUE;
}

bool Editor::any_changed_buffer() const {
  return std::any_of(buffer_list.begin(), buffer_list.end(), [](const auto& b) {
    return !(b->flags & BUF_INVISIBLE) && (b->flags & BUF_CHANGED);
  });
}

// Both pointers change together, because the edits take dot from the window and text from the
// buffer.
void Editor::select_window(EditWindow& w) {
  current_window = &w;
  current_buffer = w.buffer;
}

void Editor::mark_all_mode_lines() {
  for (auto& w : window_list) w->flags |= WIN_MODE;
}

dos::TextChar Editor::char_at(const EditBuffer& b, LinePos line, size_t offset) const {
  const auto byte = static_cast<unsigned char>(b.text.at(line + offset));
  // The fields are length, code and validity. On the code page a high byte is marked invalid,
  // which makes advance_column count it as one column.
  if (charset == dos::Charset::cp437 || byte < 0x80) return {1, byte, byte < 0x80};
  char bytes[4];
  // A UTF-8 sequence has at most 4 bytes. Stopping at the line's end keeps a cut-off sequence from
  // taking in the line end or the next line.
  const size_t count = std::min<size_t>(4, b.line_length(line) - offset);
  for (size_t i = 0; i < count; ++i) bytes[i] = b.text.at(line + offset + i);
  return dos::text_char_at(std::string_view(bytes, count), 0, charset);
}

size_t Editor::char_start_before(const EditBuffer& b, LinePos line, size_t offset) const {
  if (charset == dos::Charset::cp437 || offset == 0) return offset == 0 ? 0 : offset - 1;
  char bytes[4];
  const size_t count = std::min<size_t>(4, offset);
  for (size_t i = 0; i < count; ++i) bytes[i] = b.text.at(line + offset - count + i);
  // The start found is an index into the copied bytes, so it is shifted back to the line. For
  // "café" at offset 5 the copy begins at offset 1 and é starts at index 2, giving 5 - 4 + 2 = 3.
  return offset - count + dos::previous_char_start(std::string_view(bytes, count), count, charset);
}

long long Editor::bytes_for_chars(long long n) const {
  if (charset == dos::Charset::cp437) return n;
  const EditBuffer& b = *current_buffer;
  LinePos line = current_window->dot_line;
  size_t offset = current_window->dot_offset;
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
  // What is left of n is the characters past the end. With dot on a last line holding only "é", n
  // = 3 gives 2 bytes, 1 for the line end and 1 left over: 4.
  return bytes + n;
}

int Editor::column_of(const EditBuffer& b, LinePos line, size_t offset) const {
  int column = 0;
  for (size_t i = 0; i < offset;) {
    const dos::TextChar c = char_at(b, line, i);
    column = advance_column(column, c);
    i += c.length;
  }
  return column;
}

size_t Editor::offset_for_column(const EditBuffer& b, LinePos line, int goal) const {
  const size_t length = b.line_length(line);
  int column = 0;
  size_t offset = 0;
  while (offset < length) {
    const dos::TextChar c = char_at(b, line, offset);
    const int next = advance_column(column, c);
    // A character that would pass the goal is not entered, so the result is in front of it. In
    // "αβγ 漢" a goal of 5 stops before 漢, which would end at column 6, at offset 7. A line shorter
    // than the goal gives its length.
    if (next > goal) break;
    column = next;
    offset += c.length;
  }
  return offset;
}

int Editor::rows_to(const EditWindow& w, LinePos line, int limit) const {
  const EditBuffer& b = *w.buffer;
  LinePos l = w.top_line;
  for (int i = 0; i < limit; ++i) {
    // Compared before the check for the end, so the end of the buffer can itself be found as a
    // row.
    if (l == line) return i;
    if (l == b.header()) return -1;
    l = b.next_line(l);
  }
  return -1;
}

int Editor::split_current_window(bool f, int n) {
  EditWindow& w = *current_window;
  // Two windows need a text row each and a row between them for the upper one's mode line, so 3 is
  // the smallest that splits.
  if (w.rows < 3) {
    message_write("Cannot split a %d line window", {w.rows});
    return FALSE;
  }
  std::unique_ptr<EditWindow> fresh;
  try {
    fresh = std::make_unique<EditWindow>();
  } catch (const std::bad_alloc&) {
    message_write("Cannot allocate WINDOW block");
    return FALSE;
  }
  EditBuffer& b = *w.buffer;
  ++b.window_count;
  fresh->buffer = &b;
  fresh->dot_line = w.dot_line;
  fresh->dot_offset = w.dot_offset;
  fresh->mark_line = w.mark_line;
  fresh->mark_offset = w.mark_offset;
  fresh->fg_color = global_fg;
  fresh->bg_color = global_bg;
  // The upper part is the smaller when the rows do not divide evenly: 23 rows give 11 and 11, 22
  // give 10 and 11.
  const int upper = (w.rows - 1) / 2;
  const int lower = w.rows - 1 - upper;
  int d = 0;
  for (LinePos l = w.top_line; l != w.dot_line && l != b.header(); l = b.next_line(l)) ++d;
  auto position = std::find_if(window_list.begin(), window_list.end(), [&](const auto& p) { return p.get() == &w; });
  // Without an argument the current window keeps the half where dot is; with one, 1 keeps it in
  // the upper half and any other value in the lower.
  if ((!f && d <= upper) || (f && n == 1)) {
    // Dot is on the row that becomes the upper mode line, so the text scrolls up by one line to
    // keep it visible.
    if (d == upper) w.top_line = b.next_line(w.top_line);
    w.rows = upper;
    fresh->top_row = w.top_row + upper + 1;
    fresh->rows = lower;
    fresh->top_line = w.top_line;
    window_list.insert(position + 1, std::move(fresh));
  } else {
    fresh->top_row = w.top_row;
    fresh->rows = upper;
    w.top_row += upper + 1;
    w.rows = lower;
    // The top moves down by as many lines as the window did, so its text stays on the same screen
    // rows.
    for (int i = 0; i < upper + 1 && w.top_line != b.header(); ++i) w.top_line = b.next_line(w.top_line);
    fresh->top_line = w.top_line;
    // Inserting before the current window, or after it in the other case, keeps the list in screen
    // order, which delete_window relies on to find neighbours.
    window_list.insert(position, std::move(fresh));
  }
  for (auto& each : window_list)
    if (each->buffer == &b) each->flags |= WIN_MODE | WIN_HARD;
  return TRUE;
}

int Editor::delete_window() {
  if (window_list.size() == 1) {
    message_write("Can not delete this window");
    return FALSE;
  }
  auto position = std::find_if(window_list.begin(), window_list.end(),
                               [&](const auto& p) { return p.get() == current_window; });
  EditWindow& gone = **position;
  EditWindow* receiver;
  // The top window gives its rows to the one below, any other to the one above. The size check has
  // made sure that a neighbour exists.
  if (gone.top_row == 0) {
    receiver = (position + 1)->get();
    receiver->top_row = 0;
  } else {
    receiver = (position - 1)->get();
  }
  // The extra row is the mode line that disappears: 11 + 11 + 1 = 23.
  receiver->rows += gone.rows + 1;
  // Detaching needs the window's dot and mark, so it comes before the erase that frees it.
  // current_window then points at freed memory until select_window replaces it.
  detach_window(gone);
  window_list.erase(position);
  select_window(*receiver);
  receiver->flags |= WIN_HARD;
  mark_all_mode_lines();
  return TRUE;
}

}  // namespace quill
