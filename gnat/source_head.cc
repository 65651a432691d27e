#include "gnat/source_head.h"

#include <cctype>
#include <vector>

namespace gnat {

namespace {

// Words and single delimiters, lower case, comments and literals skipped.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // An empty result means the end of the text, which the loops of read_source_head rely on to
  // stop.
  std::string next() {
    skip_blanks_and_comments();
    if (at_ >= text_.size()) return {};
    char c = text_[at_];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      std::string word;
      while (at_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++]))));
      return word;
    }
    if (c == '"') {
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') ++at_;
      if (at_ < text_.size()) ++at_;
      return "\"";
    }
    ++at_;
    return std::string(1, c);
  }

 private:
  void skip_blanks_and_comments() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_.substr(at_, 2) == "--") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

BodyKeyword keyword_of(const std::string& word) {
  if (word == "procedure" || word == "function") return BodyKeyword::subprogram;
  if (word == "package") return BodyKeyword::package;
  if (word == "task") return BodyKeyword::task;
  if (word == "protected") return BodyKeyword::protected_body;
  return BodyKeyword::none;
}

}  // namespace

SourceHead read_source_head(std::string_view text) {
  SourceHead head;
  Tokens tokens(text);
  // Context items and pragmas end at ";"; the first other word starts the unit.
  for (std::string word = tokens.next(); !word.empty(); word = tokens.next()) {
    if (word == "with" || word == "use" || word == "limited" || word == "private" || word == "pragma") {
      while (!word.empty() && word != ";") word = tokens.next();
      continue;
    }
    if (word != "separate") return head;
    if (tokens.next() != "(") return head;
    // Tokens are joined without blanks: "separate (Shapes . Draw)" gives "shapes.draw". Empty
    // parentheses leave subunit false.
    for (word = tokens.next(); !word.empty() && word != ")"; word = tokens.next()) head.parent += word;
    head.subunit = !head.parent.empty();
    head.keyword = keyword_of(tokens.next());
    return head;
  }
  return head;
}

}  // namespace gnat
