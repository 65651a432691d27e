// The formatter proper: a lexer that recases every word, literal and
// comment it passes, and a small recursive procedure driven by the keyword
// categories of the configuration that tracks how deeply each line is
// nested. Lines keep their breaks and inner spacing; only the indentation
// and the letter case change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sorel/configuration.h"
#include "sorel/formatted_output.h"
#include "sorel/source_reader.h"

namespace sorel {

struct FormatResult {
  bool structure_ok = true;  // every block closed, no stray block end
};

class Formatter {
 public:
  Formatter(const Configuration& cnf, SourceReader& source, FormattedOutput& output);
  // Formats the whole source.
  FormatResult run();

  // Keyword categories with a name of their own; the others are numbers
  // the configuration file gives meaning to.
  static constexpr uint8_t kBlockEnd = 13;
  static constexpr uint8_t kEndOfSource = 23;

 private:
  using StopSet = uint32_t;
  static constexpr StopSet stops(std::initializer_list<int> categories) {
    StopSet set = 0;
    for (int c : categories) set |= StopSet{1} << c;
    return set;
  }

  void next_char();
  void next_token();
  void scan_token();
  void report_level(int v);
  void write_line();
  void read_line();
  void open_block();
  void parse_block();
  void body_part();
  void handler_part();
  void alternatives(StopSet part_stops);
  void unit_header_token();
  void skip_to_lexeme();
  bool expression_body();
  bool unit_has_no_body_here(bool modern_is);
  void unit_body(bool task_or_protected);
  void subprogram();
  bool formal_follows() const;

  void identifier();
  void comment();
  void string_literal();
  void apostrophe();
  void count_parenthesis(unsigned char c);
  bool inside_parentheses() const {
    return open_count_ - close_count_ + bracket_depth_ > 0;
  }

  const Configuration& cnf_;
  SourceReader& source_;
  FormattedOutput& output_;

  // Line state. line_buf_[0] is a blank in front of the first character.
  std::string line_buf_;
  std::string out_;
  std::string long_word_;  // an identifier beyond kWordLength characters
  int line_len_ = 0;
  int out_len_ = -1;
  int pos_ = 0;
  unsigned char ch_ = ' ';
  uint64_t line_serial_ = 0;  // counts the lines read, to tell them apart
  bool need_line_ = true;
  bool new_line_ = true;
  bool at_eof_ = false;
  bool in_text_ = false;

  // Structure state.
  int level_ = 0;
  int line_level_ = 0;
  int64_t open_count_ = 0;
  int64_t close_count_ = 0;
  int64_t continuation_ = 0;
  bool structure_ok_ = true;
  uint8_t category_ = kNoCategory;
  uint8_t prev_category_ = kNoCategory;
  StopSet stop_set_ = 0;

  // What the keyword traits look at. Parentheses are open_count_ less
  // close_count_; brackets are counted apart, since the continuation
  // indentation has never counted them.
  int64_t bracket_depth_ = 0;
  int64_t semicolons_ = 0;        // ';' outside text so far
  int64_t token_semicolons_ = 0;  // ';' before the current token
  uint8_t traits_ = 0;            // of the current token
  uint8_t prev_traits_ = 0;
  // The first character of the first word, literal or operator between the
  // previous token and the current one; 0 when the current token follows
  // the previous one directly (comments and blanks between).
  unsigned char lead_ = 0;

  // Nesting beyond any real source (only garbage input gets there) ends
  // the layout; the rest of the source is copied unindented.
  int depth_ = 0;
  bool abandoned_ = false;
};

}  // namespace sorel
