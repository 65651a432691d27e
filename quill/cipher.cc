#include "quill/cipher.h"

namespace quill {

namespace {
// Fixed for the program: files enciphered with other values cannot be read.
constexpr int kWidth = 29;                           // bits of state kept per step
constexpr uint32_t kFeedback = 0x0B4E2A91u;          // below bit kWidth - 1
constexpr int16_t kPeriod = 9973;                    // counter period
constexpr int16_t kStart = 4711;                     // initial state and counter
static_assert(kFeedback < (1u << (kWidth - 1)));
static_assert(kStart < kPeriod);
}  // namespace

void Cipher::reset() {
  state_ = kStart;
  counter_ = kStart;
}

void Cipher::run(char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int c = static_cast<signed char>(bytes[i]);
    if (c < 32 || c > 126) continue;
    state_ &= (1u << kWidth) - 1;
    if (state_ & (1u << (kWidth - 1))) state_ ^= kFeedback;
    const int k = static_cast<int>(state_ % 95);
    int d = k - (c - 32);
    if (d < 0) d += 95;
    const int enciphered = d + 32;
    if (++counter_ >= kPeriod) counter_ = 0;
    state_ = 2 * state_ + static_cast<uint32_t>(enciphered + c + counter_);
    bytes[i] = static_cast<char>(enciphered);
  }
}

}  // namespace quill
