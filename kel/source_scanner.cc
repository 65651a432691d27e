#include "kel/source_scanner.h"

#include "kel/unit.h"

namespace kel {

namespace {

bool starts_identifier(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool continues_identifier(unsigned char c) { return starts_identifier(c) || (c >= '0' && c <= '9') || c == '_'; }
unsigned char visible(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < ' ' ? ' ' : u;
}

WordClass classify(const std::string& word) {
  std::string w = fold_name(word);
  if (w == "WITH") return WordClass::with_keyword;
  if (w == "SEPARATE") return WordClass::separate_keyword;
  if (w == "PACKAGE" || w == "PROCEDURE" || w == "FUNCTION" || w == "GENERIC" || w == "BODY")
    return WordClass::unit_keyword;
  return WordClass::identifier;
}

}  // namespace

void SourceScanner::advance() {
  if (reader_.end_of_line()) {
    ch_ = ' ';
    return;
  }
  ch_ = visible(reader_.read());
  if (ch_ == '-') {
    // A minus sign at the end of a line is dropped; it never joins the
    // next line into a comment.
    ch_ = reader_.end_of_line() ? ' ' : visible(reader_.read());
    if (ch_ == '-') {
      ch_ = ' ';
      reader_.discard_rest_of_line();
      return;
    }
  }
  if (ch_ == '(') skip_parenthesised();
  if (ch_ == '"') skip_string();
}

// Leaves ch_ on the closing ')'. A nested group gives a blank instead, so
// that its ')' does not close the group around it.
void SourceScanner::skip_parenthesised() {
  ++depth_;
  for (;;) {
    advance();
    if (ch_ == ')') break;
    if (reader_.end_of_line()) reader_.skip_line();
  }
  --depth_;
  if (depth_ > 0) ch_ = ' ';
}

// A string literal up to its closing quote or the end of its line; a double
// quote between apostrophes is a character literal. Two adjacent double
// quotes are the empty string.
void SourceScanner::skip_string() {
  char c = reader_.read();
  if (c == '\'' || c == '"') {
    ch_ = static_cast<unsigned char>(c);
    return;
  }
  while (!reader_.end_of_line()) {
    c = reader_.read();
    if (c == '"') break;
  }
  ch_ = visible(c);
}

WordClass SourceScanner::next_word() {
  word_.clear();
  try {
    for (;;) {
      while (ch_ == ' ') {
        if (reader_.end_of_line()) reader_.skip_line();
        advance();
      }
      if (starts_identifier(ch_)) {
        // A dotted name (Ada.Text_IO, a child unit) is one name.
        for (;;) {
          word_ += static_cast<char>(ch_);
          advance();
          if (continues_identifier(ch_)) continue;
          if (ch_ != '.') break;
          advance();
          if (!starts_identifier(ch_)) break;
          word_ += '.';
        }
        return classify(word_);
      }
      if (ch_ == ';') {
        ch_ = ' ';
        return WordClass::semicolon;
      }
      ch_ = ' ';
    }
  } catch (const EndOfText&) {
    depth_ = 0;
    ch_ = ' ';
    return WordClass::end_of_source;
  }
}

}  // namespace kel
