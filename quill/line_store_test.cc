/*
 * Exercises the gap buffer through its public calls, comparing the results with literal texts or
 * with the same work done on a std::string. The cases place the gap before, inside and behind the
 * text that is searched, and force the store to grow.
 */
#include "quill/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace quill {
namespace {

std::string all(const LineStore& s) { return s.copy(0, s.size()); }

TEST(QuillLineStore, EditsAtScatteredPlacesKeepTheText) {
  LineStore s;
  s.insert(0, "abc\ndef\n");
  s.insert(2, "XY");       // gap moves into the first line
  s.erase(6, 2);           // "de"
  EXPECT_EQ(all(s), "abXYc\nf\n");
  s.insert_fill(0, 3, '-');
  s.insert(s.size(), "end\n");
  EXPECT_EQ(all(s), "---abXYc\nf\nend\n");
}

TEST(QuillLineStore, NewlineSearchesCrossTheGap) {
  LineStore s;
  s.insert(0, "one\ntwo\nthree\n");
  // An empty insertion changes no text but still moves the gap.
  s.insert(5, "");  // gap inside "two"
  s.insert(5, "#");
  EXPECT_EQ(s.find_newline(0), 3u);
  EXPECT_EQ(s.find_newline(4), 8u);  // "t#wo" ends at 8
  EXPECT_EQ(s.find_newline(9), 14u);
  EXPECT_EQ(s.find_newline(15), s.size());
  EXPECT_EQ(s.line_start_before(8), 4u);
  EXPECT_EQ(s.line_start_before(3), 0u);
  // The gap now lies behind '#', at 6, so the range comes as "e\nt#" and "wo".
  auto [a, b] = s.pieces(2, 6);
  EXPECT_EQ(std::string(a) + std::string(b), "e\nt#wo");
}

// Line starts and line counts against a plain walk of the text, with the
// gap at every kind of place and texts longer than a counting block.
TEST(QuillLineStore, LineStartsAndCountsAgreeWithAPlainWalk) {
  // The fixed seed gives the same texts on each run.
  std::mt19937 rng(5);
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{17}, size_t{4096}, size_t{9000}}) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += rng() % 7 == 0 ? '\n' : 'a';
    for (size_t gap : {size_t{0}, size / 2, size}) {
      LineStore s;
      // Inserting the tail first and the head before it leaves the gap exactly at `gap`.
      s.insert(0, text.substr(gap));
      s.insert(0, text.substr(0, gap));
      for (size_t pos = 0; pos <= size; pos += 1 + rng() % 97) {
        // rfind also looks at the position it is given, so the search starts at pos - 1; nothing
        // lies before position 0.
        const size_t start = text.rfind('\n', pos == 0 ? 0 : pos - 1);
        const size_t expected_start = pos == 0 || start == std::string::npos ? 0 : start + 1;
        EXPECT_EQ(s.line_start_before(pos), expected_start) << size << " " << gap << " " << pos;
        EXPECT_EQ(s.count_newlines(0, pos), static_cast<size_t>(std::count(text.begin(), text.begin() + pos, '\n')));
      }
      EXPECT_EQ(count_byte(text.data(), text.size(), '\n'), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    }
  }
}

TEST(QuillLineStore, GrowsFarBeyondItsFirstRoom) {
  LineStore s;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    // The 40000 bytes outgrow the first 4096 of slack, so the text is reallocated with bytes on
    // both sides of the gap.
    s.insert(s.size() / 2, "x\n");
    expected.insert(expected.size() / 2, "x\n");
  }
  EXPECT_EQ(all(s), expected);
}

TEST(QuillLineStore, LoadTakesTheBytesInPlace) {
  LineStore s;
  char* area = s.load_area(10);
  std::memcpy(area, "a\nb\n", 4);
  // The six bytes not used fall into the gap.
  s.load_done(4);
  s.insert(2, "z");
  EXPECT_EQ(all(s), "a\nzb\n");
}

}  // namespace
}  // namespace quill
