/*
 * Interprets output bytes as ANSI.SYS would, turning them into cells, cursor moves and attributes
 * on a screen, and splits key presses into DOS input bytes. Output runs through a state machine
 * whose state and collected parameters are members, so a sequence may be spread over several
 * writes. A final byte hands the parameters to finish_sequence; plain bytes go to control or
 * put_glyph. Cursor changes pass through move_to, which keeps them inside the grid.
 */
#include "dos/console.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace dos {

namespace {

// ANSI numbers red 1 and blue 4, the PC's attributes red 4 and blue 1.
uint8_t cga_colour(int ansi) { return static_cast<uint8_t>((ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2); }

// Parameter characters past this length are dropped while the sequence is still consumed, so an
// endless one cannot grow the string.
constexpr size_t kLongestParameters = 64;

// Splits at semicolons, and a missing number counts as 0: ";5" gives 0 and 5, and empty text gives
// a single 0, so callers may read the first value unchecked. Other characters are skipped, so "=7"
// gives 7. The cap of 9999 keeps long digit runs from overflowing.
std::vector<int> numbers(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';')
      values.push_back(0);
    else if (c >= '0' && c <= '9')
      values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
  }
  return values;
}

}  // namespace

AnsiEmulator::AnsiEmulator(Screen& screen) : screen_(screen) {}

void AnsiEmulator::write(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::text:
        if (b == 0x1B)
          state_ = State::escape;
        else if (b == 7 || b == 8 || b == 9 || b == 10 || b == 13)
          control(b);
        else
          put_glyph(b);
        break;
      case State::escape:
        if (b == '[') {
          state_ = State::csi;
          parameters_.clear();
        } else {
          // Not a sequence: the ESC is dropped and the byte taken as text.
          state_ = State::text;
          // The state is already text, so this nested call handles the byte afresh, and an ESC
          // here can begin a new sequence.
          write(std::string_view(&ch, 1));
        }
        break;
      case State::csi:
        if ((b >= '0' && b <= '9') || b == ';' || b == '=' || b == '?') {
          if (parameters_.size() < kLongestParameters) parameters_ += ch;
        } else if (b == '"') {
          // Letters inside the quotes must not end the sequence, so they are skipped until the
          // closing quote.
          state_ = State::quoted;  // a string of a key reassignment
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::text;
          finish_sequence(ch);
        } else {
          state_ = State::text;
          write(std::string_view(&ch, 1));
        }
        break;
      case State::quoted:
        if (b == '"') state_ = State::csi;
        break;
    }
  }
}

void AnsiEmulator::move_to(int row, int col) {
  CellGrid& g = screen_.grid();
  // The inner max keeps the upper bound from dropping below 0 on an empty grid, which std::clamp
  // does not permit.
  screen_.set_cursor(std::clamp(row, 0, std::max(g.rows() - 1, 0)), std::clamp(col, 0, std::max(g.cols() - 1, 0)));
}

void AnsiEmulator::line_feed() {
  CellGrid& g = screen_.grid();
  const int row = screen_.cursor_row();
  if (row + 1 < g.rows())
    move_to(row + 1, screen_.cursor_col());
  else
    g.scroll(0, g.rows() - 1, 1, attribute_);
}

void AnsiEmulator::put_glyph(uint8_t byte) {
  CellGrid& g = screen_.grid();
  move_to(screen_.cursor_row(), screen_.cursor_col());
  const int row = screen_.cursor_row(), col = screen_.cursor_col();
  g.put(row, col, Cell{byte, attribute_});
  // With wrap off the cursor stays in the last column, so the next glyph overwrites this one.
  if (col + 1 < g.cols()) {
    move_to(row, col + 1);
  } else if (wrap_) {
    move_to(row, 0);
    line_feed();
  }
}

void AnsiEmulator::write_text(std::string_view text, int width, Charset charset) {
  if (charset == Charset::cp437) {
    std::string cut(text.substr(0, static_cast<size_t>(std::max(width, 0))));
    cut.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    write(cut);
    return;
  }
  CellGrid& g = screen_.grid();
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    const TextChar c = text_char_at(text, i, charset);
    i += c.length;
    // ASCII and invalid bytes take one cell and go straight to put_glyph, so control codes draw
    // here instead of acting.
    if (!c.valid || c.code < 0x80) {
      if (used + 1 > width) break;
      put_glyph(static_cast<uint8_t>(c.code));
      ++used;
      continue;
    }
    const int cells = std::max(1, character_width(c.code));
    // A double-width character with one cell left is not split; the loop at the end fills that
    // cell with a blank.
    if (used + cells > width) break;
    move_to(screen_.cursor_row(), screen_.cursor_col());
    const int row = screen_.cursor_row(), col = screen_.cursor_col();
    const int took = g.put_char(row, col, c.code, true, attribute_);
    used += took;
    if (col + took < g.cols()) {
      move_to(row, col + took);
    } else if (wrap_) {
      move_to(row, 0);
      line_feed();
    }
  }
  for (; used < width; ++used) put_glyph(' ');
}

void AnsiEmulator::control(uint8_t byte) {
  switch (byte) {
    case 7:
      screen_.bell();
      break;
    case 8:
      move_to(screen_.cursor_row(), screen_.cursor_col() - 1);
      break;
    case 9:  // DOS expands a tab to blanks up to the next multiple of eight
      do put_glyph(' ');
      while (screen_.cursor_col() % 8 != 0);
      break;
    case 10:
      line_feed();
      break;
    case 13:
      move_to(screen_.cursor_row(), 0);
      break;
  }
}

void AnsiEmulator::select_graphic_rendition() {
  for (int p : numbers(parameters_)) {
    if (p == 0) {
      bold_ = underline_ = blink_ = reverse_ = concealed_ = false;
      foreground_ = 7;
      background_ = 0;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 4) {
      underline_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      concealed_ = true;
    } else if (p >= 30 && p <= 37) {
      foreground_ = cga_colour(p - 30);
      // Underline replaces the foreground with 1 further down, so a new colour must cancel it to
      // be seen.
      underline_ = false;
    } else if (p >= 40 && p <= 47) {
      background_ = cga_colour(p - 40);
    }
  }
  uint8_t fg = underline_ ? 1 : foreground_;
  uint8_t bg = background_;
  // Concealing comes after the swap so that it copies the final background. For 1;33;44 the
  // colours are 6 and 1, giving 0x16, and bold makes it 0x1E.
  if (reverse_) std::swap(fg, bg);
  if (concealed_) fg = bg;
  attribute_ = static_cast<uint8_t>(bg << 4 | fg | (bold_ ? attr::bright : 0) | (blink_ ? attr::blink : 0));
}

void AnsiEmulator::finish_sequence(char final_byte) {
  CellGrid& g = screen_.grid();
  const std::vector<int> p = numbers(parameters_);
  const int n = std::max(p[0], 1);
  const int row = screen_.cursor_row(), col = screen_.cursor_col();
  const Cell blank{' ', attribute_};
  const bool private_mode = !parameters_.empty() && (parameters_[0] == '=' || parameters_[0] == '?');
  switch (final_byte) {
    case 'H':
    case 'f':
      // Positions arrive 1-based, with missing or zero meaning 1, so ESC[;5H lands on row 0,
      // column 4.
      move_to(std::max(p[0], 1) - 1, (p.size() > 1 ? std::max(p[1], 1) : 1) - 1);
      break;
    case 'A': move_to(row - n, col); break;
    case 'B': move_to(row + n, col); break;
    case 'C': move_to(row, col + n); break;
    case 'D': move_to(row, col - n); break;
    case 's':
      saved_row_ = row;
      saved_col_ = col;
      break;
    case 'u': move_to(saved_row_, saved_col_); break;
    case 'J':
      if (p[0] == 2) {
        g.clear(attribute_);
        // The terminal is erased too, with whatever a program left on it.
        screen_.invalidate();
        move_to(0, 0);
      } else if (p[0] == 0) {
        g.fill(row, col, row, g.cols() - 1, blank);
        g.fill(row + 1, 0, g.rows() - 1, g.cols() - 1, blank);
      } else if (p[0] == 1) {
        g.fill(0, 0, row - 1, g.cols() - 1, blank);
        g.fill(row, 0, row, col, blank);
      }
      break;
    case 'K':
      if (p[0] == 0)
        g.fill(row, col, row, g.cols() - 1, blank);
      else if (p[0] == 1)
        g.fill(row, 0, row, col, blank);
      else if (p[0] == 2)
        g.fill(row, 0, row, g.cols() - 1, blank);
      break;
    case 'm': select_graphic_rendition(); break;
    case 'h':
    case 'l':
      if (private_mode && p[0] == 7) wrap_ = final_byte == 'h';
      break;
    default:
      break;
  }
}

void Console::write(std::string_view bytes) {
  ansi_.write(bytes);
  screen_.update();
}

// An extended key gives two bytes; its scan code waits in pending_scan_, where -1 means none,
// because the next call must return it before another key is read.
uint8_t Console::read_char() {
  if (pending_scan_ >= 0) {
    auto scan_code = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan_code;
  }
  PcKey key = keys_.read_key();
  if (key.extended()) {
    pending_scan_ = key.scan;
    return 0;
  }
  return key.ch;
}

// A held scan code counts as ready, or a polling program would miss the second half of an extended
// key.
bool Console::char_ready() { return pending_scan_ >= 0 || keys_.key_ready(); }

bool standard_output_is_terminal() { return ::isatty(1) == 1; }

}  // namespace dos
