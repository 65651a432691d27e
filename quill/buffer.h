// One buffer: its text, the position and mark it keeps while no window
// shows it, its name, file and modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/text.h"
#include "quill/line_store.h"

namespace quill {

// A line is named by the position of its first byte in its buffer's store.
using LinePos = size_t;
constexpr LinePos kNoLine = static_cast<LinePos>(-1);

enum BufferFlag : uint8_t { BUF_INVISIBLE = 1, BUF_CHANGED = 2 };

// Mode bits, in the order of kModeNames and the letters "WCSEVOMYA".
enum Mode : uint16_t {
  kModeWrap = 0x001,
  kModeCMode = 0x002,
  kModeSpell = 0x004,
  kModeExact = 0x008,
  kModeView = 0x010,
  kModeOver = 0x020,
  kModeMagic = 0x040,
  kModeCrypt = 0x080,
  kModeAsave = 0x100,
};
constexpr int kModeCount = 9;
extern const std::array<const char*, kModeCount> kModeNames;

// Longest texts the fixed fields hold.
constexpr size_t kFileNameMax = 79;
constexpr size_t kBufferNameMax = 15;

struct EditBuffer {
  LinePos dot_line = 0;
  size_t dot_offset = 0;
  LinePos mark_line = kNoLine;
  size_t mark_offset = 0;
  bool active = true;
  int window_count = 0;
  uint8_t flags = 0;
  uint16_t modes = 0;
  std::string file_name;
  std::string name;
  std::string crypt_key;
  // The line end the file was read with; new files get CR LF.
  dos::LineEnd line_end = dos::LineEnd::crlf;
  LineStore text;

  LinePos header() const { return text.size(); }
  size_t line_length(LinePos line) const { return line == header() ? 0 : text.find_newline(line) - line; }
  LinePos next_line(LinePos line) const { return line == header() ? 0 : text.find_newline(line) + 1; }
  LinePos prev_line(LinePos line) const {
    if (line == 0) return header();
    return text.line_start_before(line - 1);
  }
  LinePos first_line() const { return 0; }
  std::string line_text(LinePos line) const { return text.copy(line, line_length(line)); }
};

}  // namespace quill
