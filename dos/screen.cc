#include "dos/screen.h"

#include <algorithm>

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

HeadlessScreen::HeadlessScreen(int rows, int cols, bool monochrome)
    : grid_(rows, cols), monochrome_(monochrome) {}

bool HeadlessScreen::take_resize() {
  bool was = resized_;
  resized_ = false;
  return was;
}

bool HeadlessScreen::set_rows(int rows) {
  if (rows <= 0) return false;
  grid_.resize(rows, grid_.cols());
  return true;
}

void HeadlessScreen::resize(int rows, int cols) {
  grid_.resize(rows, cols);
  resized_ = true;
}

std::string HeadlessScreen::text(int row) const { return cp437_string_to_utf8(bytes(row)); }

std::string HeadlessScreen::bytes(int row) const {
  std::string out;
  for (int c = 0; c < grid_.cols(); ++c) out += static_cast<char>(grid_.at(row, c).ch);
  return out;
}

std::string HeadlessScreen::attributes(int row) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int c = 0; c < grid_.cols(); ++c) {
    uint8_t a = grid_.at(row, c).attr;
    out += kHex[a >> 4];
    out += kHex[a & 0x0F];
  }
  return out;
}

std::string HeadlessScreen::dump() const {
  std::string out;
  for (int r = 0; r < grid_.rows(); ++r) {
    std::string line = bytes(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += cp437_string_to_utf8(line);
    out += '\n';
  }
  return out;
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

std::string render_changes(const CellGrid* previous, const CellGrid& next, bool monochrome) {
  if (previous && (previous->rows() != next.rows() || previous->cols() != next.cols())) previous = nullptr;
  std::string out;
  // Where the terminal's cursor stands; -1 when not known.
  int cursor_row = -1, cursor_col = -1;
  int current_attr = -1;
  for (int r = 0; r < next.rows(); ++r) {
    for (int c = 0; c < next.cols(); ++c) {
      const Cell cell = next.at(r, c);
      if (previous && previous->at(r, c) == cell) continue;
      if (r != cursor_row || c != cursor_col) {
        out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
      }
      if (cell.attr != current_attr) {
        out += attribute_sgr(cell.attr, monochrome);
        current_attr = cell.attr;
      }
      out += (monochrome && monochrome_hidden(cell.attr)) ? std::string_view(" ") : cp437_to_utf8(cell.ch);
      cursor_row = r;
      // After the last column the terminal's cursor waits to wrap: place it anew.
      cursor_col = c + 1 < next.cols() ? c + 1 : -1;
    }
  }
  return out;
}

}  // namespace dos
