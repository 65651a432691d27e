/*
 * Translates between single bytes of code page 437, Unicode code points and UTF-8. One 256-entry
 * glyph string is the source for both directions: the first call that needs them builds a
 * byte-to-UTF-8 array and a code-point-to-byte map from it, and later calls share both read-only.
 * Text going to UTF-8 is looked up byte by byte; text coming back is cut into sequences by
 * decode_utf8, whose code points then go through the map.
 */
#include "dos/cp437.h"

#include <array>
#include <unordered_map>

namespace dos {
namespace {

// The glyphs of the PC's character generator, in code order. Byte 0 shows
// as a blank, as it does on the PC screen.
constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A byte indexes the string directly, so one glyph lost or added would shift all that follow it.
static_assert(kGlyphs.size() == 256);

struct Utf8Glyph {
  char bytes[4];
  uint8_t size;
};

// Has no four-byte form, as the glyph table stays below 0x10000. For example é (0xE9) becomes C3
// A9, and █ (0x2588) becomes E2 96 88.
Utf8Glyph encode(char32_t c) {
  Utf8Glyph g{};
  if (c < 0x80) {
    g.bytes[0] = static_cast<char>(c);
    g.size = 1;
  } else if (c < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | c >> 6);
    g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | c >> 12);
    g.bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 3;
  }
  return g;
}

struct Tables {
  std::array<Utf8Glyph, 256> utf8;
  std::unordered_map<char32_t, uint8_t> to_cp437;
  Tables() {
    for (int b = 0; b < 256; ++b) utf8[b] = encode(kGlyphs[b]);
    // Control code points and ASCII stand for their own bytes; every glyph
    // for its byte. Byte 0's blank must not take over the space.
    for (char32_t c = 0; c < 0x80; ++c) to_cp437[c] = static_cast<uint8_t>(c);
    // emplace leaves an existing key alone, so the ASCII entries win. Byte 0x7F is reached both
    // from code point 0x7F and from its glyph ⌂.
    for (int b = 1; b < 256; ++b) to_cp437.emplace(kGlyphs[b], static_cast<uint8_t>(b));
    // Look-alikes that keyboards and fonts give for the same letters.
    to_cp437.emplace(U'β', 0xE1);
    to_cp437.emplace(U'μ', 0xE6);
    to_cp437.emplace(U'\u2126', 0xEA);  // the ohm sign
    to_cp437.emplace(U'∑', 0xE4);
  }
};

const Tables& tables() {
  static const Tables kTables;
  return kTables;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return kGlyphs[byte]; }

std::string_view cp437_to_utf8(uint8_t byte) {
  const Utf8Glyph& g = tables().utf8[byte];
  return {g.bytes, g.size};
}

std::string cp437_string_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += cp437_to_utf8(static_cast<uint8_t>(c));
  return out;
}

std::optional<uint8_t> unicode_to_cp437(char32_t code_point) {
  const auto& map = tables().to_cp437;
  auto it = map.find(code_point);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<Utf8Decoded> decode_utf8(std::string_view input) {
  if (input.empty()) return std::nullopt;
  auto lead = static_cast<uint8_t>(input[0]);
  size_t length;
  char32_t c;
  if (lead < 0x80) return Utf8Decoded{lead, 1, Utf8Decoded::Status::valid};
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall to the invalid branch; the
  // overlong test below therefore needs no two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return Utf8Decoded{0, 1, Utf8Decoded::Status::invalid};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= input.size()) return Utf8Decoded{0, i, Utf8Decoded::Status::incomplete};
    auto next = static_cast<uint8_t>(input[i]);
    // The length stops short of the offending byte, so decoding resumes on it: E2 41 gives an
    // invalid sequence of length 1, then 'A'.
    if ((next & 0xC0) != 0x80) return Utf8Decoded{0, i, Utf8Decoded::Status::invalid};
    c = c << 6 | (next & 0x3F);
  }
  bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return Utf8Decoded{0, length, Utf8Decoded::Status::invalid};
  return Utf8Decoded{c, length, Utf8Decoded::Status::valid};
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    // The input is not empty here, so there is a result to dereference, and its length is at least
    // 1, so the loop ends.
    Utf8Decoded d = *decode_utf8(utf8);
    std::optional<uint8_t> byte;
    if (d.status == Utf8Decoded::Status::valid) byte = unicode_to_cp437(d.code_point);
    out += static_cast<char>(byte.value_or('?'));
    utf8.remove_prefix(d.length);
  }
  return out;
}

}  // namespace dos
