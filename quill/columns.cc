#include "quill/columns.h"

#include <algorithm>

namespace quill {

int advance_column(int column, unsigned char c) {
  if (c == '\t') return (column | 7) + 1;
  if (c < 32 || c == 127) return column + 2;
  return column + 1;
}

int advance_column(int column, dos::TextChar c) {
  if (!c.valid || c.code < 0x80) return advance_column(column, static_cast<unsigned char>(c.code));
  // The screen gives a combining mark a cell of its own.
  return column + std::max(1, dos::character_width(c.code));
}

}  // namespace quill
