/*
 * Checks the pattern scan in two ways. The first test runs the editor's search on random buffers
 * and patterns and compares dot, match length and matched text with a plain reference matcher that
 * walks the buffer line by line. The second puts one known word into a long text at chosen places
 * and splits the store around it, then calls CompiledPattern directly. The reference shares the
 * pattern elements with the code under test but not its matching code, so it checks the matching
 * and not how elements are prepared.
 */
#include "quill/pattern_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/search.h"
#include "quill/search_commands.h"
#include "quill/windows.h"

namespace quill {
namespace {

// The search rules as written, one character at a time along the ring of
// lines: the oracle the scan is held to.
struct RingCursor {
  const EditBuffer* b;
  LinePos line;
  size_t offset;
  size_t length;

  RingCursor(const EditBuffer& buffer, LinePos l, size_t o)
      : b(&buffer), line(l), offset(o), length(buffer.line_length(l)) {}
  // A line is identified by the position of its first byte, so adding the offset gives a position
  // in the store.
  size_t position() const { return line + offset; }

  // The newline between lines is not read from the store but returned when the cursor crosses from
  // one line to the next. Backward, the cursor lands after the previous line's last character, so
  // a following forward step returns the same newline.
  int next(bool reverse) {
    if (!reverse) {
      if (offset == length) {
        line = b->next_line(line);
        length = b->line_length(line);
        offset = 0;
        return '\n';
      }
      return static_cast<unsigned char>(b->text.at(line + offset++));
    }
    if (offset == 0) {
      line = b->prev_line(line);
      length = b->line_length(line);
      offset = length;
      return '\n';
    }
    return static_cast<unsigned char>(b->text.at(line + --offset));
  }

  // The edge belongs to the last or first line of text, not to the header line, so a forward
  // search starting on the header still goes round to the top.
  bool at_edge(bool reverse) const {
    if (!reverse) return offset == length && b->next_line(line) == b->header();
    return offset == 0 && b->prev_line(line) == b->header();
  }
};

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int other_case(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c; }

struct Oracle {
  bool exact;

  bool chars_equal(int a, int b) const { return exact ? a == b : upper(a) == upper(b); }
  bool element_matches(int c, const PatternElement& m) const {
    switch (m.kind()) {
      case PatternElement::literal: return chars_equal(c, static_cast<unsigned char>(m.c));
      case PatternElement::any: return c != '\n';
      case PatternElement::char_class: return m.members[c] || (!exact && m.members[other_case(c)]);
      case PatternElement::negated_class: return !m.members[c] && (exact || !m.members[other_case(c)]);
      default: return false;
    }
  }

  bool match_here(const std::vector<PatternElement>& e, size_t i, RingCursor& at, bool reverse, long long& length) const {
    // Work is done on a copy, so `at` keeps its place when the attempt fails.
    RingCursor c = at;
    if (i == 0 && i < e.size() && e[i].kind() == PatternElement::line_start) {
      if (c.offset != 0) return false;
      ++i;
    }
    if (i <= 1 && i < e.size() && e[i].kind() == PatternElement::line_end) {
      if (c.offset != c.length) return false;
      ++i;
    }
    for (; i < e.size(); ++i) {
      const PatternElement& m = e[i];
      int ch = c.next(reverse);
      if (m.type & PatternElement::kClosure) {
        long long count = 0;
        while (ch != '\n' && element_matches(ch, m)) {
          ch = c.next(reverse);
          ++count;
        }
        // Tries the longest repetition first and gives back one character per round; failure is
        // reported only after the attempt with zero repetitions.
        for (;;) {
          c.next(!reverse);
          long long rest = 0;
          RingCursor attempt = c;
          if (match_here(e, i + 1, attempt, reverse, rest)) {
            length += count + rest;
            at = attempt;
            return true;
          }
          if (count-- == 0) return false;
        }
      }
      if (m.kind() == PatternElement::line_start) {
        if (ch != '\n') return false;
        c.next(!reverse);
        at = c;
        return true;
      }
      if (m.kind() == PatternElement::line_end) {
        if (c.offset != 0) return false;
        c.next(!reverse);
        at = c;
        return true;
      }
      if (!element_matches(ch, m)) return false;
      ++length;
    }
    at = c;
    return true;
  }

  // Dot after the scan, the match length and the matched text; nothing
  // when not found.
  struct Result {
    size_t dot;
    long long length;
    std::string text;
  };
  std::optional<Result> scan(const EditBuffer& b, const std::vector<PatternElement>& e, LinePos line, size_t offset,
                             bool reverse, bool leave_at_end) const {
    RingCursor c(b, line, offset);
    while (!c.at_edge(reverse)) {
      RingCursor end = c;
      long long length = 0;
      if (match_here(e, 0, end, reverse, length)) {
        RingCursor first = reverse ? end : c;
        std::string text;
        // The text is read forward from the lower end of the match in both directions, so a
        // reverse search also yields it in buffer order.
        for (long long k = 0; k < length; ++k) text += static_cast<char>(first.next(false));
        // leave_at_end means the end in text order. Going forward that is where the attempt
        // stopped, but in reverse it is where the attempt began, hence the comparison with
        // `reverse`.
        return Result{(leave_at_end != reverse ? end : c).position(), length, text};
      }
      c.next(reverse);
    }
    return std::nullopt;
  }
};

// Few distinct characters and short lines make matches frequent. The result is either empty or
// ends in a newline; newlines drawn from the alphabet add further and often empty lines.
std::string random_text(std::mt19937& rng) {
  static const char kAlphabet[] = "aAbB\n\n xy.*";
  std::string text;
  const int lines = static_cast<int>(rng() % 6);
  for (int l = 0; l < lines; ++l) {
    const int n = static_cast<int>(rng() % 9);
    // The subtraction leaves out the string's terminating null.
    for (int i = 0; i < n; ++i) text += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    text += '\n';
  }
  return text;
}

// Joins one to three pieces, so anchors and stars also land in places where they may have no
// special meaning.
std::string random_pattern(std::mt19937& rng) {
  static const char* const kPieces[] = {"a", "A", "b", "B", "x", "\n", " ", ".", "*", "^", "$", "[ab]", "[^a]", "[A-B]", "\\*", "y"};
  std::string p;
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) p += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
  return p;
}

TEST(QuillPatternScan, AgreesWithTheRulesOnRandomTextsAndPatterns) {
  // The fixed seed makes every run go through the same trials.
  std::mt19937 rng(19);
  int found_count = 0, wrapped = 0;
  for (int trial = 0; trial < 8000; ++trial) {
    EditorHarness h;
    Editor& e = h.editor;
    EditBuffer& b = e.windows.current_buffer();
    // Built in two pieces so that the store's gap lies somewhere inside.
    const std::string text = random_text(rng);
    const size_t split = text.empty() ? 0 : rng() % (text.size() + 1);
    // The tail goes in first and the head is then inserted before it, which gives the same text
    // whatever the split.
    b.text.insert(0, text.substr(split));
    b.text.insert(0, text.substr(0, split));
    b.modes = static_cast<uint16_t>((rng() % 2 ? kModeMagic : 0) | (rng() % 3 == 0 ? kModeExact : 0));
    e.search.search_pattern = random_pattern(rng);
    // For a literal search backward the pattern is simply its characters in reverse order; the
    // magic form is prepared separately below.
    e.search.reversed_pattern.assign(e.search.search_pattern.rbegin(), e.search.search_pattern.rend());
    // A random magic pattern may be malformed; such a trial is skipped and counts as neither found
    // nor missed.
    if ((b.modes & kModeMagic) && prepare_pattern(e) != TRUE) continue;
    // The range includes size(), so some searches start on the end-of-buffer line.
    const size_t dot = rng() % (b.text.size() + 1);
    EditWindow& w = e.windows.current();
    w.dot_line = b.text.line_start_before(dot);
    w.dot_offset = dot - w.dot_line;
    const bool reverse = rng() % 2;
    const bool leave_at_end = rng() % 2;
    // Even in magic mode the elements are taken as literal unless the prepared pattern is flagged
    // as magic, so the reference gets the list that suits the search.
    const bool magic = (b.modes & kModeMagic) && e.search.pattern_is_magic;
    const std::vector<PatternElement> elements =
        magic ? (reverse ? e.search.prepared_reversed : e.search.prepared)
              : literal_elements(reverse ? e.search.reversed_pattern : e.search.search_pattern);
    const auto expected = Oracle{(b.modes & kModeExact) != 0}.scan(b, elements, w.dot_line, w.dot_offset, reverse, leave_at_end);
    const long long old_length = e.search.match_length;
    const bool found = scan(e, reverse, leave_at_end);
    const std::string context = "text \"" + text + "\" pattern \"" + e.search.search_pattern + "\" dot " +
                                std::to_string(dot) + (reverse ? " reverse" : " forward") +
                                (magic ? " magic" : "") + ((b.modes & kModeExact) ? " exact" : "");
    ASSERT_EQ(found, expected.has_value()) << context;
    if (!found) {
      // A failed search must leave both the previous match length and dot untouched.
      EXPECT_EQ(e.search.match_length, old_length) << context;
      EXPECT_EQ(w.dot_line + w.dot_offset, dot) << context;
      continue;
    }
    ++found_count;
    ASSERT_EQ(w.dot_line + w.dot_offset, expected->dot) << context;
    EXPECT_EQ(w.dot_line, b.text.line_start_before(expected->dot)) << context;
    EXPECT_EQ(e.search.match_length, expected->length) << context;
    EXPECT_EQ(e.search.matched_text, expected->text) << context;
    // A forward search that leaves dot lower, or a reverse one that leaves it higher, can only
    // have gone round the end of the buffer.
    if ((reverse && expected->dot > dot) || (!reverse && expected->dot < dot)) ++wrapped;
  }
  // The trials reach matches, and matches that go round the end.
  EXPECT_GT(found_count, 1000);
  EXPECT_GT(wrapped, 50);
}

// Long texts take the vectorised path: matches in every part of the store,
// across its gap, and at both ends, in both directions and both cases.
TEST(QuillPatternScan, FindsMatchesAcrossTheGapAndAtTheEnds) {
  std::string text;
  // The filler has no "n" in either case, so the inserted word is the only possible match.
  for (int i = 0; i < 300; ++i) text += "lorem ipsum dolor sit amet\n";
  const size_t size = text.size();
  for (size_t at : {size_t{0}, size_t{5}, size / 2 - 3, size / 2, size - 7, size - 1}) {
    // A split at at + 2 cuts the word into "Ne" and "edLe", so no contiguous window holds it and
    // the single attempts must find it.
    for (size_t gap : {size_t{0}, at, at + 2, size / 3, size}) {
      LineStore s;
      std::string t = text;
      t.insert(at, "NeedLe");
      s.insert(0, t.substr(std::min(gap, t.size())));
      s.insert(0, t.substr(0, std::min(gap, t.size())));
      const std::string where = "at " + std::to_string(at) + " gap " + std::to_string(gap);
      for (bool exact : {false, true}) {
        const CompiledPattern forward(literal_elements(exact ? "NeedLe" : "needle"), exact);
        auto m = forward.scan(s, 0, false);
        ASSERT_TRUE(m) << where;
        EXPECT_EQ(m->start, at) << where;
        EXPECT_EQ(m->stop, at + 6) << where;
        // The reverse pattern is given in reading order, last character first. The attempt
        // therefore starts just after the word and stops at its first byte.
        const CompiledPattern backward(literal_elements(exact ? "eLdeeN" : "ELDEEN"), exact);
        auto r = backward.scan(s, s.size(), true);
        ASSERT_TRUE(r) << where;
        EXPECT_EQ(r->start, at + 6) << where;
        EXPECT_EQ(r->stop, at) << where;
      }
      // With exact case the lower-case word must not be found, although the same letters match
      // without it.
      const CompiledPattern wrong_case(literal_elements("needle"), true);
      EXPECT_FALSE(wrong_case.scan(s, 0, false)) << where;
    }
  }
}

}  // namespace
}  // namespace quill
