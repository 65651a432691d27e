// The word scanner for Ada sources: it knows seven keywords, skips
// comments, parenthesised text and string literals, and gives words and
// semicolons.
#pragma once

#include <string>
#include <vector>

#include "kel/char_reader.h"

namespace kel {

enum class WordClass {
  unit_keyword = 0,  // package, procedure, function, generic, body
  with_keyword = 1,
  separate_keyword = 2,
  identifier = 3,
  semicolon = 4,
  end_of_source = 5,
};

class SourceScanner {
 public:
  explicit SourceScanner(std::vector<std::string> lines) : reader_(std::move(lines)) {}
  // Reads the next word; word() holds it.
  WordClass next_word();
  const std::string& word() const { return word_; }

 private:
  void advance();
  void skip_parenthesised();
  void skip_string();
  CharReader reader_;
  unsigned char ch_ = ' ';
  int depth_ = 0;  // parentheses being skipped
  std::string word_;
};

}  // namespace kel
