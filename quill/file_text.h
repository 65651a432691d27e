// Turning the bytes of a text file into the store's form (every line
// followed by one '\n') and back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/text.h"

namespace quill {

struct DecodedText {
  size_t size = 0;           // bytes of store text
  long long lines = 0;       // physical lines
  bool funny = false;        // the last line had no line end
  dos::LineEnd style = dos::LineEnd::crlf;  // the first line end met
};

// Decodes `count` file bytes in place, in room for `count` + 1 bytes: a
// ^Z that is the last byte ends the text (an inner one is text), CR LF, LF
// and a lone CR each end a line, and a last line without an end gets one.
// Every other byte (NUL included) is kept.
DecodedText decode_file_text(char* data, size_t count);

// Appends one store line with the line end of `style`.
void append_line(std::string& out, std::string_view line, dos::LineEnd style);

}  // namespace quill
