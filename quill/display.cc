// The virtual screen and the display update: rows are rebuilt from the
// windows whose flags say they are stale, and only changed rows are copied
// into the screen's cell grid; the screen sends only the changed cells.
#include <algorithm>

#include "dos/cp437.h"
#include "quill/editor.h"

namespace quill {

namespace {

constexpr std::array<uint8_t, 8> kColorMap = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t attribute_of(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>(kColorMap[bg & 7] << 4 | kColorMap[fg & 7]);
}

void append_number(std::string& out, long long value, int base) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char digits[32];
  int count = 0;
  unsigned long long v = static_cast<unsigned long long>(value);
  do {
    digits[count++] = "0123456789ABCDEF"[v % base];
    v /= base;
  } while (v);
  while (count) out += digits[--count];
}

}  // namespace

std::string format_message(std::string_view format, std::initializer_list<MessageArg> args) {
  std::string out;
  auto arg = args.begin();
  auto next_number = [&]() -> long long { return arg == args.end() ? 0 : (arg++)->number; };
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char spec = format[++i];
    switch (spec) {
      case 'd': append_number(out, static_cast<int16_t>(next_number()), 10); break;
      case 'o': append_number(out, static_cast<int16_t>(next_number()), 8); break;
      case 'x': append_number(out, static_cast<int16_t>(next_number()), 16); break;
      case 'D': append_number(out, next_number(), 10); break;
      case 's':
        if (arg != args.end()) out += (arg++)->text;
        break;
      case 'f': {
        const int value = static_cast<int16_t>(next_number());
        const int whole = value / 100;
        const int part = std::abs(value % 100);
        if (value < 0 && whole == 0) out += '-';
        append_number(out, whole, 10);
        out += '.';
        out += static_cast<char>('0' + part / 10);
        out += static_cast<char>('0' + part % 10);
        break;
      }
      default: out += spec;
    }
  }
  return out;
}

void Editor::flush() { screen_.update(); }

void Editor::move_cursor(int row, int col) {
  const int r = std::clamp(row, 0, screen_.rows() - 1);
  const int c = std::clamp(col, 0, screen_.cols() - 1);
  if (screen_.cursor_row() != r || screen_.cursor_col() != c) screen_.set_cursor(r, c);
}

void Editor::set_virtual(int row, int column, char ch, char32_t unicode) {
  ScreenRow& r = vscreen_[row];
  r.text[column] = ch;
  r.unicode[column] = unicode;
}

void Editor::put_dollar(int row, int column) {
  ScreenRow& r = vscreen_[row];
  // The "$" over either half of a wide character blanks its other half.
  if (r.unicode[column] == dos::kWideContinuation && column > 0) {
    set_virtual(row, column - 1, ' ');
  } else if (r.unicode[column] && column + 1 < cols && r.unicode[column + 1] == dos::kWideContinuation) {
    set_virtual(row, column + 1, ' ');
  }
  set_virtual(row, column, '$');
}

void Editor::put_virtual(int row, int& column, int tab_offset, unsigned char c) {
  if (c == '\t') {
    do {
      put_virtual(row, column, tab_offset, ' ');
    } while ((column + tab_offset) % 8 != 0);
    return;
  }
  if (column >= cols) {
    ++column;
    put_dollar(row, cols - 1);
    return;
  }
  if (c < 32 || c == 127) {
    put_virtual(row, column, tab_offset, '^');
    put_virtual(row, column, tab_offset, static_cast<unsigned char>(c ^ 0x40));
    return;
  }
  if (column >= 0) set_virtual(row, column, static_cast<char>(c));
  ++column;
}

void Editor::put_virtual_char(int row, int& column, int tab_offset, dos::TextChar c) {
  if (!c.valid || c.code < 0x80) {
    put_virtual(row, column, tab_offset, static_cast<unsigned char>(c.code));
    return;
  }
  const int width = advance_column(column, c) - column;
  const auto shown_as = static_cast<char>(dos::unicode_to_cp437(c.code).value_or('?'));
  // A character that does not end before the right edge is the "$" of a
  // line that goes on.
  if (column + width > cols) {
    column += width;
    put_dollar(row, cols - 1);
    return;
  }
  if (column >= 0) set_virtual(row, column, shown_as, c.code);
  // The right half of a wide character whose left half a shift cut off
  // shows as a blank.
  if (width == 2 && column + 1 >= 0) set_virtual(row, column + 1, ' ', column < 0 ? 0 : dos::kWideContinuation);
  column += width;
}

void Editor::draw_line_row(int row, const EditBuffer& b, LinePos line, int start_column, const EditWindow& w) {
  ScreenRow& r = vscreen_[row];
  int column = start_column;
  const int tab_offset = -start_column;
  const size_t length = b.line_length(line);
  // Past the right edge only the "$" shows, so the rest of a long line is
  // never looked at.
  for (size_t i = 0; i < length && column <= cols;) {
    const dos::TextChar c = char_at(b, line, i);
    put_virtual_char(row, column, tab_offset, c);
    i += c.length;
  }
  for (int c = std::max(column, 0); c < cols; ++c) set_virtual(row, c, ' ');
  r.requested_fg = w.fg_color;
  r.requested_bg = w.bg_color;
  r.flags |= ROW_CHANGED;
}

void Editor::blank_row(int row, const EditWindow& w) {
  ScreenRow& r = vscreen_[row];
  std::fill(r.text.begin(), r.text.begin() + cols, ' ');
  std::fill(r.unicode.begin(), r.unicode.begin() + cols, 0);
  r.requested_fg = w.fg_color;
  r.requested_bg = w.bg_color;
  r.flags |= ROW_CHANGED;
}

void Editor::write_row(int row) {
  ScreenRow& r = vscreen_[row];
  r.fg = r.requested_fg;
  r.bg = r.requested_bg;
  dos::CellGrid& grid = screen_.grid();
  const uint8_t attribute = attribute_of(r.fg, r.bg);
  for (int c = 0; c < cols; ++c) grid.put(row, c, dos::Cell{static_cast<uint8_t>(r.text[c]), attribute, r.unicode[c]});
  if (grid.cols() > cols) grid.fill(row, cols, row, grid.cols() - 1, dos::Cell{});
  r.flags &= static_cast<uint8_t>(~(ROW_CHANGED | ROW_COLOR));
}

void Editor::frame_window(EditWindow& w) {
  const EditBuffer& b = *w.buffer;
  if (!(w.flags & WIN_FORCE)) {
    LinePos l = w.top_line;
    bool reframe = true;
    for (int i = 0; i < w.rows; ++i) {
      if (l == w.dot_line) {
        reframe = false;
        break;
      }
      if (l == b.header()) break;
      l = b.next_line(l);
    }
    if (!reframe) return;
  }
  int target = w.force_row;
  if (target > 0) {
    target = std::min(target - 1, w.rows - 1);
  } else if (target < 0) {
    target = std::max(w.rows + target, 0);
  } else {
    target = w.rows / 2;
  }
  LinePos l = w.dot_line;
  for (int i = 0; i < target; ++i) {
    const LinePos prev = b.prev_line(l);
    if (prev == b.header()) break;
    l = prev;
  }
  w.top_line = l;
  w.flags |= WIN_HARD;
  w.flags &= static_cast<uint8_t>(~WIN_FORCE);
}

void Editor::draw_mode_line(EditWindow& w) {
  const int row = w.top_row + w.rows;
  if (row < 0 || row >= last_row) return;
  const EditBuffer& b = *w.buffer;
  const char fill = &w == current_window ? '=' : ' ';
  std::string line;
  line += fill;
  line += (b.flags & BUF_CHANGED) ? '*' : fill;
  line += "Quill-BRISA 3.8l (";
  bool first = true;
  for (int i = 0; i < kModeCount; ++i) {
    if (!(b.modes & (1u << i))) continue;
    if (!first) line += ' ';
    line += kModeNames[i];
    first = false;
  }
  line += ") ";
  line += fill;
  line += fill;
  line += ' ';
  line += b.name;
  line += ' ';
  line += fill;
  line += fill;
  if (!b.file_name.empty()) {
    line += " File: ";
    line += b.file_name;
    line += ' ';
  }
  if (static_cast<int>(line.size()) < cols) line.append(cols - line.size(), fill);
  ScreenRow& r = vscreen_[row];
  std::copy_n(line.begin(), cols, r.text.begin());
  std::fill(r.unicode.begin(), r.unicode.begin() + cols, 0);
  r.requested_fg = 0;
  r.requested_bg = 7;
  r.flags |= ROW_CHANGED;
}

int Editor::update_screen(bool force) {
  if (!force && (type_ahead() || macro_state == MacroState::playing)) return TRUE;
  if (screen_.take_resize()) screen_garbled = true;
  for (auto& wp : window_list) {
    EditWindow& w = *wp;
    if (!w.flags) continue;
    frame_window(w);
    const uint8_t flags = w.flags;
    if ((flags & ~WIN_MODE) == WIN_EDIT) {
      const int i = rows_to(w, w.dot_line, w.rows);
      if (i >= 0) {
        if (w.dot_line == w.buffer->header()) {
          blank_row(w.top_row + i, w);
        } else {
          draw_line_row(w.top_row + i, *w.buffer, w.dot_line, 0, w);
        }
      }
    } else if (flags & ~WIN_MOVE) {
      LinePos l = w.top_line;
      for (int i = 0; i < w.rows; ++i) {
        if (l == w.buffer->header()) {
          blank_row(w.top_row + i, w);
        } else {
          draw_line_row(w.top_row + i, *w.buffer, l, 0, w);
          l = w.buffer->next_line(l);
        }
      }
    }
    if (flags & WIN_MODE) draw_mode_line(w);
    w.flags = 0;
    w.force_row = 0;
  }

  EditWindow& cw = *current_window;
  cursor_row = cw.top_row + std::max(0, rows_to(cw, cw.dot_line, cw.rows));
  cursor_col = column_of(*cw.buffer, cw.dot_line, cw.dot_offset);
  const bool shifted = cursor_col >= cols - 1;
  if (shifted) {
    const int r = ((cursor_col - cols) % scroll_size) + margin;
    left_bound = cursor_col - r + 1;
    draw_line_row(cursor_row, *cw.buffer, cw.dot_line, -left_bound, cw);
    put_dollar(cursor_row, 0);
    vscreen_[cursor_row].flags |= ROW_EXTENDED | ROW_CHANGED;
  } else {
    left_bound = 0;
  }
  for (auto& wp : window_list) {
    EditWindow& w = *wp;
    LinePos l = w.top_line;
    for (int i = 0; i < w.rows; ++i) {
      const int row = w.top_row + i;
      const bool at_end = l == w.buffer->header();
      if ((vscreen_[row].flags & ROW_EXTENDED) && !(shifted && &w == &cw && l == cw.dot_line)) {
        if (at_end) {
          blank_row(row, w);
        } else {
          draw_line_row(row, *w.buffer, l, 0, w);
        }
        vscreen_[row].flags &= static_cast<uint8_t>(~ROW_EXTENDED);
      }
      if (!at_end) l = w.buffer->next_line(l);
    }
  }

  if (screen_garbled) {
    for (int row = 0; row < last_row; ++row) vscreen_[row].flags |= ROW_CHANGED;
    // The message line is not the text's: a full redraw keeps a message
    // shown before it, such as the first file's "[Read N lines]".
    dos::CellGrid& grid = screen_.grid();
    std::vector<dos::Cell> message;
    if (message_present)
      for (int col = 0; col < grid.cols(); ++col) message.push_back(grid.at(last_row, col));
    grid.clear(attribute_of(global_fg, global_bg));
    for (int col = 0; col < static_cast<int>(message.size()); ++col) grid.put(last_row, col, message[col]);
    screen_.invalidate();
    screen_garbled = false;
    if (!message_present) message_col_ = 0;
  }
  for (int row = 0; row < last_row; ++row) {
    if (!(vscreen_[row].flags & ROW_CHANGED)) continue;
    if (!force && type_ahead()) break;
    write_row(row);
  }
  move_cursor(cursor_row, cursor_col - left_bound);
  flush();
  return TRUE;
}

void Editor::message_erase() {
  move_cursor(last_row, 0);
  message_col_ = 0;
  if (!echo_messages) return;
  dos::CellGrid& grid = screen_.grid();
  grid.fill(last_row, 0, last_row, grid.cols() - 1, dos::Cell{});
  flush();
  message_present = false;
}

void Editor::message_write(std::string_view format, std::initializer_list<MessageArg> args) {
  if (!echo_messages) {
    move_cursor(last_row, 0);
    message_col_ = 0;
    return;
  }
  std::string text = format_message(format, args);
  // A line feed ends what the message line can show.
  text.resize(std::min(text.size(), text.find('\n')));
  dos::CellGrid& grid = screen_.grid();
  grid.fill(last_row, 0, last_row, grid.cols() - 1, dos::Cell{});
  const int cells = grid.write_text(last_row, 0, text, dos::attr::normal, charset, cols);
  message_col_ = charset == dos::Charset::utf8 ? cells : static_cast<int>(text.size());
  move_cursor(last_row, message_col_);
  flush();
  message_present = true;
}

void Editor::message_force(std::string_view format, std::initializer_list<MessageArg> args) {
  const bool saved = echo_messages;
  echo_messages = true;
  message_write(format, args);
  echo_messages = saved;
}

void Editor::message_put(std::string_view text) {
  dos::CellGrid& grid = screen_.grid();
  for (size_t i = 0; i < text.size();) {
    const dos::TextChar c = dos::text_char_at(text, i, charset);
    i += c.length;
    const int cells = c.valid && c.code >= 0x80 ? advance_column(0, c) : 1;
    if (message_col_ + cells <= cols) grid.put_char(last_row, message_col_, c.code, c.valid, dos::attr::normal);
    message_col_ += cells;
  }
  move_cursor(last_row, message_col_);
  flush();
}

void Editor::message_backspace(int cells) {
  dos::CellGrid& grid = screen_.grid();
  for (int i = 0; i < cells && message_col_ > 0; ++i) {
    --message_col_;
    if (message_col_ < cols) grid.put(last_row, message_col_, dos::Cell{});
  }
  move_cursor(last_row, message_col_);
  flush();
}

void Editor::screen_tidy() {
  message_erase();
  move_cursor(last_row, 0);
  flush();
}

int Editor::change_screen_size(int n) {
  if (n < 3 || n > row_limit + 1) {
    message_write("%%Screen size out of range");
    return FALSE;
  }
  if (n - 1 == last_row) return TRUE;
  if (n > screen_.rows() && !screen_.set_rows(n)) {
    message_write("%%Screen size out of range");
    return FALSE;
  }
  if (n - 1 > last_row) {
    EditWindow& last = *window_list.back();
    last.rows = n - last.top_row - 2;
    last.flags |= WIN_HARD | WIN_MODE;
  } else {
    for (size_t i = 0; i < window_list.size();) {
      EditWindow& w = *window_list[i];
      if (w.top_row > n - 2) {
        detach_window(w);
        const bool was_current = &w == current_window;
        window_list.erase(window_list.begin() + static_cast<long>(i));
        if (was_current) select_window(*window_list.front());
        continue;
      }
      if (w.top_row + w.rows - 1 >= n - 2) {
        w.rows = n - w.top_row - 2;
        w.flags |= WIN_HARD | WIN_MODE;
      }
      ++i;
    }
  }
  last_row = n - 1;
  screen_garbled = true;
  return TRUE;
}

int Editor::change_screen_width(int n) {
  if (n < 10 || n > col_limit || n > screen_.cols()) {
    message_write("%%Screen width out of range");
    return FALSE;
  }
  cols = n;
  margin = n / 10;
  scroll_size = n - 2 * margin;
  for (auto& w : window_list) w->flags |= WIN_MOVE | WIN_HARD | WIN_MODE;
  screen_garbled = true;
  return TRUE;
}

}  // namespace quill
