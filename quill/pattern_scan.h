// Matching search patterns against a buffer's text store.
//
// A search reads the buffer as one stream: the text (every line followed by
// its newline), then the newline of the end-of-buffer line, and on round to
// the start again, as the ring of lines runs. A position is a byte count
// into the store; size() is the end-of-buffer line. A forward attempt at p
// reads p, p+1, ...; a reverse one reads p-1, p-2, ...
//
// Every pattern, literal or "MAGIC", is a list of elements matched by one
// set of rules (match_at). The scan finds the attempts worth making with a
// vectorised look at the bytes of the first and last fixed elements, in
// whole pieces of the store, and runs the rules only there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quill/line_store.h"
#include "quill/search.h"

namespace quill {

// The elements of a pattern matched character for character, with no
// meta-characters.
std::vector<PatternElement> literal_elements(std::string_view pattern);

struct ScanMatch {
  size_t start = 0;      // where the attempt began
  size_t stop = 0;       // where the scan stopped after the match
  long long length = 0;  // characters matched
};

// The bytes a set of characters holds, and up to two of them listed for a
// vectorised compare.
struct ByteSet {
  std::array<uint8_t, 256> member{};
  int count = 0;
  uint8_t bytes[2] = {0, 0};
  void add(int c);
};

class CompiledPattern {
 public:
  CompiledPattern(std::vector<PatternElement> elements, bool exact);
  bool compiled_from(const std::vector<PatternElement>& elements, bool exact) const {
    return exact == exact_ && elements == source_;
  }

  // One attempt at `p`, reading forward or backward.
  std::optional<ScanMatch> match_at(const LineStore& text, size_t p, bool reverse) const;
  // The first attempt from `dot` that matches, stepping forward or backward
  // one position at a time until the edge of the buffer (the end of its last
  // line forward, its start backward).
  std::optional<ScanMatch> scan(const LineStore& text, size_t dot, bool reverse) const;

 private:
  struct Element {
    uint16_t type;
    ByteSet accepts;  // for characters, classes and "any"
  };
  bool match_from(const LineStore& text, size_t i, size_t& at, bool reverse, long long& length) const;
  std::optional<ScanMatch> scan_forward(const LineStore& text, size_t from, size_t to) const;
  std::optional<ScanMatch> scan_backward(const LineStore& text, size_t low, size_t high) const;

  std::vector<PatternElement> source_;
  bool exact_;
  std::vector<Element> elements_;
  // The attempt's first characters: `run` elements that each take exactly
  // one character, from element `first_fixed` on (0 when the pattern can
  // match without them).
  size_t first_fixed_ = 0;
  size_t run_ = 0;
};

// True where a scan stops: the end of the last line forward, the start of
// the buffer backward (and everywhere in an empty buffer).
bool at_scan_edge(const LineStore& text, size_t p, bool reverse);

// `count` characters of the stream from `from` on.
std::string stream_text(const LineStore& text, size_t from, size_t count);

}  // namespace quill
