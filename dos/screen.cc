#include "dos/screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/cp437.h"

namespace dos {

CellGrid::CellGrid(int rows, int cols)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)), cells_(static_cast<size_t>(rows_ * cols_)) {}

Cell CellGrid::at(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
  return cells_[static_cast<size_t>(row * cols_ + col)];
}

void CellGrid::put(int row, int col, Cell cell) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  cells_[static_cast<size_t>(row * cols_ + col)] = cell;
}

void CellGrid::write(int row, int col, std::string_view bytes, uint8_t attribute) {
  for (char c : bytes) put(row, col++, Cell{static_cast<uint8_t>(c), attribute});
}

int CellGrid::put_char(int row, int col, char32_t code, bool valid_utf8, uint8_t attribute) {
  if (!valid_utf8 || code < 0x80) {
    put(row, col, Cell{static_cast<uint8_t>(code), attribute});
    return 1;
  }
  const uint8_t shown_as = unicode_to_cp437(code).value_or('?');
  if (character_width(code) < 2) {
    put(row, col, Cell{shown_as, attribute, code});
    return 1;
  }
  if (col + 1 >= cols_) {
    put(row, col, Cell{' ', attribute});
    return 1;
  }
  put(row, col, Cell{shown_as, attribute, code});
  put(row, col + 1, Cell{' ', attribute, kWideContinuation});
  return 2;
}

int CellGrid::write_text(int row, int col, std::string_view text, uint8_t attribute, Charset charset, int width) {
  if (charset == Charset::cp437) {
    const size_t n = width < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(width));
    write(row, col, text.substr(0, n), attribute);
    return static_cast<int>(n);
  }
  const int end = width < 0 ? cols_ : std::min(cols_, col + width);
  int at = col;
  for (size_t i = 0; i < text.size() && at < end;) {
    TextChar c = text_char_at(text, i, charset);
    if (c.valid && character_width(c.code) == 2 && at + 1 >= end) break;
    at += put_char(row, at, c.code, c.valid, attribute);
    i += c.length;
  }
  return at - col;
}

void CellGrid::fill(int top, int left, int bottom, int right, Cell cell) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[static_cast<size_t>(r * cols_ + c)] = cell;
}

void CellGrid::clear(uint8_t attribute) { std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute}); }

void CellGrid::scroll(int top, int bottom, int count, uint8_t attribute) {
  scroll(top, 0, bottom, cols_ - 1, count, attribute);
}

void CellGrid::scroll(int top, int left, int bottom, int right, int count, uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const Cell blank{' ', attribute};
  if (count == 0 || count >= height || -count >= height) {
    fill(top, left, bottom, right, blank);
    return;
  }
  auto row_span = [&](int r) { return cells_.begin() + r * cols_ + left; };
  const int width = right - left + 1;
  if (count > 0) {
    for (int r = top; r + count <= bottom; ++r) std::copy_n(row_span(r + count), width, row_span(r));
    fill(bottom - count + 1, left, bottom, right, blank);
  } else {
    const int n = -count;
    for (int r = bottom; r - n >= top; --r) std::copy_n(row_span(r - n), width, row_span(r));
    fill(top, left, top + n - 1, right, blank);
  }
}

void CellGrid::resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  cells_.assign(static_cast<size_t>(rows_ * cols_), Cell{});
}

namespace {

// CGA numbers red 4 and blue 1, ANSI red 1 and blue 4.
int ansi_colour(int cga) { return (cga & 1) << 2 | (cga & 2) | (cga & 4) >> 2; }

}  // namespace

bool monochrome_hidden(uint8_t attribute) { return (attribute & 0x77) == 0; }

std::string attribute_sgr(uint8_t attribute, bool monochrome) {
  const int foreground = attribute & 7;
  const int background = attribute >> 4 & 7;
  const bool bright = attribute & attr::bright;
  const bool blink = attribute & attr::blink;
  std::string sgr = "\x1b[0";
  if (monochrome) {
    if (monochrome_hidden(attribute)) return sgr + "m";
    if (bright) sgr += ";1";
    if (blink) sgr += ";5";
    if (background == 7 && foreground == 0)
      sgr += ";7";
    else if (foreground == 1)
      sgr += ";4";
    return sgr + "m";
  }
  if (bright) sgr += ";1";
  if (blink) sgr += ";5";
  sgr += bright ? ";9" : ";3";
  sgr += static_cast<char>('0' + ansi_colour(foreground));
  sgr += ";4";
  sgr += static_cast<char>('0' + ansi_colour(background));
  return sgr + "m";
}

namespace {

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// A relative move of n cells ("\x1b[nX", the count left out for 1).
std::string relative(int n, char final_byte) {
  if (n == 0) return {};
  std::string out = "\x1b[";
  if (n > 1) out += std::to_string(n);
  return out + final_byte;
}

// The shortest sequence that moves the cursor from (row, col) to (r, c).
// A row of -1 is not known; a column of -1 is the cursor waiting to wrap
// after the last column, from where only the row is sure.
std::string shortest_move(int row, int col, int r, int c) {
  // "\x1b[H" is the top left corner, a column left out is the first.
  std::string best = "\x1b[";
  if (r > 0 || c > 0) best += std::to_string(r + 1);
  if (c > 0) best += ";" + std::to_string(c + 1);
  best += "H";
  auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row < 0) return best;
  // Horizontal part from a known column: forward, backspaces, back.
  auto across = [&](int from) {
    if (from <= c) return relative(c - from, 'C');
    if (from - c <= 3) return std::string(static_cast<size_t>(from - c), '\b');
    return relative(from - c, 'D');
  };
  if (col >= 0) {
    const std::string sideways = across(col);
    if (row == r) consider(sideways);
    // Up and down keep the column.
    else consider(relative(std::abs(r - row), r > row ? 'B' : 'A') + sideways);
  }
  if (row == r) consider("\r" + relative(c, 'C'));
  // The next row of the grid is never the terminal's last, so LF never
  // scrolls.
  if (row + 1 == r) consider("\r\n" + relative(c, 'C'));
  return best;
}

// Builds the output of render_changes, tracking what the terminal shows.
class Renderer {
 public:
  Renderer(const CellGrid& next, const RenderOptions& options, const RenderState& state)
      : next_(next), options_(options), cursor_row_(state.cursor_row), cursor_col_(state.cursor_col),
        attribute_(state.attribute) {}

  RenderState state() const { return {attribute_, cursor_row_, cursor_col_}; }

  std::string render(const CellGrid* previous) {
    const int cols = next_.cols();
    std::vector<Cell> shown(static_cast<size_t>(cols));
    std::vector<bool> known(static_cast<size_t>(cols));
    // What the terminal shows once rows have been scrolled: the previous
    // grid with some rows moved, and rows scrolled in unknown.
    std::vector<int> source_row(static_cast<size_t>(next_.rows()), -1);
    if (previous) {
      for (int r = 0; r < next_.rows(); ++r) source_row[r] = r;
      if (options_.scroll_rows) scroll(*previous, source_row);
    }
    for (int r = 0; r < next_.rows(); ++r) {
      const int from = source_row[r];
      for (int c = 0; c < cols; ++c) {
        if (from >= 0) shown[c] = previous->at(from, c);
        known[c] = from >= 0;
      }
      if (from >= 0 && options_.shift_cells) shift(r, shown, known);
      draw_row(r, shown, known);
    }
    return out_;
  }

  int rows_drawn() const { return rows_drawn_; }
  int last_row_drawn() const { return last_row_drawn_; }

  // Moves the cursor the shortest way the terminal's known position allows.
  void move_to(int r, int c) {
    if (cursor_row_ == r && cursor_col_ == c) return;
    out_ += shortest_move(cursor_row_, cursor_col_, r, c);
    cursor_row_ = r;
    cursor_col_ = c;
  }

 private:
  bool differs(int r, int c, const std::vector<Cell>& shown, const std::vector<bool>& known) const {
    return !known[c] || !(shown[c] == next_.at(r, c));
  }

  // An insertion or deletion of up to 8 cells at the first difference,
  // taken when it leaves fewer cells to write than the row has changed.
  void shift(int r, std::vector<Cell>& shown, std::vector<bool>& known) {
    const int cols = next_.cols();
    // A terminal shifts cells, not characters: a wide character would be
    // cut in two.
    for (int i = 0; i < cols; ++i)
      if (shown[i].continuation() || next_.at(r, i).continuation()) return;
    int p = 0;
    while (p < cols && shown[p] == next_.at(r, p)) ++p;
    if (p == cols) return;
    int changed = 0;
    for (int i = p; i < cols; ++i) changed += !(shown[i] == next_.at(r, i));
    int best_cost = changed - 4;  // a shift costs about four bytes more
    int best_k = 0;
    bool best_insert = false;
    for (int k = 1; k <= 8 && cols - p - k >= 4; ++k) {
      for (bool insert : {true, false}) {
        int cost = k;  // the cells the shift leaves unknown
        for (int i = p; i + k < cols && cost < best_cost; ++i)
          cost += insert ? !(next_.at(r, i + k) == shown[i]) : !(next_.at(r, i) == shown[i + k]);
        if (cost < best_cost) best_cost = cost, best_k = k, best_insert = insert;
      }
    }
    if (best_k == 0) return;
    const int k = best_k;
    move_to(r, p);
    drawing(r);
    out_ += "\x1b[";
    if (k > 1) out_ += std::to_string(k);
    out_ += best_insert ? '@' : 'P';
    if (best_insert) {
      for (int i = cols - 1; i >= p + k; --i) shown[i] = shown[i - k];
      for (int i = p; i < p + k; ++i) known[i] = false;
    } else {
      for (int i = p; i + k < cols; ++i) shown[i] = shown[i + k];
      for (int i = cols - k; i < cols; ++i) known[i] = false;
    }
  }

  // Cells to write for a row showing `shown` (row `from` of the previous
  // grid, or unknown when -1) to become row r of the next grid: about the
  // bytes it costs.
  int row_cost(const CellGrid& previous, int from, int r) const {
    const int cols = next_.cols();
    int cost = 0;
    if (from < 0) {
      int end = cols;
      while (end > 0 && next_.at(r, end - 1) == Cell{}) --end;
      return end + 3;
    }
    for (int c = 0; c < cols; ++c) cost += !(previous.at(from, c) == next_.at(r, c));
    return cost;
  }

  bool rows_equal(const CellGrid& previous, int from, int r) const {
    for (int c = 0; c < next_.cols(); ++c)
      if (!(previous.at(from, c) == next_.at(r, c))) return false;
    return true;
  }

  // When rows of the previous grid stand shifted up or down in the next,
  // scrolls the band that holds them with a scrolling region, if that
  // saves more than it costs. `source_row` tells, for each row, which
  // previous row the terminal shows there afterwards (-1: blank, unknown).
  void scroll(const CellGrid& previous, std::vector<int>& source_row) {
    const int rows = next_.rows();
    if (rows < 3) return;
    std::vector<int> base(static_cast<size_t>(rows));
    int changed = 0;
    for (int r = 0; r < rows; ++r) changed += (base[r] = row_cost(previous, r, r)) > 0;
    if (changed < 2) return;
    int best_gain = 0, best_top = 0, best_bottom = 0, best_shift = 0;
    for (int k = -(rows - 2); k <= rows - 2; ++k) {
      if (k == 0) continue;
      // Runs of rows r whose next content is the previous row r + k.
      for (int a = std::max(0, -k); a < rows && a + k < rows;) {
        if (!rows_equal(previous, a + k, a)) {
          ++a;
          continue;
        }
        int b = a;
        while (b + 1 < rows && b + 1 + k < rows && rows_equal(previous, b + 1 + k, b + 1)) ++b;
        // Up by k: the band [a, b + k]; down by -k: the band [a + k, b].
        const int top = k > 0 ? a : a + k, bottom = k > 0 ? b + k : b;
        int gain = 0;
        for (int r = top; r <= bottom; ++r) {
          const int from = r + k >= top && r + k <= bottom ? r + k : -1;
          gain += base[r] - row_cost(previous, from, r);
        }
        if (gain > best_gain) best_gain = gain, best_top = top, best_bottom = bottom, best_shift = k;
        a = b + 1;
      }
    }
    // Setting and resetting the region and the scroll, and a cursor placed
    // anew afterwards.
    constexpr int kScrollCost = 24;
    if (best_gain <= kScrollCost) return;
    const int n = std::abs(best_shift);
    out_ += "\x1b[" + std::to_string(best_top + 1) + ";" + std::to_string(best_bottom + 1) + "r";
    out_ += "\x1b[" + (n > 1 ? std::to_string(n) : std::string()) + (best_shift > 0 ? "S" : "T");
    out_ += "\x1b[r";
    rows_drawn_ += 2;  // the band is more than one row
    // Setting the region homes the cursor; rows scrolled in are blank in a
    // colour that depends on the terminal.
    cursor_row_ = cursor_col_ = -1;
    for (int r = best_top; r <= best_bottom; ++r) {
      const int from = r + best_shift;
      source_row[r] = from >= best_top && from <= best_bottom ? from : -1;
    }
  }

  void draw_row(int r, const std::vector<Cell>& shown, const std::vector<bool>& known) {
    const int cols = next_.cols();
    // From blank_from on, the row is blanks of one attribute.
    int blank_from = cols;
    const Cell last = next_.at(r, cols - 1);
    if ((last.ch == ' ' || last.ch == 0) && !last.unicode)
      while (blank_from > 0 && next_.at(r, blank_from - 1) == last) --blank_from;
    for (int c = 0; c < cols; ++c) {
      // A wide character is drawn whole, from its first cell, when either
      // of its cells changed; its continuation cell is never drawn alone.
      if (wide_at(r, c)) {
        if (!differs(r, c, shown, known) && !differs(r, c + 1, shown, known)) continue;
      } else if (next_.at(r, c).continuation() && c > 0 && wide_at(r, c - 1)) {
        continue;
      } else if (!differs(r, c, shown, known)) {
        continue;
      }
      if (c >= blank_from && cols - c > 3 && erasable(last.attr)) {
        move_to(r, c);
        drawing(r);
        set_attribute(last.attr);
        out_ += "\x1b[K";
        return;
      }
      if (cursor_row_ == r && cursor_col_ >= 0 && cursor_col_ < c) write_gap(r, c, shown, known);
      move_to(r, c);
      put(r, c);
    }
  }

  // Writes the unchanged cells between the cursor and `c` when that is
  // shorter than moving over them.
  void write_gap(int r, int c, const std::vector<Cell>& shown, const std::vector<bool>& known) {
    const int n = c - cursor_col_;
    const int move_cost = n == 1 ? 3 : 3 + digits(n);
    int bytes = 0;
    for (int i = cursor_col_; i < c; ++i) {
      const Cell cell = next_.at(r, i);
      if (differs(r, i, shown, known) || cell.attr != attribute_ || cell.unicode) return;
      bytes += static_cast<int>(glyph(cell).size());
      if (bytes > move_cost) return;
    }
    for (int i = cursor_col_; i < c; ++i) put(r, i);
  }

  bool erasable(uint8_t attribute) const {
    // Erasing fills with the background colour only: no blink, and on the
    // monochrome adapter nothing but the plain attributes.
    if (options_.monochrome) {
      const std::string sgr = attribute_sgr(attribute, true);
      return sgr == "\x1b[0m";
    }
    return !(attribute & attr::blink);
  }

  // A double-width character with room for its continuation cell.
  bool wide_at(int r, int c) const {
    const Cell cell = next_.at(r, c);
    return cell.unicode && !cell.continuation() && character_width(cell.unicode) == 2 && c + 1 < next_.cols() &&
           next_.at(r, c + 1).continuation();
  }

  std::string_view glyph(Cell cell) const {
    if (options_.monochrome && monochrome_hidden(cell.attr)) return " ";
    return cp437_to_utf8(cell.ch);
  }

  void drawing(int r) {
    if (r != last_row_drawn_) ++rows_drawn_, last_row_drawn_ = r;
  }

  void put(int r, int c) {
    drawing(r);
    const Cell cell = next_.at(r, c);
    set_attribute(cell.attr);
    int cells = 1;
    if (!cell.unicode) {
      out_ += glyph(cell);
    } else if (options_.monochrome && monochrome_hidden(cell.attr)) {
      cells = wide_at(r, c) ? 2 : 1;
      out_.append(static_cast<size_t>(cells), ' ');
    } else if (cell.continuation()) {
      out_ += ' ';  // the half of a character whose first half is gone
    } else {
      const int width = character_width(cell.unicode);
      if (width == 2 && !wide_at(r, c)) {
        out_ += ' ';
      } else {
        // A combining mark is shown on a blank of its own.
        if (width == 0) out_ += ' ';
        out_ += utf8_encode(cell.unicode);
        cells = width == 2 ? 2 : 1;
      }
    }
    cursor_row_ = r;
    // After the last column the terminal's cursor waits to wrap.
    cursor_col_ = c + cells < next_.cols() ? c + cells : -1;
  }

  void set_attribute(uint8_t attribute) {
    if (attribute_ == attribute) return;
    if (attribute_ < 0 || options_.monochrome) {
      out_ += attribute_sgr(attribute, options_.monochrome);
      attribute_ = attribute;
      return;
    }
    const uint8_t old = static_cast<uint8_t>(attribute_);
    std::string params;
    auto add = [&](const std::string& p) {
      if (!params.empty()) params += ';';
      params += p;
    };
    const bool bright = attribute & attr::bright, was_bright = old & attr::bright;
    const bool blink = attribute & attr::blink, was_blink = old & attr::blink;
    if (bright != was_bright) add(bright ? "1" : "22");
    if (blink != was_blink) add(blink ? "5" : "25");
    if (bright != was_bright || (attribute & 7) != (old & 7))
      add((bright ? "9" : "3") + std::to_string(ansi_colour(attribute & 7)));
    if ((attribute >> 4 & 7) != (old >> 4 & 7)) add("4" + std::to_string(ansi_colour(attribute >> 4 & 7)));
    out_ += "\x1b[" + params + "m";
    attribute_ = attribute;
  }

  const CellGrid& next_;
  RenderOptions options_;
  std::string out_;
  int cursor_row_, cursor_col_;
  int attribute_;
  int rows_drawn_ = 0;
  int last_row_drawn_ = -1;
};

}  // namespace

namespace {

struct Rendered {
  std::string bytes;
  int rows_drawn = 0;
  int last_row_drawn = -1;
};

Rendered render_cells(const CellGrid* previous, const CellGrid& next, const RenderOptions& options,
                      RenderState& state) {
  if (previous && (previous->rows() != next.rows() || previous->cols() != next.cols())) previous = nullptr;
  if (next.rows() == 0 || next.cols() == 0) return {};
  Renderer renderer(next, options, state);
  Rendered out{renderer.render(previous), renderer.rows_drawn(), renderer.last_row_drawn()};
  state = renderer.state();
  return out;
}

}  // namespace

std::string render_changes(const CellGrid* previous, const CellGrid& next, const RenderOptions& options,
                           RenderState& state) {
  return render_cells(previous, next, options, state).bytes;
}

std::string render_changes(const CellGrid* previous, const CellGrid& next, const RenderOptions& options) {
  RenderState state;
  return render_changes(previous, next, options, state);
}

std::string render_update(const CellGrid* previous, const CellGrid& next, const RenderOptions& options,
                          RenderState& state, CursorPlace cursor, bool cursor_was_visible) {
  std::string frame;
  if (!previous) {
    // A full redraw starts from a cleared screen.
    frame = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    state = RenderState{-1, 0, 0};
  }
  const Rendered cells = render_cells(previous, next, options, state);
  // The cursor is hidden while cells are drawn away from the row it stays
  // on, so that it does not flicker across the screen; typing into a line
  // needs no hiding.
  const bool elsewhere = cells.rows_drawn > 1 || (cells.rows_drawn == 1 && cells.last_row_drawn != cursor.row);
  const bool hide = previous && elsewhere && cursor_was_visible;
  if (hide) frame = "\x1b[?25l";
  frame += cells.bytes;
  const bool hidden = !previous || hide || !cursor_was_visible;
  if (cursor.visible) {
    if (state.cursor_row != cursor.row || state.cursor_col != cursor.col) {
      frame += shortest_move(state.cursor_row, state.cursor_col, cursor.row, cursor.col);
      state.cursor_row = cursor.row;
      state.cursor_col = cursor.col;
    }
    if (hidden) frame += "\x1b[?25h";
  } else if (!hidden) {
    frame += "\x1b[?25l";
  }
  return frame;
}

std::string render_changes(const CellGrid* previous, const CellGrid& next, bool monochrome) {
  RenderOptions options;
  options.monochrome = monochrome;
  return render_changes(previous, next, options);
}

}  // namespace dos
