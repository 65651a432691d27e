#include "quill/file_text.h"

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
    // Carriage returns present: fold CR LF and lone CR into '\n'.
    size_t out = static_cast<const char*>(first_cr) - data;
    for (size_t i = out; i < count; ++i) {
      const char c = data[i];
      if (c == '\r') {
        if (i + 1 < count && data[i + 1] == '\n') ++i;
        data[out++] = '\n';
      } else {
        data[out++] = c;
      }
    }
    used = out;
  }
  result.lines = std::count(data, data + used, '\n');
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
