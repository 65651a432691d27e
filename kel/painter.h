// The terminal output layer of the shell: character attributes, cursor
// moves and clearing as ANSI.SYS escape sequences, and the frame glyphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kel/config.h"
#include "kel/tty.h"

namespace kel {

// Terminal attributes, summed.
namespace look {
enum Look : int { normal = 0, bold = 1, underline = 2, blink = 4, reverse = 8 };
}

// The escape sequences for an attribute sum; `in_frame` tells the frame
// drawing apart for the sum 9.
std::string attribute_sequence(int sum, bool in_frame = false);

// Collects the bytes of one drawing and sends them in one write.
class Painter {
 public:
  explicit Painter(const GlyphTable& glyphs) : glyphs_(glyphs) {}
  Painter& attribute(int sum, bool in_frame = false);
  // Cursor to column x, row y (both from 1).
  Painter& at(int x, int y);
  Painter& text(std::string_view s);
  // A name in exactly `width` columns (Tty::write_text).
  Painter& name(std::string_view s, size_t width);
  // Letters 'a'-'v' drawn as the configured glyphs.
  Painter& frame(std::string_view letters);
  Painter& clear();
  Painter& home();
  Painter& bell();
  void send(Tty& tty);

 private:
  const GlyphTable& glyphs_;
  // The bytes before each name, and the name.
  struct Piece {
    std::string before;
    std::string name;
    size_t width;
  };
  std::vector<Piece> pieces_;
  std::string out_;
};

// A string cut or padded with blanks to `width`.
std::string fit(std::string_view s, size_t width);

}  // namespace kel
