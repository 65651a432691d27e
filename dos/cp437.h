// Code page 437 and its Unicode equivalents, for display only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The Unicode code point shown for a CP437 byte (0-31 are the PC's glyphs).
char32_t cp437_to_unicode(uint8_t byte);
// The UTF-8 form of a CP437 byte.
std::string_view cp437_to_utf8(uint8_t byte);
std::string cp437_string_to_utf8(std::string_view bytes);
// The CP437 byte for a code point, when it has one.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);
// Converts UTF-8 text to CP437 bytes (for writing expected screens in tests);
// characters without a CP437 form become '?'.
std::string utf8_to_cp437(std::string_view utf8);

// One UTF-8 sequence from the front of `input` (for the key decoder and the
// converters). `length` is the bytes it takes: for an invalid sequence the
// bytes to skip, for an incomplete one the bytes present.
struct Utf8Decoded {
  enum class Status { valid, incomplete, invalid };
  char32_t code_point = 0;
  size_t length = 0;
  Status status = Status::valid;
};
// Empty input gives nullopt.
std::optional<Utf8Decoded> decode_utf8(std::string_view input);

}  // namespace dos
