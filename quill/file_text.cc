/*
 * Turns file bytes into buffer text in place, with '\n' after each line, and puts lines back in a
 * file's own style. The first line end found fixes the style. Decoding may add one byte, so `data`
 * needs room for count + 1.
 */
#include "quill/file_text.h"

#include "quill/line_store.h"

#include <algorithm>
#include <cstring>

namespace quill {

DecodedText decode_file_text(char* data, size_t count) {
  DecodedText result;
  count = dos::text_length(std::string_view(data, count), dos::kRewrittenFile);
  const void* first_cr = std::memchr(data, '\r', count);
  const void* first_lf = std::memchr(data, '\n', count);
  if (first_cr && (!first_lf || first_cr < first_lf)) {
    result.style = dos::LineEnd::crlf;
  } else if (first_lf) {
    result.style = dos::LineEnd::lf;
  }
  size_t used = count;
  if (first_cr) {
    // Carriage returns present: fold CR LF and lone CR into '\n', moving
    // the text between them a piece at a time.
    size_t out = static_cast<const char*>(first_cr) - data;
    size_t i = out;
    while (i < count) {
      // CR LF takes two bytes and a lone CR one: in "a\r\nb", i goes from 1 to 3, '\n' lands at 1,
      // and "b" moves from 3 to 2.
      i += i + 1 < count && data[i + 1] == '\n' ? 2 : 1;
      data[out++] = '\n';
      const void* next = std::memchr(data + i, '\r', count - i);
      const size_t stop = next ? static_cast<size_t>(static_cast<const char*>(next) - data) : count;
      std::memmove(data + out, data + i, stop - i);
      out += stop - i;
      i = stop;
    }
    used = out;
  }
  result.lines = static_cast<long long>(count_byte(data, used, '\n'));
  if (used > 0 && data[used - 1] != '\n') {
    data[used++] = '\n';
    ++result.lines;
    result.funny = true;
  }
  result.size = used;
  return result;
}

void append_line(std::string& out, std::string_view line, dos::LineEnd style) {
  out.append(line);
  out.append(style == dos::LineEnd::lf ? "\n" : "\r\n");
}

}  // namespace quill
