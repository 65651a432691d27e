/*
 * Runs a full-screen text editor over a store of fixed-length records, where column 0 holds a line
 * marker and a long line runs on through continuation records. run() reads the settings, asks for
 * a file, loads it into the store, then loops: redraw, read a key, hand it to edit_key(), until
 * the returned flow stops being "edit". Cursor position is kept as top_, row_ and col_, and the
 * record under the cursor follows from them. Drawing goes to a grid that becomes visible on
 * update(). Edits that may add a record ask for room first and are given up when there is none.
 */
#include "z47/editor.h"

#include <algorithm>
#include <cctype>

#include "dos/cp437.h"

namespace z47 {

namespace {

// The columns are fixed: draw_status() overwrites cells 23, 33, 43, 56 and 76 by number, so moving
// a label here means changing those offsets too.
const char* const kStatusTemplate =
    "                 Line:      Col:     Free:        Mode: EDIT         RtMar.=    ";
// Indexed by mode_, so the order must match the mode constants. No word may be longer than 8
// characters, because draw_status() cuts it to that width.
const char* const kModeWords[] = {"EDIT", "PRINT", "? EXIT ?", "HELP", "COMMAND", "X-FILE", "EDIT^INS", "MERGE",
                                  "BLOCK OP"};
const char* const kInvalidName = "DISK ERROR OR FILESPEC INVALID PLEASE TRY AGAIN";
// The length of the file name field of the start screen.
constexpr size_t kNameField = 65;

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kCtrlEnter = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCtrlB = 0x02;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;

// A number as the status line shows it: thousands and hundreds only when
// they are not leading zeros, tens and units always.
std::string status_number(int n) {
  // The clamp keeps the result to four cells: 7 gives "07", 123 gives "123" and 12345 gives
  // "9999". A fifth digit in the column field would overwrite the label after it.
  n = std::clamp(n, 0, 9999);
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits = "0" + digits;
  return digits;
}

}  // namespace

Editor::Editor(Host host, const CommandLine& command_line)
    : host_(host),
      switches_(command_line.switches),
      given_name_(command_line.file_name),
      invalid_switch_(command_line.invalid),
      store_(records_for_memory(dos::memory_kilobytes(host.env))),
      charset_(dos::charset_setting(host.env)) {
  // Filling the buffer with blank line starts means that inserting from it before anything was
  // saved there yields an empty line.
  for (Record& r : buffer_) r = start_record();
}

// ---------------------------------------------------------------- screen

// /M and /C choose the adapter; otherwise the screen tells.
bool Editor::monochrome() const {
  // These two are tested first, so they win even when the monochrome switch is also given.
  if (switches_.tall || switches_.colour) return false;
  return switches_.monochrome || host_.screen.monochrome();
}
uint8_t Editor::text_attr() const { return monochrome() ? 0x07 : 0x1A; }
uint8_t Editor::status_attr() const { return monochrome() ? 0x70 : 0x4F; }
uint8_t Editor::window_attr() const { return monochrome() ? 0x70 : 0x6B; }

// Builds the whole line afresh from the template and writes it to the grid; the caller has to
// update the screen.
void Editor::draw_status() {
  std::string line = kStatusTemplate;
  auto put = [&](size_t at, const std::string& text) { line.replace(at, text.size(), text); };
  put(23, status_number(record()));
  put(33, status_number(col_));
  put(43, status_number(store_.free_count()));
  std::string word = kModeWords[mode_];
  // Padding to 8 keeps the auto-indent sign at cell 64 whatever the mode word is.
  word.resize(8, ' ');
  put(56, word + (switches_.auto_indent ? "^AI" : "   "));
  put(76, status_number(settings_.right_margin));
  host_.screen.grid().write(0, 0, line, status_attr());
  // The name takes at most the first 15 cells.
  host_.screen.grid().write_text(0, 0, status_name_, status_attr(), charset_, 15);
}

void Editor::draw_text() {
  for (int r = 1; r <= text_rows_; ++r) {
    // Screen row r shows record top_ + r - 1, row 0 being the status line. Rows may lie below the
    // end of the text, hence shown() and not at().
    const Record rec = store_.shown(top_ + r - 1);
    auto& grid = host_.screen.grid();
    for (int c = 0; c < kRecordLength; ++c) {
      // The right half of a wide character is drawn with its left half.
      if (rec[c] == kWideRight && c > 0 && is_wide_column(rec[c - 1])) continue;
      const dos::TextChar ch = column_char(rec[c]);
      grid.put_char(r, c, ch.code, ch.valid, text_attr());
    }
  }
}

void Editor::redraw() {
  draw_status();
  draw_text();
  host_.screen.set_cursor(row_, col_);
  host_.screen.update();
}

void Editor::show_mode(int mode) {
  mode_ = mode;
  draw_status();
}

// Writes into the grid while keeping the attributes already there. Text ends at '|'; '\r' goes to
// column 0, not to the starting column; '\n' goes down a row in the same column; '\a' beeps and
// leaves a blank cell.
void Editor::message(int row, int col, const std::string& text) {
  auto& grid = host_.screen.grid();
  int r = row, c = col;
  for (char ch : text) {
    if (ch == '|') break;
    if (ch == '\r') {
      c = 0;
    } else if (ch == '\n') {
      ++r;
    } else {
      if (ch == '\a') {
        beep();
        ch = ' ';
      }
      grid.put(r, c, {static_cast<uint8_t>(ch), grid.at(r, c).attr});
      ++c;
    }
  }
}

// Covers rows 1 to 17 of columns 39 to 79. The cells underneath are not saved, since
// close_window() repaints them from the store.
void Editor::open_window(int mode) {
  beep(true);
  host_.screen.grid().fill(1, 39, 17, 79, {' ', window_attr()});
  show_mode(mode);
}

void Editor::close_window() {
  show_mode(kEdit);
  clamp_top();
  redraw();
}

// Shows the lines from column 0 downwards and waits for a key. The box stays in the grid until the
// next redraw paints the text over it.
dos::PcKey Editor::box(int row, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) message(row + static_cast<int>(i), 0, lines[i]);
  host_.screen.update();
  return wait_key();
}

void Editor::beep(bool) {
  if (!switches_.silent) host_.screen.bell();
}

// The update comes first so that whatever was drawn is visible while the program blocks on the
// keyboard.
dos::PcKey Editor::wait_key() {
  host_.screen.update();
  return host_.keys.read_key();
}

// Reads a line of at most length characters, echoing it in the field's own attributes. Extended
// keys are ignored. Enter at once returns an empty string, which start_file() takes as the wish to
// quit.
std::string Editor::read_field(int row, int col, size_t length) {
  auto& grid = host_.screen.grid();
  for (size_t i = 0; i < length; ++i) grid.put(row, col + static_cast<int>(i), {' ', grid.at(row, col + static_cast<int>(i)).attr});
  std::string text;
  for (;;) {
    host_.screen.set_cursor(row, col + static_cast<int>(text.size()));
    dos::PcKey key = wait_key();
    if (key.extended()) continue;
    if (key.ch == kEnter) return text;
    if (key.ch == kBackspace) {
      if (text.empty()) {
        beep();
        continue;
      }
      text.pop_back();
      int c = col + static_cast<int>(text.size());
      grid.put(row, c, {' ', grid.at(row, c).attr});
      continue;
    }
    if (text.size() >= length) {
      beep();
      continue;
    }
    int c = col + static_cast<int>(text.size());
    grid.put(row, c, {key.ch, grid.at(row, c).attr});
    text += static_cast<char>(key.ch);
  }
}

// ---------------------------------------------------------------- positions

void Editor::clamp_top() { top_ = std::clamp(top_, 0, std::max(0, store_.max_lines() - text_rows_)); }

void Editor::place_cursor_on(int rec, int col) {
  // Scrolls no further than needed. With 42 text rows and top_ at 0, record 50 gives top_ = 50 -
  // 42 + 1 = 9, so it appears on row 42. The row is worked out after clamp_top(), which may have
  // changed top_ again.
  if (rec < top_) top_ = rec;
  if (rec >= top_ + text_rows_) top_ = rec - text_rows_ + 1;
  clamp_top();
  row_ = std::clamp(rec - top_ + 1, 1, text_rows_);
  col_ = col;
}

// At the top row the view scrolls instead of the cursor; at the start of the text clamp_top()
// undoes the step and nothing moves.
void Editor::move_up() {
  if (row_ > 1) {
    --row_;
  } else {
    --top_;
    clamp_top();
  }
}

// The limit is the size of the store, not the end of the text, so the cursor can go below the last
// record.
void Editor::move_down() {
  if (row_ < text_rows_) {
    ++row_;
  } else {
    ++top_;
    clamp_top();
  }
}

// From the first text column it goes to the last column of the record above; in record 0 it stays
// where it is.
void Editor::move_left() {
  if (col_ > kFirstTextColumn) {
    --col_;
  } else if (record() > 0) {
    move_up();
    col_ = kLastColumn;
  }
  off_wide_right(false);
}

void Editor::move_right() {
  if (col_ < kLastColumn) {
    ++col_;
  } else {
    move_down();
    col_ = kFirstTextColumn;
  }
  off_wide_right(true);
}

// Moves the cursor on, in its direction of travel, when it has landed on the right half of a wide
// character, so that one key press crosses the whole character. The CP437 charset has no such
// halves and returns at once.
void Editor::off_wide_right(bool moving_right) {
  if (charset_ == dos::Charset::cp437 || store_.shown(record())[col_] != kWideRight) return;
  if (moving_right) {
    move_right();
  } else if (col_ > kFirstTextColumn) {
    --col_;
  } else {
    move_left();
  }
}

// One past the last record of the line that rec belongs to. A record below the text counts as a
// line of its own.
int Editor::extent_end(int rec) const { return rec < store_.text_lines() ? store_.line_end(rec) : rec + 1; }

// Offset of the last used cell of the line, counted in text cells from the start of rec. With text
// in columns 1 to 79, a line that ends at column 10 of the next record gives 79 + 9 = 88. The
// max() makes an empty record count as ending at its first text column.
int Editor::extent_end_position(int rec) const {
  if (rec >= store_.text_lines()) return 0;
  int last = extent_end(rec) - 1;
  return position(last - rec, std::max(kFirstTextColumn, last_used_column(store_.at(last))));
}

// ---------------------------------------------------------------- editing

bool Editor::room_or_box(int count) {
  // Ask this before inserting into the store. On false the user has already been told and has
  // pressed a key, so callers just abandon the edit.
  if (store_.has_room(count)) return true;
  box(10, {"  OUT OF MEMORY ERROR   ", " PRESS ANY KEY TO RESET "});
  return false;
}

// Typing is possible in an existing record or in the one directly after the text, which is then
// created as a new line. Further down it beeps, as records cannot have gaps between them.
bool Editor::ensure_record_for_typing() {
  int n = record();
  if (n < store_.text_lines()) return true;
  if (n == store_.text_lines() && room_or_box()) {
    store_.insert(n, start_record());
    return true;
  }
  beep();
  return false;
}

// Bytes below 0x80 are the same in both charsets; the rest are CP437 codes and go through Unicode
// unless the charset is CP437 itself.
Column Editor::typed_column(uint8_t byte) const {
  if (charset_ == dos::Charset::cp437 || byte < 0x80) return byte;
  return character_column(dos::cp437_to_unicode(byte));
}

void Editor::put_typed(Column c) {
  auto put = [&](Column column) {
    if (insert_) insert_char(column);
    else type_char(column);
  };
  if (!is_wide_column(c)) return put(c);
  // A wide character starts in the next record when column 79 cannot
  // hold both halves.
  if (col_ == kLastColumn) put(kWideRight);
  // Both halves go through put() separately, and the cursor advances after each, so they land in
  // neighbouring cells.
  put(c);
  put(kWideRight);
}

void Editor::type_char(Column c) {
  if (!ensure_record_for_typing()) return;
  int n = record();
  Record& rec = store_.at(n);
  // Overtyping half of a wide character leaves a blank for its other half.
  if (col_ < kLastColumn && is_wide_column(rec[col_]) && rec[col_ + 1] == kWideRight && c != kWideRight)
    rec[col_ + 1] = ' ';
  if (rec[col_] == kWideRight && col_ > kFirstTextColumn && is_wide_column(rec[col_ - 1])) rec[col_ - 1] = ' ';
  rec[col_] = c;
  // Remembers the view of the latest edit, so that Alt-F6 can return to it after paging away.
  previous_top_ = top_;
  // Before this column the cursor simply moves on. From it onwards the line needs a record to run
  // on into.
  const int margin = switches_.word_wrap ? settings_.right_margin : kLastColumn;
  if (col_ < margin) {
    move_right();
    return;
  }
  // If the next record is missing or begins another line, a continuation is put in between;
  // otherwise typing would run over the following line. The typed character is already stored at
  // this point, so without room it stays and the cursor does not move.
  if (n + 1 >= store_.text_lines() || starts_line(store_.at(n + 1))) {
    if (!room_or_box()) return;
    store_.insert(n + 1, continuation_record());
  }
  if (switches_.word_wrap) {
    word_wrap(c);
  } else {
    move_right();
  }
}

void Editor::word_wrap(Column typed) {
  const int n = record();
  // A hyphen may end a line, so no text has to move: the continuation record that follows is
  // turned into a line start and the cursor goes there.
  if (typed == '-') {
    move_down();
    toggle_marker(record());
    tab_index_ = 0;
    col_ = kFirstTextColumn;
    if (switches_.auto_indent) tab();
    return;
  }
  int word_length = 1;
  int insert_col = col_;
  // Looks for the start of the word that reached the margin. For a word in columns 66 to 70, start
  // is 66, word_length 5 and insert_col 65, the blank before it.
  if (typed != ' ') {
    int start = col_;
    while (start - 1 >= kFirstTextColumn && store_.at(n)[start - 1] != ' ') --start;
    word_length = col_ - start + 1;
    insert_col = start - 1;
  }
  int count = word_length;
  int indent = 0;
  if (switches_.auto_indent) {
    // The new line begins at the first tab stop. tab_index_ becomes 1 so that the next Tab goes to
    // the second stop.
    indent = settings_.tab_columns[0] - kFirstTextColumn;
    tab_index_ = 1;
  } else {
    tab_index_ = 0;
  }
  // The number of blanks that push the word into the next record. With the margin at 70, no indent
  // and a word of 5 in columns 66 to 70, it is 5 + 79 - 70 = 14: the word moves from 66 to 80,
  // which is the first text column of the next record.
  count += indent + (kLastColumn - settings_.right_margin);
  // The word is too long to move or has no blank before it. It is left in place and the line runs
  // on in the next record, which keeps its continuation marker.
  if (count > 77 || insert_col < kFirstTextColumn) {
    beep();
    move_down();
    col_ = kFirstTextColumn;
    return;
  }
  for (int i = 0; i < count; ++i)
    if (!insert_at(n, insert_col, ' ')) return;
  move_down();
  Record& next = store_.at(n + 1);
  // Has to follow the insertions: while this record is a continuation, insert_at() shifts text
  // across into it. As a line start it would end the extent at record n. A block mark on the
  // record is kept.
  next[0] = next[0] == kMarkedContinuation ? kMarkedStart : (next[0] == kContinuationMarker ? kStartMarker : next[0]);
  // Behind the moved word. After a typed blank the cursor stands on the moved blank, so the next
  // character overwrites it.
  col_ = kFirstTextColumn + indent + (typed == ' ' ? 0 : word_length);
}

bool Editor::insert_at(int rec, int col, Column c) {
  // The record must exist; callers see to that. The shift covers the whole line, from the
  // insertion point through its continuation records.
  int end = extent_end(rec);
  // The last cell is about to be pushed out. If it is in use, the line first gets another record
  // to take it.
  if (store_.at(end - 1)[kLastColumn] != ' ') {
    if (!room_or_box()) return false;
    store_.insert(end, continuation_record());
    ++end;
  }
  const int last = position(end - 1 - rec, kLastColumn);
  // Maps a running offset to a cell, skipping column 0 of each record so that markers stay put.
  // With 79 text columns, offset 78 is the last column of rec and offset 79 the first text column
  // of rec + 1.
  auto cell = [&](int p) -> Column& { return store_.at(rec + p / kTextColumns)[kFirstTextColumn + p % kTextColumns]; };
  const int at = position(0, col);
  // Runs from the end backwards so that a cell is copied before it is overwritten.
  for (int p = last; p > at; --p) cell(p) = cell(p - 1);
  cell(at) = c;
  return true;
}

// Pulls the rest of the line one cell to the left across its records. Positions behind the end of
// the line are ignored.
void Editor::delete_at(int rec, int col) {
  if (rec >= store_.text_lines()) return;
  const int at = position(0, col);
  const int end_pos = extent_end_position(rec);
  if (at > end_pos) return;
  const int last = extent_end(rec) - 1;
  // Taken before the shift, which changes the record. A last record with at most one character is
  // empty afterwards and is removed. This is also how deleting on an empty line removes that line.
  const bool last_nearly_empty = last_used_column(store_.at(last)) <= kFirstTextColumn;
  auto cell = [&](int p) -> Column& { return store_.at(rec + p / kTextColumns)[kFirstTextColumn + p % kTextColumns]; };
  for (int p = at; p < end_pos; ++p) cell(p) = cell(p + 1);
  cell(end_pos) = ' ';
  if (last_nearly_empty) remove_records(last, 1);
  previous_top_ = top_;
}

void Editor::remove_records(int first, int count) {
  // Marks have to be counted off before the erase, while the markers can still be read.
  for (int r = first; r < first + count; ++r)
    if (is_marked(store_.at(r))) --mark_count_;
  mark_count_ = std::max(0, mark_count_);
  store_.erase(first, count);
  // Keeps the store from becoming empty, so that record 0 can be accessed after a removal.
  store_.ensure_one_line();
}

void Editor::insert_char(Column c) {
  if (!ensure_record_for_typing()) return;
  if (!insert_at(record(), col_, c)) return;
  previous_top_ = top_;
  move_right();
}

// Goes to the start of the next line without splitting the current one, even when the cursor is in
// the middle of it. A record is added when the current line is the last.
void Editor::enter() {
  const int n = record();
  const int next = n < store_.text_lines() ? store_.line_end(n) : n + 1;
  if (next == store_.text_lines()) {
    if (!room_or_box()) return;
    store_.insert(next, start_record());
  }
  place_cursor_on(next, kFirstTextColumn);
  tab_index_ = 0;
  if (switches_.auto_indent) tab();
}

void Editor::tab() {
  if (tab_index_ >= kTabCount) tab_index_ = 0;
  // The clamp is needed because stops come from settings and could lie outside the text columns.
  // After the last stop the index wraps to the first.
  col_ = std::clamp<int>(settings_.tab_columns[tab_index_], kFirstTextColumn, kLastColumn);
  ++tab_index_;
}

// Stores the cursor column as the stop that tab() would use next, and shares tab_index_ with it.
// The beep tells that the last stop has been set; another press starts over at the first.
void Editor::shift_tab() {
  if (tab_index_ >= kTabCount) tab_index_ = 0;
  settings_.tab_columns[tab_index_] = static_cast<uint8_t>(col_);
  if (tab_index_ == kTabCount - 1) beep();
  ++tab_index_;
}

void Editor::backspace() {
  if (record() == 0 && col_ == kFirstTextColumn) return;
  // Moving first puts the cursor on the character to remove, and for a wide one on its left half,
  // which the test below relies on. Below the text this move is the whole effect.
  move_left();
  if (record() < store_.text_lines()) {
    Record& rec = store_.at(record());
    // A wide character goes whole.
    const bool wide = col_ < kLastColumn && is_wide_column(rec[col_]) && rec[col_ + 1] == kWideRight;
    rec[col_] = ' ';
    if (wide) rec[col_ + 1] = ' ';
    // In insert mode the gap is closed; when overtyping the blank remains. A wide character needs
    // a second deletion at the same column, where its right half has moved.
    if (insert_) delete_at(record(), col_);
    if (insert_ && wide) delete_at(record(), col_);
  }
  previous_top_ = top_;
}

void Editor::toggle_marker(int rec) {
  if (rec >= store_.text_lines()) return;
  Column& m = store_.at(rec)[0];
  // A marked record just loses its mark; its line start or continuation is switched by a further
  // call. Record 0 is not turned into a continuation.
  if (is_marked(store_.at(rec))) {
    m = plain_marker(m);
    --mark_count_;
  } else if (m == kContinuationMarker) {
    m = kStartMarker;
  } else if (m == kStartMarker && rec > 0) {
    m = kContinuationMarker;
  }
}

void Editor::load_buffer(int rec) {
  // The buffer is a ring: the position advances before storing, so it points at the newest record,
  // and when the ring is full the oldest is overwritten.
  buffer_pos_ = (buffer_pos_ + 1) % static_cast<int>(buffer_.size());
  Record r = store_.at(rec);
  // Without its mark the record can be inserted again without upsetting mark_count_.
  r[0] = plain_marker(r[0]);
  buffer_[buffer_pos_] = r;
}

void Editor::insert_record() {
  const int n = record();
  if (n > store_.text_lines() || !room_or_box()) return;
  store_.insert(n, start_record());
}

void Editor::insert_from_buffer() {
  const int n = record();
  if (n >= store_.text_lines() || !room_or_box()) return;
  Record r = buffer_[buffer_pos_];
  if (n == 0 && !starts_line(r)) r[0] = kStartMarker;
  store_.insert(n, r);
  // Steps back by one; adding size - 1 avoids a negative remainder. After deleting A, B and C,
  // three insertions at the same place bring back C, then B above it, then A, which restores the
  // order.
  buffer_pos_ = (buffer_pos_ + static_cast<int>(buffer_.size()) - 1) % static_cast<int>(buffer_.size());
}

void Editor::delete_record() {
  const int n = record();
  if (n >= store_.text_lines()) return;
  // Saved before removal, so insert_from_buffer() can undo the deletion.
  load_buffer(n);
  remove_records(n, 1);
  // The first record always starts a line.
  if (!starts_line(store_.at(0))) store_.at(0)[0] = kStartMarker;
}

void Editor::mark_record() {
  const int n = record();
  if (n >= store_.text_lines()) return;
  Column& m = store_.at(n)[0];
  if (is_marked(store_.at(n))) {
    m = plain_marker(m);
    // mark_count_ has to change with each marker, as the limit of two marks is checked on the
    // count alone.
    --mark_count_;
  } else if (mark_count_ >= 2) {
    box(12, {"BLOCK IS ALREADY DEFINED", " Ctrl. C will clear all ", " PRESS ANY KEY TO RESET "});
  } else {
    m = m == kStartMarker ? kMarkedStart : kMarkedContinuation;
    ++mark_count_;
  }
}

void Editor::clear_marks() {
  for (int r = 0; r < store_.text_lines() && mark_count_ > 0; ++r) {
    if (is_marked(store_.at(r))) {
      store_.at(r)[0] = plain_marker(store_.at(r)[0]);
      --mark_count_;
    }
  }
  mark_count_ = 0;
}

void Editor::cursor_after_end() {
  const int n = record();
  if (n >= store_.text_lines()) return;
  const int end_rec = extent_end(n) - 1;
  const int end_col = last_used_column(store_.at(end_rec));
  // A full last record has no free cell behind its text, so the line gets a continuation record
  // for the cursor to stand in.
  if (end_col >= kLastColumn) {
    if (!room_or_box()) return;
    store_.insert(end_rec + 1, continuation_record());
    place_cursor_on(end_rec + 1, kFirstTextColumn);
    return;
  }
  place_cursor_on(end_rec, std::max(end_col, kFirstTextColumn) + 1);
}

void Editor::word_right() {
  int r = record(), c = col_;
  auto blank = [&]() { return store_.shown(r)[c] == ' '; };
  auto step = [&]() {
    if (++c > kLastColumn) {
      c = kFirstTextColumn;
      ++r;
    }
    return r < store_.max_lines();
  };
  // Both loops share a limit of 255 steps, so a search through the blank records below the text
  // gives up soon. Running out leaves steps at 256; then it beeps and the cursor stays.
  int steps = 0;
  bool ok = true;
  while (ok && !blank() && steps++ < 255) ok = step();
  while (ok && blank() && steps++ < 255) ok = step();
  if (!ok || steps > 255) {
    beep();
    return;
  }
  place_cursor_on(r, c);
}

void Editor::word_left() {
  int r = record(), c = col_;
  auto blank_at = [&](int rr, int cc) { return store_.shown(rr)[cc] == ' '; };
  auto step = [&]() {
    if (--c < kFirstTextColumn) {
      c = kLastColumn;
      --r;
    }
    return r >= 0;
  };
  int steps = 0;
  // The first step leaves the current cell, so from the start of a word the search goes to the
  // word before it.
  bool ok = step();
  while (ok && blank_at(r, c) && steps++ < 255) ok = step();
  while (ok && steps++ < 255) {
    // Looks one cell ahead to stop on the first letter of the word. For "AB CD" from column 1 of
    // record 0 with the cursor on C, it steps to the blank, to B and to A, where the start of the
    // text ends the search.
    int pr = r, pc = c - 1;
    if (pc < kFirstTextColumn) {
      pc = kLastColumn;
      --pr;
    }
    if (pr < 0 || blank_at(pr, pc)) break;
    ok = step();
  }
  if (!ok || steps > 255) {
    beep();
    return;
  }
  const int old_top = top_;
  place_cursor_on(r, c);
  if (top_ != old_top && row_ == 2 && col_ == kFirstTextColumn) {
    ++top_;
    row_ = 1;
  }
}

void Editor::ctrl_home() {
  if (!switches_.stay_insert) {
    row_ = 1;
    col_ = kFirstTextColumn;
    return;
  }
  const int n = record();
  // With the stay-insert switch the key goes to the start of the whole line, through its
  // continuation records, and not to the top left of the screen.
  const int start = n < store_.text_lines() ? store_.line_start(n) : n;
  place_cursor_on(start, kFirstTextColumn);
  if (store_.shown(start)[kFirstTextColumn] == ' ') word_right();
}

// Carries out one key. Plain keys are sorted by character, extended ones by scan code. Apart from
// the master menu, whose own result is passed on, the answer is to go on editing.
Editor::Flow Editor::edit_key(dos::PcKey key) {
  using namespace dos::scan;
  if (!key.extended()) {
    switch (key.ch) {
      case kEnter: enter(); return Flow::edit;
      case kTab: tab(); return Flow::edit;
      case kBackspace: backspace(); return Flow::edit;
      case kCtrlEnter:
        switches_.auto_indent = !switches_.auto_indent;
        draw_status();
        return Flow::edit;
      case kCtrlB: mark_record(); return Flow::edit;
      case kCtrlC: clear_marks(); return Flow::edit;
      // Swallowed here, so that the DOS end-of-file character cannot be typed into the text.
      case kCtrlZ: return Flow::edit;
      default:
        // A Unicode value from the keyboard is used when the charset is UTF-8; otherwise the byte
        // is taken as CP437.
        put_typed(key.unicode && charset_ == dos::Charset::utf8 ? character_column(key.unicode) : typed_column(key.ch));
        return Flow::edit;
    }
  }
  const uint8_t s = key.scan;
  // Ctrl-F1 to Ctrl-F10 type the special characters 0 to 9 from the settings.
  if (s >= ctrl_f1 && s < ctrl_f1 + 10) {
    put_typed(typed_column(settings_.special_chars[s - ctrl_f1]));
    return Flow::edit;
  }
  if (s >= f1 + 2 && s <= f1 + 7) {  // F3-F8
    // F3 to F8 jump to pager entries 0 to 5, so F4 uses entry 1. Shift with the same keys stores
    // the current top. The clamp covers entries that lie beyond the store.
    top_ = settings_.pager[s - (f1 + 2)];
    clamp_top();
    return Flow::edit;
  }
  if (s >= shift_f1 + 2 && s <= shift_f1 + 7) {
    settings_.pager[s - (shift_f1 + 2)] = static_cast<uint16_t>(top_);
    return Flow::edit;
  }
  switch (s) {
    case f1: return master_menu();
    case f1 + 1: print_lines(record(), store_.text_lines(), "  ", -1, -1); return Flow::edit;
    case f1 + 8: insert_record(); return Flow::edit;
    case f1 + 9: insert_from_buffer(); return Flow::edit;
    case shift_f1: settings_.right_margin = static_cast<uint8_t>(col_); draw_status(); return Flow::edit;
    case shift_f1 + 8:
      directory_listing("*" + settings_.extension(), " Quick default directory listing ... Press any key to exit.", 0);
      return Flow::edit;
    case alt_f1: help_screen(); return Flow::edit;
    case alt_f1 + 1: print_lines(record(), store_.text_lines(), "> ", -1, -1); return Flow::edit;
    case alt_f1 + 2: print_string(settings_.printer_string_1); return Flow::edit;
    case alt_f1 + 3: print_string(settings_.printer_string_2); return Flow::edit;
    case alt_f1 + 4:
      // Makes the cursor's record the top one: with top_ 10 and row_ 5 the record is 14, and top_
      // becomes 14.
      top_ += row_ - 1;
      row_ = 1;
      clamp_top();
      return Flow::edit;
    case alt_f1 + 5: top_ = previous_top_; clamp_top(); return Flow::edit;
    case alt_f1 + 6:
      if (record() < store_.text_lines()) {
        load_buffer(record());
        beep(true);
      }
      return Flow::edit;
    case alt_f1 + 7:
      if (record() < store_.text_lines()) {
        // Copies and moves on, so repeated presses collect consecutive records.
        load_buffer(record());
        move_down();
      }
      return Flow::edit;
    case alt_f1 + 8:
      if (record() < store_.text_lines()) {
        toggle_marker(record());
        move_down();
      }
      return Flow::edit;
    case alt_f1 + 9: delete_record(); return Flow::edit;
    case page_up: top_ -= text_rows_; clamp_top(); return Flow::edit;
    case page_down: top_ += text_rows_; clamp_top(); return Flow::edit;
    case ctrl_page_up: top_ = 0; row_ = 1; col_ = kFirstTextColumn; return Flow::edit;
    case ctrl_page_down:
      top_ = std::max(0, store_.text_lines() - text_rows_);
      place_cursor_on(store_.text_lines() - 1, kFirstTextColumn);
      cursor_after_end();
      return Flow::edit;
    case home: --top_; clamp_top(); return Flow::edit;
    case end: ++top_; clamp_top(); return Flow::edit;
    case dos::scan::ctrl_home: ctrl_home(); return Flow::edit;
    case ctrl_end: cursor_after_end(); return Flow::edit;
    case insert: insert_ = !insert_; return Flow::edit;
    case del:
      // A wide character goes whole.
      if (col_ < kLastColumn && record() < store_.text_lines() && is_wide_column(store_.at(record())[col_]))
        delete_at(record(), col_);
      // For a wide character this is the second deletion: the right half has slid into the column
      // of the left one.
      delete_at(record(), col_);
      return Flow::edit;
    case ctrl_right: word_right(); return Flow::edit;
    case ctrl_left: word_left(); return Flow::edit;
    case dos::scan::shift_tab: shift_tab(); return Flow::edit;
    case up: move_up(); return Flow::edit;
    case down: move_down(); return Flow::edit;
    case left: move_left(); return Flow::edit;
    case right: move_right(); return Flow::edit;
    default: return Flow::edit;
  }
}

// ---------------------------------------------------------------- start-up and files

bool Editor::check_name(const std::string& name, std::string& opened, bool& wildcard) {
  auto [directory, part] = dos::split_dos_name(name);
  const std::string drive(1, drive_letter(name));
  // The dot is searched in the last part of the name, so one in a directory does not count as an
  // extension. Without a dot the default extension is added to both the name to open and the one
  // shown.
  size_t dot = part.find('.');
  // The 8.3 limits of DOS names do not hold here: a name of any length
  // that names a file is taken whole.
  if (part.empty()) return false;
  wildcard = part.find('*') != std::string::npos;
  opened = name;
  if (dot == std::string::npos) {
    opened += settings_.extension();
    part += settings_.extension();
  }
  status_name_ = drive + ":" + part;
  return true;
}

char Editor::drive_letter(const std::string& name) {
  return name.size() > 1 && name[1] == ':' ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : 'C';
}

bool Editor::name_can_hold_a_file(const std::string& name) {
  // An existing name is accepted before the trial below, since creating it would empty the file.
  if (host_.fs.exists(name)) return true;
  auto created = host_.fs.create(name);
  if (!created) return false;
  (*created)->close();
  // The trial file is removed again, so leaving without saving does not leave an empty file
  // behind.
  host_.fs.remove(name);
  return true;
}

std::string Editor::name_with_extension(const std::string& extension) const {
  auto [directory, part] = dos::split_dos_name(file_name_);
  // Cuts at the first dot: "A.B.TXT" with ".PGR" gives "A.PGR". Without a dot the whole name is
  // kept.
  return directory + part.substr(0, part.find('.')) + extension;
}

Editor::Opened Editor::open_edit_file() {
  auto& grid = host_.screen.grid();
  auto file = host_.fs.open(file_name_, dos::Access::read);
  // Cleared before the outcome is known, so a failed attempt does not leave the previous text in
  // the store.
  store_.clear();
  if (!file) {
    // A file that exists but cannot be read is never taken for a new one:
    // creating it would empty it.
    if (host_.fs.exists(file_name_) || !name_can_hold_a_file(file_name_)) {
      message(14, 0, kInvalidName);
      return Opened::retry;
    }
    message(14, 0, "FILE NOT FOUND....A NEW FILE WILL BE CREATED UPON ENDING Z47..STANDBY FOR START");
    host_.screen.update();
    style_ = dos::LineEnd::crlf;
    store_.ensure_one_line();
    return Opened::yes;
  }
  (*file)->close();
  message(15, 0, "Reading and initializing ... Please stand by.");
  host_.screen.update();
  auto bytes = dos::read_file(host_.fs, file_name_);
  if (!bytes) {
    message(14, 0, kInvalidName);
    return Opened::retry;
  }
  // Kept so that saving writes the line ends the file came with.
  style_ = line_end_style(*bytes);
  if (load_text(store_, *bytes, charset_) == LoadResult::out_of_memory) {
    grid.clear(text_attr());
    message(12, 0, "NOT ENOUGH MEMORY AVAILABLE TO EDIT THIS FILE");
    for (int i = 0; i < 20; ++i) beep();
    host_.screen.update();
    store_.clear();
    return Opened::out_of_memory;
  }
  const int r = text_rows_;
  if (store_.text_lines() > r) {
    // Spreads the pager entries over the text. With 542 records and 42 rows the step is 100:
    // entries 1 to 4 become 100 to 400 and entry 5 becomes 500, the last full screen.
    const int step = (store_.text_lines() - r) / 5;
    for (int i = 1; i <= 4; ++i) settings_.pager[i] = static_cast<uint16_t>(i * step);
    settings_.pager[5] = static_cast<uint16_t>(store_.text_lines() - r);
  }
  store_.ensure_one_line();
  return Opened::yes;
}

void Editor::tell_of_emergency_copy() {
  std::optional<std::string> copy = dos::emergency_copy_of(host_.fs, file_name_);
  if (!copy) return;
  const std::string name = " " + *copy + " ";
  // The box is as wide as the name but at least 42, the length of the fixed texts, which also
  // keeps the subtractions below from going under zero.
  const std::string line(std::max<size_t>(name.size(), 42), ' ');
  box(10, {line, " UNSAVED WORK OF AN ENDED SESSION IS IN   " + std::string(line.size() - 42, ' '),
           name + std::string(line.size() - name.size(), ' '),
           " PRESS ANY KEY TO GO ON                   " + std::string(line.size() - 42, ' '), line});
}

void Editor::draw_start_screen() {
  auto& grid = host_.screen.grid();
  grid.clear(text_attr());
  grid.fill(0, 0, 0, 79, {' ', status_attr()});
  grid.write(0, 0, " THE Z47 TEXT EDITOR - version 4.22  * * *  ", status_attr());
  const char* lines[] = {"* Start Z47 by entering the filename of the file you want to edit. ",
                         "* Use standard DOS notation.  [d:] [path] filename [.ext] ",
                         "* If the file does not exist it will be created upon saving.",
                         "* FUNCTION KEY [F1] provides access to the MASTER COMMAND screen. ",
                         "* Press [ENTER] with no filename to QUIT now.",
                         "* Use an asterisk (*) in the filename to display a directory.  ie. \\path\\*.*"};
  for (int i = 0; i < 6; ++i) grid.write(3 + i, 2, lines[i], text_attr());
}

// Returns true once a text is ready to edit. False means leave the program, with code 0 after an
// empty answer and 1 when the file did not fit in memory.
bool Editor::start_file(int& code) {
  code = 0;
  std::string answer = given_name_;
  // The name from the command line serves once; when run() comes back for another file, the user
  // is asked.
  given_name_.clear();
  const std::string ext(settings_.default_extension.begin() + 1, settings_.default_extension.end());
  const std::string prompt = "Enter the filename [" + ext + " ]  ";
  draw_start_screen();
  for (;;) {
    host_.screen.grid().write(12, 2, prompt, text_attr());
    if (answer.empty()) answer = read_field(12, 2 + static_cast<int>(prompt.size()), kNameField);
    if (answer.empty()) return false;
    std::string name;
    bool wildcard = false;
    const bool valid = check_name(answer, name, wildcard);
    // Emptied so that the next pass asks again instead of trying the same name forever.
    answer.clear();
    // A message stays on row 14 while the name is asked for again.
    if (!valid) {
      message(14, 0, kInvalidName);
      continue;
    }
    if (wildcard) {
      directory_listing(name, " Any key exits...Listing:", 26);
      // The listing has drawn over the start screen, so it is built again.
      draw_start_screen();
      continue;
    }
    file_name_ = name;
    switch (open_edit_file()) {
      case Opened::yes:
        return true;
      case Opened::out_of_memory:
        // Gives time to read the message before run() clears the screen.
        wait_key();
        code = 1;
        return false;
      case Opened::retry:
        break;
    }
  }
}

std::string Editor::file_bytes(int first, int last, bool whole_file) const {
  WriteOptions options;
  options.style = style_;
  options.tab_compression = switches_.tab_compression;
  // Leaving out the final line end applies to whole files; a saved block keeps its own.
  options.no_final_end = whole_file && switches_.no_final_end;
  return write_text(store_, first, last, options);
}

// A hang-up must not lose the edits: a changed text goes to an emergency
// copy beside the file, never over it.
void Editor::save_on_hang_up() {
  if (file_name_.empty() || store_.text_lines() == 0) return;
  // Built in the same way as saved_text_, so the comparison finds real edits and not differences
  // in format.
  const std::string bytes = file_bytes(0, store_.text_lines(), true);
  if (bytes != saved_text_) dos::write_emergency_copy(host_.fs, file_name_, bytes);
}

bool Editor::write_file(const std::string& name, int first, int last, bool whole_file) {
  show_mode(kXFile);
  message(8, 52, "SAVING FILE ...");
  host_.screen.update();
  const std::string bytes = file_bytes(first, last, whole_file);
  dos::DosError error = dos::write_file_replacing(host_.fs, name, bytes);
  if (error == dos::DosError::none) {
    // Writing a block does not count as saving: the rest of the text may still hold changes, and a
    // hang-up has to rescue them.
    if (whole_file) saved_text_ = bytes;
    return true;
  }
  if (error == dos::DosError::path_not_found || error == dos::DosError::access_denied ||
      error == dos::DosError::file_not_found)
    message(24, 0, kInvalidName);
  write_error(error, name);
  return false;
}

// As at the return to DOS: a cleared screen, the cursor at the top left in
// its usual shape.
void Editor::leave_screen() {
  host_.screen.grid().clear(dos::attr::normal);
  host_.screen.set_cursor(0, 0);
  host_.screen.set_cursor_shape(dos::CursorShape::standard);
  host_.screen.update();
}

int Editor::run() {
  if (invalid_switch_) {
    beep();
    host_.screen.grid().clear(dos::attr::normal);
    host_.screen.grid().write(1, 0, "INVALID PARAMETER ERROR  *  Press any key", dos::attr::normal);
    wait_key();
    return 1;
  }
  // One of the 43 rows is the status line. If the screen refuses, the number of text rows stays as
  // it was.
  if (switches_.tall && host_.screen.set_rows(43)) text_rows_ = 42;
  host_.keys.on_hang_up([this] { save_on_hang_up(); });
  // From general to particular: root directory, current directory, and later the .PGR file beside
  // the text, so that later values win.
  read_settings(host_.fs, "\\Z47SETUP.DEF", settings_);
  read_settings(host_.fs, "Z47SETUP.DEF", settings_);
  for (;;) {
    int code = 0;
    if (!start_file(code)) {
      leave_screen();
      return code;
    }
    read_settings(host_.fs, name_with_extension(".PGR"), settings_);
    // The text as it would be written now, not the bytes read, so that mere changes of format on
    // saving do not look like edits.
    saved_text_ = file_bytes(0, store_.text_lines(), true);
    // State of the previous file is reset. The record buffer is not, so records can be carried
    // from one file to the next.
    top_ = 0;
    row_ = 1;
    col_ = kFirstTextColumn;
    previous_top_ = 0;
    insert_ = false;
    tab_index_ = 0;
    mark_count_ = 0;
    host_.screen.grid().clear(text_attr());
    show_mode(kEdit);
    tell_of_emergency_copy();
    Flow flow = Flow::edit;
    while (flow == Flow::edit) {
      // Behind the end of the line there is nothing to push along, so insert mode ends there.
      if (insert_ && (record() >= store_.text_lines() || position(0, col_) > extent_end_position(record())))
        insert_ = false;
      mode_ = insert_ ? kInsert : kEdit;
      host_.screen.set_cursor_shape(insert_ ? dos::CursorShape::underline : dos::CursorShape::block);
      clamp_top();
      // After a resize the whole screen has to be painted again, not just the cells that changed.
      if (host_.screen.take_resize()) host_.screen.invalidate();
      redraw();
      dos::PcKey key = host_.keys.read_key();
      // Unless the stay-insert switch is set, cursor and function keys, Enter and Tab end insert
      // mode, before the key itself takes effect. Typed characters and Backspace keep it on.
      if (insert_ && !switches_.stay_insert && (key.extended() || key.ch == kEnter || key.ch == kTab))
        insert_ = false;
      flow = edit_key(key);
    }
    // Other results fall through to the outer loop, which asks for another file.
    if (flow == Flow::leave) {
      leave_screen();
      return 0;
    }
  }
}

}  // namespace z47
