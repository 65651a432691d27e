// The screen kept in memory for tests.
#include <string>

#include "dos/cp437.h"
#include "dos/screen.h"

namespace dos {

// Holds the screen as a grid of cells and turns its rows into strings: readable text, raw
// character bytes or attributes in hex. dump() builds on text_of(), and resize() sets a flag that
// take_resize() reports once and clears.
HeadlessScreen::HeadlessScreen(int rows, int cols, bool monochrome)
    : grid_(rows, cols), monochrome_(monochrome) {}

bool HeadlessScreen::take_resize() {
  bool was = resized_;
  resized_ = false;
  return was;
}

// Keeps the width and, unlike resize(), does not set the resize flag.
bool HeadlessScreen::set_rows(int rows) {
  if (rows <= 0) return false;
  grid_.resize(rows, grid_.cols());
  return true;
}

void HeadlessScreen::resize(int rows, int cols) {
  grid_.resize(rows, cols);
  resized_ = true;
}

std::string HeadlessScreen::text(int row) const { return text_of(row, grid_.cols()); }

std::string HeadlessScreen::text_of(int row, int cols) const {
  std::string out;
  for (int c = 0; c < cols; ++c) {
    const Cell cell = grid_.at(row, c);
    // Skipped cells add nothing, so a string index need not equal a column.
    if (cell.continuation()) continue;
    out += cell.unicode ? utf8_encode(cell.unicode) : std::string(cp437_to_utf8(cell.ch));
  }
  return out;
}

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
    // High digit first: 0x1F gives "1F", and column c starts at index 2 * c.
    out += kHex[a >> 4];
    out += kHex[a & 0x0F];
  }
  return out;
}

std::string HeadlessScreen::dump() const {
  std::string out;
  for (int r = 0; r < grid_.rows(); ++r) {
    // Trailing spaces are dropped whatever their attribute; a blank row leaves only its newline.
    int used = grid_.cols();
    while (used > 0 && grid_.at(r, used - 1).ch == ' ' && !grid_.at(r, used - 1).unicode) --used;
    out += text_of(r, used);
    out += '\n';
  }
  return out;
}

}  // namespace dos
