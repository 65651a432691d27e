/*
 * Measures, encodes and steps through characters for text that is either UTF-8 or code page 437.
 * text_char_at() is the common step: it reads one character and falls back to a single byte where
 * the UTF-8 is not valid, and both previous_char_start() and shown_as_utf8() build on it. Widths
 * come from two range tables searched by in().
 */
#include "dos/utf8.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "dos/cp437.h"

namespace dos {

Charset charset_setting(const Environment& env) {
  std::string value = env.value_or_empty("KXCHARSET");
  // toupper() is undefined for negative values, hence the cast to unsigned char. Letter case does
  // not matter, and an unset or unknown value means cp437.
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return value == "UTF-8" || value == "UTF8" ? Charset::utf8 : Charset::cp437;
}

namespace {

// Both ends are included. The tables must stay sorted and free of overlaps, because in() does a
// binary search.
struct Range {
  char32_t first, last;
};

// Combining marks and other characters a terminal draws over the cell
// before them (the common ranges of Unicode's Mn, Me and Cf classes).
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x0900, 0x0902}, {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948},
    {0x094D, 0x094D}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

// East Asian Wide and Full-width characters and the emoji shown wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool in(const Range (&table)[N], char32_t c) {
  // Finds the first range that starts after c, so only the range before it can hold c. For 0x0590
  // that is 0x0483 to 0x0489, whose end is too low, so the answer is no.
  const Range* r = std::upper_bound(std::begin(table), std::end(table), c,
                                    [](char32_t value, const Range& range) { return value < range.first; });
  return r != std::begin(table) && c <= std::prev(r)->last;
}

}  // namespace

int character_width(char32_t c) {
  // Both tables start above this, so common text skips the searches; control characters count as 1
  // too.
  if (c < 0x300) return 1;
  if (in(kZeroWidth, c)) return 0;
  return in(kWide, c) ? 2 : 1;
}

// The lead byte carries the top bits and the length, and each following byte six more bits: 0xE9
// gives 0xC3 (0xC0 with 3) and 0xA9 (0x80 with 0x29). The value is not checked, so the caller must
// pass a real code point.
std::string utf8_encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// `at` must be less than the size of the text. When `valid` is false, `code` is the raw byte and
// not a code point, and the length is 1; in cp437 this holds for each byte from 0x80 up.
TextChar text_char_at(std::string_view text, size_t at, Charset charset) {
  const auto byte = static_cast<uint8_t>(text[at]);
  if (charset == Charset::cp437 || byte < 0x80) return {1, byte, byte < 0x80};
  Utf8Decoded d = *decode_utf8(text.substr(at));
  if (d.status != Utf8Decoded::Status::valid) return {1, byte, false};
  return {d.length, d.code_point, true};
}

size_t previous_char_start(std::string_view text, size_t at, Charset charset) {
  if (at == 0) return 0;
  if (charset == Charset::utf8) {
    // A sequence is at most four bytes; the one that ends at `at` wins.
    for (size_t back = 2; back <= 4 && back <= at; ++back) {
      TextChar c = text_char_at(text, at - back, charset);
      // The length must match exactly, so that the sequence ends at `at`. In a, 0xC3, 0xA9 with
      // `at` 3, two bytes back is a sequence of two, giving 1. When nothing fits, the step is one
      // byte, which covers ASCII and stray bytes.
      if (c.valid && c.length == back) return at - back;
    }
  }
  return at - 1;
}

// Valid sequences are copied, and other bytes are shown as their cp437 characters: a lone 0x82
// becomes é, so the result is valid UTF-8 even for mixed text.
std::string shown_as_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const TextChar c = text_char_at(text, i, Charset::utf8);
    if (c.valid) {
      out.append(text.substr(i, c.length));
    } else {
      out += cp437_to_utf8(static_cast<uint8_t>(c.code));
    }
    i += c.length;
  }
  return out;
}

}  // namespace dos
