// The display column a character moves to: tabs to the next multiple of 8,
// control characters (below 32, and 127) two columns.
#pragma once

#include "dos/utf8.h"

namespace quill {

int advance_column(int column, unsigned char c);
// The same for one character of text: in the UTF-8 text mode a character
// beyond ASCII takes its cells on the screen (a wide one two).
int advance_column(int column, dos::TextChar c);

}  // namespace quill
