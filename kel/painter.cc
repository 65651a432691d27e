/*
 * Gathers escape sequences, text and glyphs in one buffer. A name closes the buffer as a piece,
 * because the Tty fits names to their width itself; send then plays pieces and names in the order
 * they were added.
 */
#include "kel/painter.h"

#include <utility>

namespace kel {

std::string attribute_sequence(int sum, bool in_frame) {
  // The reset comes first so that attributes do not add up. Sums without a case, such as 0 or 3,
  // give the reset alone.
  std::string s = "\x1b[0m";
  const char* code = nullptr;
  switch (sum) {
    case 1:
      code = "1";
      break;
    case 2:
      code = "4";
      break;
    case 4:
    case 12:
      code = "5";
      break;
    case 5:
      code = "1;5";
      break;
    case 8:
      code = "7";
      break;
    case 9:
      // Bold plus reverse keeps one of the two: bold in the frame, reverse in text.
      code = in_frame ? "1" : "7";
      break;
    default:
      break;
  }
  if (code) s += std::string("\x1b[") + code + "m";
  return s;
}

Painter& Painter::attribute(int sum, bool in_frame) {
  out_ += attribute_sequence(sum, in_frame);
  return *this;
}

Painter& Painter::at(int x, int y) {
  // The sequence takes the row first: at(18, 3) gives "3;18f".
  out_ += "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "f";
  return *this;
}

Painter& Painter::text(std::string_view s) {
  out_ += s;
  return *this;
}

Painter& Painter::name(std::string_view s, size_t width) {
  pieces_.push_back({std::move(out_), std::string(s), width});
  // A moved-from string has no certain content, so it is emptied explicitly.
  out_.clear();
  return *this;
}

Painter& Painter::frame(std::string_view letters) {
  for (char c : letters) out_ += (c >= 'a' && c <= 'v') ? static_cast<char>(glyphs_[c]) : c;
  return *this;
}

Painter& Painter::clear() {
  out_ += "\x1b[2J\x1b[f";
  return *this;
}

Painter& Painter::home() {
  out_ += "\x1b[f";
  return *this;
}

Painter& Painter::bell() {
  out_ += static_cast<char>(kBell);
  return *this;
}

void Painter::send(Tty& tty) {
  for (const Piece& piece : pieces_) {
    if (!piece.before.empty()) tty.write_unshown(piece.before);
    tty.write_text(piece.name, piece.width);
  }
  // The last write shows what the names drew.
  if (!out_.empty() || !pieces_.empty()) tty.write(out_);
  // Emptied so that the same Painter can collect the next drawing.
  pieces_.clear();
  out_.clear();
}

std::string fit(std::string_view s, size_t width) {
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

}  // namespace kel
