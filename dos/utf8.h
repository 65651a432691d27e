// The UTF-8 text mode (KXCHARSET=UTF-8): text bytes read as UTF-8, each
// sequence one character of one or two screen cells; bytes that are not
// UTF-8 stay single characters shown as their code page 437 glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace dos {

enum class Charset { cp437, utf8 };

// KXCHARSET=UTF-8 (or UTF8, any letter case) selects UTF-8; anything else,
// or nothing, the code page as on DOS.
Charset charset_setting(const Environment& env);

// The screen cells a code point takes: 2 for the East Asian wide and
// full-width characters and the emoji, 0 for combining marks and other
// zero-width characters, else 1.
int character_width(char32_t code_point);

// The UTF-8 form of a code point.
std::string utf8_encode(char32_t code_point);

// One character of text from byte `at` on: a valid UTF-8 sequence (the
// code point), or a single byte that is not one (`valid` false, `code` the
// byte). In code page mode every byte is a character of its own.
struct TextChar {
  size_t length = 1;
  char32_t code = 0;
  bool valid = false;
};
TextChar text_char_at(std::string_view text, size_t at, Charset charset);
// The start of the character that ends just before byte `at` (0 at 0).
size_t previous_char_start(std::string_view text, size_t at, Charset charset);

// Text for a UTF-8 terminal in the UTF-8 text mode: its UTF-8 sequences as
// they are, every other byte beyond ASCII as its code page 437 glyph.
std::string shown_as_utf8(std::string_view text);

}  // namespace dos
