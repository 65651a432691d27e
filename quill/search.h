// Search and replace state: the patterns, their prepared ("MAGIC") forms
// and the last match.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quill {

struct PatternElement {
  enum Type : uint16_t { end = 0, literal = 1, any = 2, char_class = 3, negated_class = 4, line_start = 5, line_end = 6 };
  static constexpr uint16_t kClosure = 0x100;
  uint16_t type = end;
  char c = 0;
  std::bitset<256> members;
  Type kind() const { return static_cast<Type>(type & 0xFF); }
  friend bool operator==(const PatternElement&, const PatternElement&) = default;
};

class CompiledPattern;

struct SearchState {
  std::string search_pattern;
  std::string replace_pattern;
  std::string reversed_pattern;
  std::vector<PatternElement> prepared;
  std::vector<PatternElement> prepared_reversed;
  bool pattern_is_magic = false;
  long long match_length = 0;
  long long previous_match_length = 0;
  std::string matched_text;
  // The last forward and reverse patterns as compiled for scanning.
  std::shared_ptr<CompiledPattern> compiled[2];
};

// The pattern as shown in prompts: newline "<NL>", control characters
// "^X", "%" doubled; cut with "$" when fewer than 4 cells of `room` remain.
std::string show_pattern(const std::string& pattern, int room);

}  // namespace quill
