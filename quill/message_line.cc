/*
 * Formats messages and draws them on the layout's last row, together with the echo of typed text.
 * A message is first built as a string, then written into the screen's cell grid, and update()
 * follows once the cells are set. The calls are tied together by column_: write and erase set it,
 * put and backspace move on from it, and the terminal cursor follows it.
 */
#include "quill/message_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "quill/columns.h"
#include "quill/screen_layout.h"

namespace quill {

namespace {

// Digits are produced lowest first and copied out in reverse; the do loop makes zero print as "0".
// A negative number is a minus sign and its magnitude in whatever base, so -8 in base 8 gives
// "-10". The buffer is ample, as 64 bits need at most 22 octal digits.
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
  // When the arguments run out, a numeric conversion prints 0 instead of reading past the end of
  // the list.
  auto next_number = [&]() -> long long { return arg == args.end() ? 0 : (arg++)->number; };
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char spec = format[++i];
    switch (spec) {
      // The cast keeps the low 16 bits as a signed number, so 65535 prints as -1; %D prints the
      // whole value.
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
        // The value counts hundredths. For -5 the whole part is 0 and carries no sign, so the
        // minus is added here to give "-0.05"; -250 gets its sign from the whole part, "-2.50".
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

void place_cursor(dos::Screen& screen, int row, int col) {
  const int r = std::clamp(row, 0, screen.rows() - 1);
  const int c = std::clamp(col, 0, screen.cols() - 1);
  if (screen.cursor_row() != r || screen.cursor_col() != c) screen.set_cursor(r, c);
}

void MessageLine::move_cursor() { place_cursor(screen_, layout_.last_row, column_); }

void MessageLine::erase() {
  column_ = 0;
  move_cursor();
  if (!echo_messages) return;
  dos::CellGrid& grid = screen_.grid();
  grid.fill(layout_.last_row, 0, layout_.last_row, grid.cols() - 1, dos::Cell{});
  screen_.update();
  present_ = false;
}

void MessageLine::write(std::string_view format, std::initializer_list<MessageArg> args) {
  if (!echo_messages) {
    column_ = 0;
    move_cursor();
    return;
  }
  std::string text = format_message(format, args);
  // A line feed ends what the message line can show.
  text.resize(std::min(text.size(), text.find('\n')));
  dos::CellGrid& grid = screen_.grid();
  grid.fill(layout_.last_row, 0, layout_.last_row, grid.cols() - 1, dos::Cell{});
  const int cells = grid.write_text(layout_.last_row, 0, text, dos::attr::normal, charset_, layout_.cols);
  column_ = charset_ == dos::Charset::utf8 ? cells : static_cast<int>(text.size());
  move_cursor();
  screen_.update();
  present_ = true;
}

void MessageLine::force(std::string_view format, std::initializer_list<MessageArg> args) {
  const bool saved = echo_messages;
  echo_messages = true;
  write(format, args);
  echo_messages = saved;
}

void MessageLine::put(std::string_view text) {
  dos::CellGrid& grid = screen_.grid();
  for (size_t i = 0; i < text.size();) {
    const dos::TextChar c = dos::text_char_at(text, i, charset_);
    i += c.length;
    const int cells = c.valid && c.code >= 0x80 ? advance_column(0, c) : 1;
    // Past the right edge nothing is drawn but the column still advances, so a later backspace
    // first takes back the cells that were not shown.
    if (column_ + cells <= layout_.cols)
      grid.put_char(layout_.last_row, column_, c.code, c.valid, dos::attr::normal);
    column_ += cells;
  }
  move_cursor();
  screen_.update();
}

void MessageLine::backspace(int cells) {
  dos::CellGrid& grid = screen_.grid();
  for (int i = 0; i < cells && column_ > 0; ++i) {
    --column_;
    if (column_ < layout_.cols) grid.put(layout_.last_row, column_, dos::Cell{});
  }
  move_cursor();
  screen_.update();
}

void MessageLine::screen_cleared() {
  if (!present_) column_ = 0;
}

}  // namespace quill
