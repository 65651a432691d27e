/*
 * Keeps a text in one allocation with a movable gap, so that edits close together cost little.
 * Positions given by callers count text bytes only; the code adds the gap's width for bytes behind
 * it. An edit makes room if it needs any, moves the gap to its place and then shifts one gap edge,
 * while searches and copies read around the gap.
 */
#include "quill/line_store.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {
// Room kept free after a load or a growth, so that typing does not move the
// whole text for every few characters.
size_t slack_for(size_t size) { return std::max<size_t>(4096, size / 16); }
}  // namespace

// A matching lane compares to 0xFF, which is -1, so subtracting the comparison adds 1. A lane
// holds at most 255, hence the limit on blocks before the lanes are summed; the sum comes as two
// halves of up to 8 x 255 = 2040 each. The last loop takes the bytes left over, or all of them
// without SSE2.
size_t count_byte(const char* data, size_t size, char byte) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Blocks of up to 255 x 16 bytes, each byte lane counting its matches.
  const __m128i wanted = _mm_set1_epi8(byte);
  while (size - i >= 16) {
    __m128i lanes = _mm_setzero_si128();
    const size_t blocks = std::min<size_t>((size - i) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, wanted));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < size; ++i) count += data[i] == byte;
  return count;
}

size_t LineStore::find_newline(size_t pos) const {
  const size_t total = size();
  if (pos < gap_start_) {
    const void* hit = std::memchr(data_.get() + pos, '\n', gap_start_ - pos);
    if (hit) return static_cast<const char*>(hit) - data_.get();
    pos = gap_start_;
  }
  if (pos >= total) return total;
  const char* tail = data_.get() + gap_end_;
  const size_t from = pos - gap_start_;
  const void* hit = std::memchr(tail + from, '\n', capacity_ - gap_end_ - from);
  if (hit) return gap_start_ + (static_cast<const char*>(hit) - tail);
  return total;
}

// The second piece is nearer to `pos`, so it is searched first.
size_t LineStore::line_start_before(size_t pos) const {
  auto [first, second] = pieces(0, pos);
  const void* hit = second.empty() ? nullptr : memrchr(second.data(), '\n', second.size());
  if (hit) return first.size() + (static_cast<const char*>(hit) - second.data()) + 1;
  hit = first.empty() ? nullptr : memrchr(first.data(), '\n', first.size());
  return hit ? static_cast<const char*>(hit) - first.data() + 1 : 0;
}

size_t LineStore::count_newlines(size_t pos, size_t count) const {
  auto [first, second] = pieces(pos, count);
  return count_byte(first.data(), first.size(), '\n') + count_byte(second.data(), second.size(), '\n');
}

// Copies only the bytes between the old and the new place. With a gap of 4..10 moved to 2, bytes 2
// and 3 go to 8 and 9 and the gap becomes 2..8.
void LineStore::move_gap(size_t pos) {
  char* d = data_.get();
  if (pos < gap_start_) {
    const size_t n = gap_start_ - pos;
    std::memmove(d + gap_end_ - n, d + pos, n);
    gap_start_ = pos;
    gap_end_ -= n;
  } else if (pos > gap_start_) {
    const size_t n = pos - gap_start_;
    std::memmove(d + gap_start_, d + gap_end_, n);
    gap_start_ += n;
    gap_end_ += n;
  }
}

// Allocates before any member changes, so a failed allocation leaves the text as it was.
void LineStore::make_room(size_t count) {
  if (gap_end_ - gap_start_ >= count) return;
  const size_t used = size();
  const size_t capacity = used + count + slack_for(used + count);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  const size_t tail = capacity_ - gap_end_;
  if (gap_start_) std::memcpy(grown.get(), data_.get(), gap_start_);
  if (tail) std::memcpy(grown.get() + capacity - tail, data_.get() + gap_end_, tail);
  data_ = std::move(grown);
  gap_end_ = capacity - tail;
  capacity_ = capacity;
}

// `bytes` must not point into this store: make_room and move_gap may move what it refers to.
void LineStore::insert(size_t pos, std::string_view bytes) {
  make_room(bytes.size());
  move_gap(pos);
  if (!bytes.empty()) std::memcpy(data_.get() + gap_start_, bytes.data(), bytes.size());
  gap_start_ += bytes.size();
}

void LineStore::insert_fill(size_t pos, size_t count, char c) {
  make_room(count);
  move_gap(pos);
  std::memset(data_.get() + gap_start_, c, count);
  gap_start_ += count;
}

// The erased bytes just become part of the gap; `count` must not pass the end of the text.
void LineStore::erase(size_t pos, size_t count) {
  move_gap(pos);
  gap_end_ += count;
}

void LineStore::clear() {
  data_.reset();
  capacity_ = gap_start_ = gap_end_ = 0;
}

std::string LineStore::copy(size_t pos, size_t count) const {
  auto [first, second] = pieces(pos, count);
  std::string out;
  out.reserve(count);
  out.append(first);
  out.append(second);
  return out;
}

// The views hold only until the next change to the store.
std::pair<std::string_view, std::string_view> LineStore::pieces(size_t pos, size_t count) const {
  const char* d = data_.get();
  const size_t end = pos + count;
  if (end <= gap_start_) return {std::string_view(d + pos, count), {}};
  const size_t gap = gap_end_ - gap_start_;
  if (pos >= gap_start_) return {std::string_view(d + pos + gap, count), {}};
  return {std::string_view(d + pos, gap_start_ - pos), std::string_view(d + gap_end_, end - gap_start_)};
}

// Everything is gap at first, so size() is 0 until load_done moves the gap's start behind the
// bytes filled in.
char* LineStore::load_area(size_t count) {
  clear();
  const size_t capacity = count + slack_for(count);
  data_ = std::make_unique_for_overwrite<char[]>(capacity);
  capacity_ = capacity;
  gap_start_ = 0;
  gap_end_ = capacity;
  return data_.get();
}

void LineStore::load_done(size_t used) {
  gap_start_ = used;
}

}  // namespace quill
