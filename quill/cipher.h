// The stream cipher of "CRYPT" buffers: printable characters (32-126) map
// to printable characters, every other byte passes unchanged, and the same
// run enciphers and deciphers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

class Cipher {
 public:
  void reset();
  // Transforms `count` bytes in place, continuing from the current state.
  void run(char* bytes, size_t count);

 private:
  uint32_t state_ = 0;
  int16_t counter_ = 0;
};

}  // namespace quill
