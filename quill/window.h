// One window: the rows it takes on the screen, the buffer it shows with its
// position and mark there, its colours and what its next update redraws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quill/buffer.h"

namespace quill {

// What a window's next update redraws.
enum WindowFlag : uint8_t {
  WIN_FORCE = 0x01,
  WIN_MOVE = 0x02,
  WIN_EDIT = 0x04,
  WIN_HARD = 0x08,
  WIN_MODE = 0x10,
  WIN_COLOR = 0x20,
};

extern const std::array<const char*, 8> kColorNames;

struct EditWindow {
  EditBuffer* buffer = nullptr;
  LinePos top_line = 0;
  LinePos dot_line = 0;
  size_t dot_offset = 0;
  LinePos mark_line = kNoLine;
  size_t mark_offset = 0;
  int top_row = 0;
  int rows = 0;
  int force_row = 0;
  uint8_t flags = 0;
  uint8_t fg_color = 7;
  uint8_t bg_color = 0;
};

}  // namespace quill
