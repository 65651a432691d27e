/*
 * Compiles a pattern into one byte table per element and runs it over the store, forward or
 * backward. A scan looks for a window whose first and last bytes suit the ends of the pattern's
 * leading run of fixed elements, then has match_at apply the full rules there. The window search
 * needs contiguous bytes, so near the end of a piece, or for a pattern without such a run,
 * positions are tried one by one. Those attempts go through read(), which hides the gap and the
 * wrap round the end.
 */
#include "quill/pattern_scan.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "quill/search.h"
#endif

namespace quill {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int other_case(int c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') return c + 32;
  return c;
}

// The stream of a search over a store (see the header).
int char_at(const LineStore& text, size_t p) {
  return p == text.size() ? '\n' : static_cast<unsigned char>(text.at(p));
}
// Forward returns the character at p and then advances; backward moves first and returns the
// character it lands on. The positions form a ring of size() + 1 places: in a store of 5 bytes a
// forward read at 5 returns the newline and leaves p at 0, and a backward read from 0 goes to 5.
int read(const LineStore& text, size_t& p, bool reverse) {
  if (!reverse) {
    const int c = char_at(text, p);
    p = p == text.size() ? 0 : p + 1;
    return c;
  }
  p = p == 0 ? text.size() : p - 1;
  return char_at(text, p);
}
// Undoes one read in the given direction, the wrap included, by reading the opposite way.
void step_back(const LineStore& text, size_t& p, bool reverse) { read(text, p, !reverse); }
bool at_line_start(const LineStore& text, size_t p) { return p == 0 || text.at(p - 1) == '\n'; }
bool at_line_end(const LineStore& text, size_t p) { return char_at(text, p) == '\n'; }

bool consumes(uint16_t type) {
  const auto kind = type & 0xFF;
  return kind == PatternElement::literal || kind == PatternElement::any || kind == PatternElement::char_class ||
         kind == PatternElement::negated_class;
}

// Works out case folding and class membership for all 256 bytes once, so that matching is a table
// lookup. Without `exact`, a negated class rejects a byte if either case of it is a member: [^a]
// refuses "A" too.
ByteSet accepted(const PatternElement& m, bool exact) {
  ByteSet set;
  for (int c = 0; c < 256; ++c) {
    bool yes = false;
    switch (m.kind()) {
      case PatternElement::literal: {
        const int p = static_cast<unsigned char>(m.c);
        yes = exact ? c == p : upper(c) == upper(p);
        break;
      }
      case PatternElement::any: yes = c != '\n'; break;
      case PatternElement::char_class: yes = m.members[c] || (!exact && m.members[other_case(c)]); break;
      case PatternElement::negated_class: yes = !m.members[c] && (exact || !m.members[other_case(c)]); break;
      default: break;
    }
    if (yes) set.add(c);
  }
  return set;
}

// The first window start q in [from, to) (the last one when `backward`)
// whose first byte is in `low` and whose byte `span` further on is in
// `high`. Every window lies inside `data`.
size_t find_window(const unsigned char* data, size_t from, size_t to, size_t span, const ByteSet& low,
                   const ByteSet& high, bool backward) {
  auto fits = [&](size_t q) { return low.member[data[q]] && high.member[data[q + span]]; };
#if defined(__SSE2__)
  // A set is compared by vector only if its one or two bytes are listed in `bytes`; "any" or a
  // large class is left to fits().
  const bool use_low = low.count <= 2, use_high = high.count <= 2;
  if (use_low || use_high) {
    auto mask_of = [](const unsigned char* at, const ByteSet& set) -> unsigned {
      // An empty set accepts nothing, and its bytes[0] is only filler that must not be compared.
      if (set.count == 0) return 0;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(set.bytes[0])));
      if (set.count == 2) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(set.bytes[1]))));
      return static_cast<unsigned>(_mm_movemask_epi8(m));
    };
    auto block = [&](size_t q) {
      unsigned m = 0xFFFF;
      if (use_low) m &= mask_of(data + q, low);
      if (use_high) m &= mask_of(data + q + span, high);
      return m;
    };
    if (!backward) {
      // Each block tests 16 window starts at once. All of them lie below `to`, so the load at
      // `span` further on stays inside the data as well.
      for (; to - from >= 16; from += 16)
        for (unsigned m = block(from); m; m &= m - 1) {
          const size_t q = from + static_cast<size_t>(std::countr_zero(m));
          // The mask may cover just one of the two sets, so the candidate is checked against both.
          if (fits(q)) return q;
        }
    } else {
      for (; to - from >= 16; to -= 16)
        for (unsigned m = block(to - 16); m;) {
          // The highest bit is the window furthest on in the text, which a backward search must
          // return first.
          const int bit = std::bit_width(m) - 1;
          m &= ~(1u << bit);
          const size_t q = to - 16 + static_cast<size_t>(bit);
          if (fits(q)) return q;
        }
    }
  }
#endif
  if (!backward) {
    for (size_t q = from; q < to; ++q)
      if (fits(q)) return q;
  } else {
    for (size_t q = to; q > from; --q)
      if (fits(q - 1)) return q - 1;
  }
  return kNone;
}

// The two contiguous pieces of a store, with the position each starts at.
struct Segment {
  const unsigned char* data;
  size_t start;
  size_t size;
};
// A position at the end of the first piece belongs to the second, so p == size() yields the second
// piece even when that is empty.
Segment segment_of(const LineStore& text, size_t p) {
  auto [first, second] = text.pieces(0, text.size());
  if (p < first.size()) return {reinterpret_cast<const unsigned char*>(first.data()), 0, first.size()};
  return {reinterpret_cast<const unsigned char*>(second.data()), first.size(), second.size()};
}

}  // namespace

void ByteSet::add(int c) {
  if (member[c]) return;
  member[c] = 1;
  // Only the first two distinct bytes are listed, while `count` goes on; a count above 2 therefore
  // means the list is incomplete.
  if (count < 2) bytes[count] = static_cast<uint8_t>(c);
  ++count;
}

std::vector<PatternElement> literal_elements(std::string_view pattern) {
  std::vector<PatternElement> elements(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    elements[i].type = PatternElement::literal;
    elements[i].c = pattern[i];
  }
  return elements;
}

CompiledPattern::CompiledPattern(std::vector<PatternElement> elements, bool exact)
    : source_(std::move(elements)), exact_(exact) {
  elements_.reserve(source_.size());
  for (const PatternElement& m : source_) elements_.push_back({m.type, accepted(m, exact)});
  // The leading anchors read nothing (as match_from takes them).
  size_t i = 0;
  if (i < elements_.size() && (elements_[i].type & 0xFF) == PatternElement::line_start) ++i;
  if (i <= 1 && i < elements_.size() && (elements_[i].type & 0xFF) == PatternElement::line_end) ++i;
  // The run stops at the first closure, since that may match no characters and fixes nothing about
  // what follows. For "^ab*" compiled with its anchor, first_fixed_ is 1 and run_ is 1: only "a"
  // is certain to be there.
  first_fixed_ = i;
  while (i < elements_.size() && consumes(elements_[i].type) && !(elements_[i].type & PatternElement::kClosure)) ++i;
  run_ = i - first_fixed_;
}

// One attempt at elements[i..] from `at`: on success `at` is where the scan
// stopped and `length` has grown by the characters matched.
bool CompiledPattern::match_from(const LineStore& text, size_t i, size_t& at, bool reverse, long long& length) const {
  size_t c = at;
  const size_t n = elements_.size();
  // Only a leading anchor is tested in place without reading; the recursive calls below start at a
  // later element and skip this.
  if (i == 0 && i < n && (elements_[i].type & 0xFF) == PatternElement::line_start) {
    if (!at_line_start(text, c)) return false;
    ++i;
  }
  if (i <= 1 && i < n && (elements_[i].type & 0xFF) == PatternElement::line_end) {
    if (!at_line_end(text, c)) return false;
    ++i;
  }
  for (; i < n; ++i) {
    const Element& m = elements_[i];
    int ch = read(text, c, reverse);
    if (m.type & PatternElement::kClosure) {
      long long count = 0;
      // Takes as many characters as it can. The newline test ends the loop even for a negated
      // class that accepts newlines, and the stream holds at least one newline.
      while (ch != '\n' && m.accepts.member[ch]) {
        ch = read(text, c, reverse);
        ++count;
      }
      for (;;) {
        // The first step back returns the character that ended the loop; each later one gives up a
        // matched character. For a* followed by "ab" on "aab", count starts at 2, the rest fails
        // at "b", then succeeds from the second "a" with count 1, for a length of 3.
        step_back(text, c, reverse);
        long long rest = 0;
        size_t attempt = c;
        if (match_from(text, i + 1, attempt, reverse, rest)) {
          length += count + rest;
          at = attempt;
          return true;
        }
        if (count-- == 0) return false;
      }
    }
    const auto kind = m.type & 0xFF;
    if (kind == PatternElement::line_start) {
      // In a reversed pattern: the step just crossed a line end.
      if (ch != '\n') return false;
      // The newline is put back, so an anchor adds nothing to the stop position or the length. The
      // match ends here, whatever elements follow.
      step_back(text, c, reverse);
      at = c;
      return true;
    }
    if (kind == PatternElement::line_end) {
      if (!at_line_start(text, c)) return false;
      step_back(text, c, reverse);
      at = c;
      return true;
    }
    if (!m.accepts.member[ch]) return false;
    ++length;
  }
  at = c;
  return true;
}

std::optional<ScanMatch> CompiledPattern::match_at(const LineStore& text, size_t p, bool reverse) const {
  size_t at = p;
  long long length = 0;
  if (!match_from(text, 0, at, reverse, length)) return std::nullopt;
  return ScanMatch{p, at, length};
}

std::optional<ScanMatch> CompiledPattern::scan_forward(const LineStore& text, size_t from, size_t to) const {
  const size_t span = run_ ? run_ - 1 : 0;
  size_t p = from;
  while (p < to) {
    if (run_) {
      const Segment s = segment_of(text, p);
      // The last start whose whole window fits in this piece lies just before `limit`. With a run
      // of 3 in a piece of 10 bytes starting at 0, the limit is 8 and window 7 covers bytes 7 to
      // 9.
      const size_t limit = std::min(to, s.size > span ? s.start + s.size - span : s.start);
      if (p < limit) {
        const size_t q = find_window(s.data, p - s.start, limit - s.start, span, elements_[first_fixed_].accepts,
                                     elements_[first_fixed_ + span].accepts, false);
        if (q == kNone) {
          // From `limit` on, windows would cross the end of the piece, so the loop goes on there
          // with single attempts through read().
          p = limit;
          continue;
        }
        p = s.start + q;
      }
    }
    if (auto m = match_at(text, p, false)) return m;
    ++p;
  }
  return std::nullopt;
}

std::optional<ScanMatch> CompiledPattern::scan_backward(const LineStore& text, size_t low, size_t high) const {
  // An attempt at p reads p-1 down to p-run: the window [p-run, p-1].
  size_t p = high;
  while (p >= low) {
    if (run_) {
      const Segment s = segment_of(text, p - 1);
      const size_t fast_low = std::max(low, s.start + run_);
      if (p >= fast_low) {
        // Elements are in reading order, so going backward the run's last element matches the
        // lowest byte of the window and its first element the highest.
        const size_t q = find_window(s.data, fast_low - run_ - s.start, p - run_ + 1 - s.start, run_ - 1,
                                     elements_[first_fixed_ + run_ - 1].accepts, elements_[first_fixed_].accepts, true);
        if (q == kNone) {
          p = fast_low - 1;
          continue;
        }
        // Turns the window's start back into the attempt's position, just past the window's last
        // byte.
        p = s.start + q + run_;
      }
    }
    if (auto m = match_at(text, p, true)) return m;
    --p;
  }
  return std::nullopt;
}

bool at_scan_edge(const LineStore& text, size_t p, bool reverse) {
  if (text.size() == 0) return true;
  return reverse ? p == 0 : p + 1 == text.size();
}

std::optional<ScanMatch> CompiledPattern::scan(const LineStore& text, size_t dot, bool reverse) const {
  const size_t size = text.size();
  if (at_scan_edge(text, dot, reverse)) return std::nullopt;
  // The low bound of 1 keeps p - 1 valid and lets the loop end at 0 without wrapping the unsigned
  // position.
  if (reverse) return scan_backward(text, 1, dot);
  // Forward the scan ends at the end of the last line; from the end-of-buffer
  // line it first goes round to the start.
  if (dot == size) {
    if (auto m = match_at(text, size, false)) return m;
    dot = 0;
  }
  return scan_forward(text, dot, size - 1);
}

std::string stream_text(const LineStore& text, size_t from, size_t count) {
  if (from + count <= text.size()) return text.copy(from, count);
  std::string out;
  out.reserve(count);
  // Past the end of the store the characters come through read(), which supplies the end-of-buffer
  // newline and goes on from the start.
  for (size_t p = from; out.size() < count;) out += static_cast<char>(read(text, p, false));
  return out;
}

}  // namespace quill
