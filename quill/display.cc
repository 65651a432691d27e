/*
 * Turns the windows' buffers into rows of characters and copies the changed rows to the screen's
 * cell grid. Work passes through two levels of staleness: window flags decide which virtual rows
 * are rebuilt, and ROW_CHANGED decides which of those are copied. An update first frames each
 * flagged window around its dot, then draws its rows, shifts the cursor's line if it is too long,
 * and finally writes rows and places the cursor. The layout is shared by reference, and the size
 * changes here edit it together with the windows so that the next update finds them consistent.
 */
#include "quill/display.h"

#include <algorithm>

#include "dos/cp437.h"
#include "quill/columns.h"
#include "quill/command.h"
#include "quill/message_line.h"
#include "quill/pending_input.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr std::array<uint8_t, 8> kColorMap = {0, 4, 2, 6, 1, 5, 3, 7};

// Background goes in the high four bits and foreground in the low four: fg 7 on bg 0 gives 0x07,
// and the mode line's fg 0 on bg 7 gives 0x70. Masking with 7 keeps both indexes inside the table.
uint8_t attribute_of(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>(kColorMap[bg & 7] << 4 | kColorMap[fg & 7]);
}

}  // namespace

Display::Display(dos::Screen& screen, ScreenLayout& layout, Windows& windows, const Text& text,
                 MessageLine& messages, PendingInput& input)
    : screen_(screen), windows_(windows), text_(text), messages_(messages), input_(input), layout_(layout) {
  // Rows are allocated at the layout's limits, not its current size, so change_size and
  // change_width never have to reallocate them.
  vscreen_.resize(layout_.row_limit + 1);
  for (auto& row : vscreen_) {
    row.text.assign(layout_.col_limit, ' ');
    row.unicode.assign(layout_.col_limit, 0);
  }
}

void Display::move_cursor(int row, int col) { place_cursor(screen_, row, col); }

// Nothing is checked here: callers must pass a column inside the row. The default unicode of 0
// also removes a character stored there earlier.
void Display::set_virtual(int row, int column, char ch, char32_t unicode) {
  ScreenRow& r = vscreen_[row];
  r.text[column] = ch;
  r.unicode[column] = unicode;
}

void Display::put_dollar(int row, int column) {
  ScreenRow& r = vscreen_[row];
  // The "$" over either half of a wide character blanks its other half.
  if (r.unicode[column] == dos::kWideContinuation && column > 0) {
    set_virtual(row, column - 1, ' ');
  } else if (r.unicode[column] && column + 1 < layout_.cols && r.unicode[column + 1] == dos::kWideContinuation) {
    set_virtual(row, column + 1, ' ');
  }
  // This comes last because it clears the unicode entry that the tests above read.
  set_virtual(row, column, '$');
}

// The column may be negative while a shifted line is drawn; such characters are counted but not
// stored. Adding tab_offset turns a screen column back into the line's own column.
void Display::put_virtual(int row, int& column, int tab_offset, unsigned char c) {
  if (c == '\t') {
    // The tab stops belong to the line, not the screen: with a shift of 75, a tab at screen column
    // 3 is at line column 78 and fills two columns, up to 80. Testing after the first blank makes
    // a tab that sits on a stop advance a full 8.
    do {
      put_virtual(row, column, tab_offset, ' ');
    } while ((column + tab_offset) % 8 != 0);
    return;
  }
  // The column still advances past the edge, which lets the loop in draw_line_row end. With 80
  // columns, an 80-character line fits whole and the 81st character puts the "$" in column 79.
  if (column >= layout_.cols) {
    ++column;
    put_dollar(row, layout_.cols - 1);
    return;
  }
  // Flipping bit 6 gives the visible partner: 1 shows as ^A and 127 as ^?. Both parts are
  // printable, so the recursion goes one level deep.
  if (c < 32 || c == 127) {
    put_virtual(row, column, tab_offset, '^');
    put_virtual(row, column, tab_offset, static_cast<unsigned char>(c ^ 0x40));
    return;
  }
  if (column >= 0) set_virtual(row, column, static_cast<char>(c));
  ++column;
}

void Display::put_virtual_char(int row, int& column, int tab_offset, dos::TextChar c) {
  if (!c.valid || c.code < 0x80) {
    put_virtual(row, column, tab_offset, static_cast<unsigned char>(c.code));
    return;
  }
  const int width = advance_column(column, c) - column;
  // The CP437 byte is only the fallback form, "?" if there is none; the real code is stored beside
  // it in unicode.
  const auto shown_as = static_cast<char>(dos::unicode_to_cp437(c.code).value_or('?'));
  // A character that does not end before the right edge is the "$" of a
  // line that goes on.
  if (column + width > layout_.cols) {
    // A two-column character at column 79 of 80 would end at 81, so it is not drawn, and the
    // column moves to 81, which stops the caller's loop.
    column += width;
    put_dollar(row, layout_.cols - 1);
    return;
  }
  if (column >= 0) set_virtual(row, column, shown_as, c.code);
  // The right half of a wide character whose left half a shift cut off
  // shows as a blank.
  if (width == 2 && column + 1 >= 0) set_virtual(row, column + 1, ' ', column < 0 ? 0 : dos::kWideContinuation);
  column += width;
}

// A start_column of 0 draws the line from its beginning, and a negative one skips that many
// columns. Only the virtual row changes here; write_row copies it later.
void Display::draw_line_row(int row, const EditBuffer& b, LinePos line, int start_column, const EditWindow& w) {
  ScreenRow& r = vscreen_[row];
  int column = start_column;
  const int tab_offset = -start_column;
  const size_t length = b.line_length(line);
  // Past the right edge only the "$" shows, so the rest of a long line is
  // never looked at.
  for (size_t i = 0; i < length && column <= layout_.cols;) {
    const dos::TextChar c = text_.char_at(b, line, i);
    put_virtual_char(row, column, tab_offset, c);
    i += c.length;
  }
  // Blanks replace whatever the row held before. The column can still be negative if a shifted
  // line ended left of the screen, hence the lower bound of 0.
  for (int c = std::max(column, 0); c < layout_.cols; ++c) set_virtual(row, c, ' ');
  r.requested_fg = w.fg_color;
  r.requested_bg = w.bg_color;
  r.flags |= ROW_CHANGED;
}

void Display::blank_row(int row, const EditWindow& w) {
  ScreenRow& r = vscreen_[row];
  std::fill(r.text.begin(), r.text.begin() + layout_.cols, ' ');
  std::fill(r.unicode.begin(), r.unicode.begin() + layout_.cols, 0);
  r.requested_fg = w.fg_color;
  r.requested_bg = w.bg_color;
  r.flags |= ROW_CHANGED;
}

void Display::write_row(int row) {
  ScreenRow& r = vscreen_[row];
  r.fg = r.requested_fg;
  r.bg = r.requested_bg;
  dos::CellGrid& grid = screen_.grid();
  const uint8_t attribute = attribute_of(r.fg, r.bg);
  for (int c = 0; c < layout_.cols; ++c)
    grid.put(row, c, dos::Cell{static_cast<uint8_t>(r.text[c]), attribute, r.unicode[c]});
  // After the width is reduced, the grid may be wider than the layout, so the columns to the right
  // are reset.
  if (grid.cols() > layout_.cols) grid.fill(row, layout_.cols, row, grid.cols() - 1, dos::Cell{});
  // ROW_EXTENDED is kept on purpose: a later update needs it to find the row that was drawn
  // shifted.
  r.flags &= static_cast<uint8_t>(~(ROW_CHANGED | ROW_COLOR));
}

// Leaves top_line alone if the dot is already within the window's rows, unless WIN_FORCE asks for
// a new position.
void Display::frame_window(EditWindow& w) {
  const EditBuffer& b = *w.buffer;
  if (!(w.flags & WIN_FORCE)) {
    LinePos l = w.top_line;
    bool reframe = true;
    for (int i = 0; i < w.rows; ++i) {
      // The dot is tested before the header, so a dot at the buffer's end counts as visible when
      // that blank row is in the window.
      if (l == w.dot_line) {
        reframe = false;
        break;
      }
      if (l == b.header()) break;
      l = b.next_line(l);
    }
    if (!reframe) return;
  }
  // A positive force_row counts from the top, a negative one from the bottom, and 0 means the
  // middle. With 20 rows, 3 gives row 2, -1 gives row 19, 0 gives row 10, and values out of range
  // are clamped to the window.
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
    // Near the start of the buffer the walk stops at the first line, so the dot lands higher than
    // the target row.
    if (prev == b.header()) break;
    l = prev;
  }
  w.top_line = l;
  w.flags |= WIN_HARD;
  w.flags &= static_cast<uint8_t>(~WIN_FORCE);
}

void Display::draw_mode_line(EditWindow& w) {
  const int row = w.top_row + w.rows;
  if (row < 0 || row >= layout_.last_row) return;
  const EditBuffer& b = *w.buffer;
  // The fill marks the current window, so switching windows needs the mode lines of both the old
  // and the new one redrawn.
  const char fill = &w == &windows_.current() ? '=' : ' ';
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
  // Padding guarantees at least cols characters for the copy below, which cuts off a longer line.
  if (static_cast<int>(line.size()) < layout_.cols) line.append(layout_.cols - line.size(), fill);
  ScreenRow& r = vscreen_[row];
  std::copy_n(line.begin(), layout_.cols, r.text.begin());
  std::fill(r.unicode.begin(), r.unicode.begin() + layout_.cols, 0);
  r.requested_fg = 0;
  r.requested_bg = 7;
  r.flags |= ROW_CHANGED;
}

int Display::update(bool force) {
  if (!force && (input_.type_ahead() || input_.playing_macro())) return TRUE;
  if (screen_.take_resize()) garbled_ = true;
  for (auto& wp : windows_.list()) {
    EditWindow& w = *wp;
    if (!w.flags) continue;
    frame_window(w);
    // Read after frame_window, which may have just added WIN_HARD and cleared WIN_FORCE.
    const uint8_t flags = w.flags;
    // An edit within one line redraws only the dot's row; WIN_MODE is masked out because the mode
    // line is handled separately.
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
      // Here the whole window is redrawn. Once l reaches the header it stays there, so the
      // remaining rows become blank.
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

  EditWindow& cw = windows_.current();
  cursor_row_ = cw.top_row + std::max(0, rows_to(cw, cw.dot_line, cw.rows));
  cursor_col_ = text_.column_of(*cw.buffer, cw.dot_line, cw.dot_offset);
  const bool shifted = cursor_col_ >= layout_.cols - 1;
  if (shifted) {
    // With 80 columns, margin 8 and scroll size 64, column 100 gives r = 28 and a left bound of
    // 73, putting the cursor at screen column 27. The bound stays 73 up to column 143 and jumps to
    // 137 at 144, so the line shifts in steps and not at every keystroke.
    const int r = ((cursor_col_ - layout_.cols) % layout_.scroll_size) + layout_.margin;
    left_bound_ = cursor_col_ - r + 1;
    draw_line_row(cursor_row_, *cw.buffer, cw.dot_line, -left_bound_, cw);
    put_dollar(cursor_row_, 0);
    vscreen_[cursor_row_].flags |= ROW_EXTENDED | ROW_CHANGED;
  } else {
    left_bound_ = 0;
  }
  for (auto& wp : windows_.list()) {
    EditWindow& w = *wp;
    LinePos l = w.top_line;
    for (int i = 0; i < w.rows; ++i) {
      const int row = w.top_row + i;
      const bool at_end = l == w.buffer->header();
      // A row shifted by an earlier update is redrawn from column 0 unless it still holds the
      // cursor's line in the current window. Another window showing the same line is not shifted.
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

  if (garbled_) {
    // Clearing the grid below wipes every text row, so each must be copied again even if its
    // virtual row did not change.
    for (int row = 0; row < layout_.last_row; ++row) vscreen_[row].flags |= ROW_CHANGED;
    // The message line is not the text's: a full redraw keeps a message
    // shown before it, such as the first file's "[Read N lines]".
    dos::CellGrid& grid = screen_.grid();
    std::vector<dos::Cell> message;
    if (messages_.present())
      for (int col = 0; col < grid.cols(); ++col) message.push_back(grid.at(layout_.last_row, col));
    grid.clear(attribute_of(windows_.default_fg, windows_.default_bg));
    for (int col = 0; col < static_cast<int>(message.size()); ++col) grid.put(layout_.last_row, col, message[col]);
    screen_.invalidate();
    garbled_ = false;
    messages_.screen_cleared();
  }
  for (int row = 0; row < layout_.last_row; ++row) {
    if (!(vscreen_[row].flags & ROW_CHANGED)) continue;
    // Stopping here loses nothing: the rows not yet written keep ROW_CHANGED, and a later update
    // copies them.
    if (!force && input_.type_ahead()) break;
    write_row(row);
  }
  move_cursor(cursor_row_, cursor_col_ - left_bound_);
  flush();
  return TRUE;
}

void Display::tidy() {
  messages_.erase();
  move_cursor(layout_.last_row, 0);
  flush();
}

int Display::change_size(int n) {
  // The upper limit equals the number of virtual rows allocated by the constructor.
  if (n < 3 || n > layout_.row_limit + 1) {
    messages_.write("%%Screen size out of range");
    return FALSE;
  }
  if (n - 1 == layout_.last_row) return TRUE;
  // The grid is only ever enlarged here, and a refusal returns before the layout or a window has
  // changed.
  if (n > screen_.rows() && !screen_.set_rows(n)) {
    messages_.write("%%Screen size out of range");
    return FALSE;
  }
  if (n - 1 > layout_.last_row) {
    EditWindow& last = *windows_.list().back();
    // Two rows stay free below the text: for n = 30 and top_row 0 the window gets rows 0 to 27,
    // its mode line row 28, and the message line row 29.
    last.rows = n - last.top_row - 2;
    last.flags |= WIN_HARD | WIN_MODE;
  } else {
    for (size_t i = 0; i < windows_.list().size();) {
      EditWindow& w = *windows_.list()[i];
      if (w.top_row > n - 2) {
        // The index stays put after a removal, because the next window has moved into this slot.
        windows_.remove(w);
        continue;
      }
      if (w.top_row + w.rows - 1 >= n - 2) {
        // For n = 10, a window starting at row 4 keeps 4 rows, 4 to 7, with its mode line on row
        // 8.
        w.rows = n - w.top_row - 2;
        w.flags |= WIN_HARD | WIN_MODE;
      }
      ++i;
    }
  }
  // Set only now, since the choice between growing and shrinking above compares n with the old
  // value.
  layout_.last_row = n - 1;
  garbled_ = true;
  return TRUE;
}

int Display::change_width(int n) {
  // The width must fit both the allocated virtual rows and the real screen.
  if (n < 10 || n > layout_.col_limit || n > screen_.cols()) {
    messages_.write("%%Screen width out of range");
    return FALSE;
  }
  layout_.cols = n;
  layout_.margin = n / 10;
  // The minimum width of 10 gives margin 1 and scroll size 8, so the remainder taken in update
  // never divides by zero.
  layout_.scroll_size = n - 2 * layout_.margin;
  for (auto& w : windows_.list()) w->flags |= WIN_MOVE | WIN_HARD | WIN_MODE;
  garbled_ = true;
  return TRUE;
}

}  // namespace quill
