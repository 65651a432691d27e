/*
 * Finds the kind, name, with clauses and parent of the first compilation unit in an Ada text
 * without parsing the language in full. The text is first turned into tokens, with comments and
 * literals dropped so that keywords inside them cannot mislead. Parser then walks the tokens
 * forward once, through the context clause, an optional "separate (parent)" and the unit's
 * heading. It stops as soon as the heading has told enough, so errors further down go unnoticed.
 */
#include "stand-ins/ada_source.h"

#include <cctype>

namespace standins {

namespace {

// Every symbol is a single character, and the digits of a number come out as symbols too.
struct Token {
  enum class Type { word, symbol } type;
  std::string text;  // words lower case
};

// The cast is needed because isalpha is undefined for negative values, which bytes above 127 have
// where char is signed.
bool is_word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Words (dotted names joined), symbols; comments, strings and character
// literals dropped.
std::vector<Token> tokenize(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      ++i;
      while (i < text.size() && text[i] != '"' && text[i] != '\n') ++i;
      // Steps over the closing quote. An unterminated string ends at its line end, and at the end
      // of the text i may pass the size, which the loop conditions allow for.
      ++i;
    } else if (c == '\'' && i + 2 < text.size() && text[i + 2] == '\'') {
      // Three characters with a quote at both ends form a literal, so '"' does not open a string.
      // The quote of an attribute, as in X'First, falls through and becomes a symbol.
      i += 3;
    } else if (is_word_start(c)) {
      std::string word;
      for (;;) {
        while (i < text.size() && is_word_char(text[i]))
          word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
        // Joins only when a letter follows the dot: "B.C" becomes the one word "b.c", while the
        // dots of "1 .. 2" remain symbols.
        if (i + 1 < text.size() && text[i] == '.' && is_word_start(text[i + 1])) {
          word += '.';
          ++i;
          continue;
        }
        break;
      }
      tokens.push_back({Token::Type::word, word});
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      tokens.push_back({Token::Type::symbol, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

// Works on one shared position that only moves forward. Each step leaves it at the first token it
// did not use, so unit() must call the steps in source order.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<CompilationUnit> unit() {
    CompilationUnit unit;
    context_clause(unit);
    if (is("separate")) {
      ++pos_;
      if (!is("(")) return std::nullopt;
      ++pos_;
      unit.parent = word();
      if (unit.parent.empty() || !is(")")) return std::nullopt;
      ++pos_;
    }
    if (is("private")) ++pos_;
    if (is("generic")) generic_formals();
    if (is("package")) {
      ++pos_;
      bool body = is("body");
      if (body) ++pos_;
      unit.kind = body ? UnitKind::package_body : UnitKind::package_spec;
      unit.name = word();
      if (!body) unit.declares_subprograms = spec_declares_subprograms();
    } else if (is("procedure") || is("function")) {
      ++pos_;
      unit.name = word();
      subprogram_rest(unit);
    } else if (is("task")) {
      ++pos_;
      if (!is("body")) return std::nullopt;
      ++pos_;
      unit.kind = UnitKind::task_body;
      unit.name = word();
    } else {
      return std::nullopt;
    }
    // word() returns an empty string when no name is there, so this one check covers all the
    // branches above.
    if (unit.name.empty()) return std::nullopt;
    // "separate (Outer.Inner) procedure Sub" is thus named "outer.inner.sub", with its parent kept
    // as "outer.inner".
    if (unit.is_subunit()) unit.name = unit.parent + "." + unit.name;
    return unit;
  }

 private:
  // False past the last token, so callers can test without checking for the end first.
  bool is(const char* text) const { return pos_ < tokens_.size() && tokens_[pos_].text == text; }
  bool at_end() const { return pos_ >= tokens_.size(); }

  std::string word() {
    if (at_end() || tokens_[pos_].type != Token::Type::word) return {};
    return tokens_[pos_++].text;
  }

  void skip_past_semicolon() {
    while (!at_end() && !is(";")) ++pos_;
    if (!at_end()) ++pos_;
  }

  void context_clause(CompilationUnit& unit) {
    for (;;) {
      // "private" belongs to the context clause only when "with" follows. In "private package P.Q"
      // it is left for unit() to step over.
      if (is("limited") || (is("private") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].text == "with"))
        ++pos_;
      if (is("with")) {
        ++pos_;
        while (!at_end() && !is(";")) {
          if (tokens_[pos_].type == Token::Type::word) unit.withs.push_back(tokens_[pos_].text);
          ++pos_;
        }
        skip_past_semicolon();
      } else if (is("use") || is("pragma")) {
        skip_past_semicolon();
      } else {
        return;
      }
    }
  }

  // Formal declarations up to the unit they introduce; formal subprograms
  // and packages begin with "with".
  void generic_formals() {
    // Whole declarations are skipped, so the "procedure" in "with procedure Put (X : T);" is not
    // taken for the unit itself.
    ++pos_;
    while (!at_end() && !is("package") && !is("procedure") && !is("function")) skip_past_semicolon();
  }

  // Looks ahead from the token after the name without moving the position. "access procedure" is a
  // type and does not count, as it needs no body.
  bool spec_declares_subprograms() {
    for (size_t i = pos_; i < tokens_.size(); ++i) {
      const std::string& t = tokens_[i].text;
      if (t == "private") continue;
      if ((t == "procedure" || t == "function") && (i == 0 || tokens_[i - 1].text != "access"))
        return true;
    }
    return false;
  }

  // After the name: a parameter list, a return type, then "is" for a body
  // or ";" (or "renames", "is new") for a specification.
  void subprogram_rest(CompilationUnit& unit) {
    // Inside parentheses a ";" separates parameters, so only one at depth 0 ends the
    // specification. In "(A : Integer; B : Integer) is" the scan therefore reaches "is".
    int depth = 0;
    unit.kind = UnitKind::subprogram_spec;
    for (; !at_end(); ++pos_) {
      const std::string& t = tokens_[pos_].text;
      if (t == "(") {
        if (depth == 0) unit.has_parameters = true;
        ++depth;
      } else if (t == ")") {
        --depth;
      } else if (depth == 0 && (t == ";" || t == "renames")) {
        return;
      } else if (depth == 0 && t == "is") {
        // "is new" makes an instance, which stays a specification because it has no body of its
        // own.
        bool instance = pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].text == "new";
        if (!instance) unit.kind = UnitKind::subprogram_body;
        return;
      }
    }
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<CompilationUnit> parse_compilation_unit(const std::string& text) {
  return Parser(tokenize(text)).unit();
}

}  // namespace standins
