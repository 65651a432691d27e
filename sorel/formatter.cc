#include "sorel/formatter.h"

#include <algorithm>

#include "sorel/recase.h"

namespace sorel {

namespace {

constexpr int kMaxIndent = 127;
constexpr int kMaxDepth = 1000;

bool starts_identifier(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool continues_identifier(unsigned char c) {
  return starts_identifier(c) || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Formatter::Formatter(const Configuration& cnf, SourceReader& source, FormattedOutput& output)
    : cnf_(cnf), source_(source), output_(output), line_buf_(1, ' ') {}

FormatResult Formatter::run() {
  category_ = kNoCategory;
  next_token();
  stop_set_ = stops({kEndOfSource});
  parse_block();
  if (abandoned_) {
    // The rest of the source is copied as it stands, words still recased.
    abandoned_ = false;
    level_ = -1;
    while (category_ != kEndOfSource || !at_eof_) scan_token();
  }
  structure_ok_ = structure_ok_ && line_level_ + continuation_ == 0;
  return {structure_ok_};
}

void Formatter::report_level(int v) {
  level_ = v;
  if (line_level_ > level_ || new_line_) line_level_ = level_;
  new_line_ = false;
}

void Formatter::read_line() {
  ++line_serial_;
  pos_ = 0;
  line_buf_.resize(1);
  if (source_.append_next(line_buf_)) {
    line_len_ = out_len_ = static_cast<int>(line_buf_.size() - 1);
  } else {
    // Past the end there is no line, so none is written.
    line_len_ = 0;
    out_len_ = -1;
  }
}

void Formatter::count_parenthesis(unsigned char c) {
  switch (c) {
    case '(':
      ++open_count_;
      break;
    case ')':
      ++close_count_;
      break;
    case '[':
      ++bracket_depth_;
      break;
    case ']':
      --bracket_depth_;
      break;
    case ';':
      // A ';' inside parentheses separates parameters; only one outside
      // them ends a declaration or statement.
      if (open_count_ <= close_count_) ++semicolons_;
      break;
  }
}

void Formatter::next_char() {
  if (structure_ok_ && at_eof_) {
    report_level(level_);
    write_line();
    return;
  }
  if (need_line_) {
    report_level(level_);
    write_line();
    need_line_ = false;
    new_line_ = true;
    read_line();
    ch_ = source_.ended() ? '#' : ' ';
  } else if (pos_ < line_len_) {
    ch_ = static_cast<unsigned char>(line_buf_[++pos_]);
  } else if (source_.ended()) {
    ch_ = '#';
    need_line_ = true;
    at_eof_ = true;
  } else {
    ch_ = ' ';
    need_line_ = true;
  }
  if (ch_ >= 'A' && ch_ <= 'Z') ch_ += 'a' - 'A';
  if (!in_text_) count_parenthesis(ch_);
}

void Formatter::write_line() {
  if (out_len_ < 0) return;
  const int length = out_len_;
  // A line is written once, however often the end of the source asks.
  out_len_ = -1;
  const bool page_break = length > 0 && line_buf_[length] == kFormFeed;
  const int last = page_break ? length - 1 : length;
  int first = 1;
  while (first <= last && line_buf_[first] == ' ') ++first;
  out_.clear();
  if (first <= last) {
    if (line_level_ >= 0) {
      const int64_t n = int64_t{line_level_} * cnf_.indent_step + continuation_;
      out_.append(static_cast<size_t>(std::clamp<int64_t>(n, 0, kMaxIndent)), ' ');
      out_.append(line_buf_.data() + first, last - first + 1);
    } else {
      out_.append(line_buf_.data() + 1, last);
    }
  }
  output_.line(out_, page_break);
  if (close_count_ < open_count_) {
    continuation_ = (open_count_ - close_count_) * cnf_.indent_step;
  } else if (close_count_ == open_count_) {
    continuation_ = open_count_ = close_count_ = 0;
  }
}

void Formatter::next_token() {
  if (abandoned_) {
    prev_category_ = category_;
    category_ = kEndOfSource;
    traits_ = 0;
    return;
  }
  scan_token();
}

void Formatter::scan_token() {
  prev_category_ = category_;
  prev_traits_ = traits_;
  lead_ = 0;
  for (;;) {
    while (ch_ <= ' ') next_char();
    const unsigned char first = ch_;
    // The last line starts with a '#' that stands for its line break.
    bool passed_nothing = pos_ == 0;
    traits_ = 0;
    if (starts_identifier(ch_)) {
      identifier();
      if (category_ == 4 && (prev_traits_ & trait_null_record) != 0 && lead_ == 0) {
        category_ = kNoCategory;
        traits_ = 0;
      }
    } else if (ch_ == '-') {
      next_char();
      if (ch_ == '-') {
        comment();
        passed_nothing = true;
      }
      category_ = kNoCategory;
    } else if (ch_ == '"') {
      string_literal();
      category_ = kNoCategory;
    } else if (ch_ == '\'') {
      apostrophe();
      category_ = kNoCategory;
    } else if (at_eof_) {
      need_line_ = true;
      category_ = kEndOfSource;
      next_char();
      out_len_ = -1;
    } else {
      next_char();
      category_ = kNoCategory;
      if (prev_category_ == 18) prev_category_ = kNoCategory;
    }
    if (category_ == 7 && (prev_category_ == 18 || prev_category_ == 17 || prev_category_ == 3)) {
      category_ = kNoCategory;
    }
    if (prev_category_ == 17 && category_ == kNoCategory) prev_category_ = kNoCategory;
    if (category_ != kNoCategory) return;
    if (lead_ == 0 && !passed_nothing) lead_ = first;  // the lexeme passed over
  }
}

void Formatter::identifier() {
  const int start = pos_;
  const bool parenthesised = inside_parentheses();
  token_semicolons_ = semicolons_;
  Word word;
  word.fill(' ');
  int length = 0;
  while (continues_identifier(ch_)) {
    if (length < kWordLength) word[length] = static_cast<char>(ch_);
    ++length;
    next_char();
  }
  const Keyword* keyword = nullptr;
  if (length > kWordLength && !cnf_.long_keywords.empty()) {
    long_word_.assign(line_buf_, start, length);
    for (char& c : long_word_) c = Recaser::to_lower(c);
    keyword = cnf_.find_long(long_word_);
  }
  if (keyword == nullptr) keyword = cnf_.find(word);
  CaseMode mode = cnf_.case_modes[identifier_case];
  category_ = kNoCategory;
  if (keyword != nullptr) {
    mode = cnf_.case_modes[keyword->special ? special_case : keyword_case];
    if ((keyword->traits & trait_outside_parentheses) == 0 || !parenthesised) {
      category_ = keyword->category;
      traits_ = keyword->traits;
    }
  }
  Recaser recaser(mode);
  for (int i = start; i < start + length; ++i) recaser.apply(line_buf_.data(), i);
}

void Formatter::comment() {
  in_text_ = true;
  Recaser recaser(cnf_.case_modes[comment_case]);
  for (;;) {
    next_char();
    if (need_line_) break;
    recaser.apply(line_buf_.data(), pos_);
  }
  in_text_ = false;
  next_char();
}

void Formatter::string_literal() {
  in_text_ = true;
  Recaser recaser(cnf_.case_modes[string_case]);
  for (;;) {
    next_char();
    if (ch_ == '"' || need_line_) break;
    recaser.apply(line_buf_.data(), pos_);
  }
  in_text_ = false;
  next_char();
}

void Formatter::apostrophe() {
  const uint64_t serial = line_serial_;
  const int after = pos_ + 1;
  in_text_ = true;
  next_char();
  next_char();
  in_text_ = false;
  if (ch_ == '\'') {
    next_char();  // the end of a character literal
    return;
  }
  // An attribute or a qualified expression. The two characters read as
  // possible literal text still count as parentheses.
  Recaser recaser(cnf_.case_modes[keyword_case]);
  const bool same_line = serial == line_serial_ && after <= line_len_;
  const char marked = same_line ? line_buf_[after] : ' ';
  if (same_line) {
    recaser.apply(line_buf_.data(), after);
    count_parenthesis(marked);
    count_parenthesis(ch_);
  }
  if (marked == '(') return;
  while (continues_identifier(ch_)) {
    recaser.apply(line_buf_.data(), pos_);
    next_char();
  }
}

void Formatter::open_block() {
  level_ += 1;
  next_token();
  stop_set_ = 0;
}

void Formatter::parse_block() {
  if (depth_ >= kMaxDepth) {
    abandoned_ = true;
    structure_ok_ = false;
    category_ = kEndOfSource;
  }
  ++depth_;
  const StopSet stop = stop_set_;
  bool source_ended = false;
  while (!source_ended && (stop >> category_ & 1) == 0) {
    report_level(level_);
    switch (category_) {
      case 0:
        body_part();
        break;
      case 1:
      case 4:
      case 5:
        if (prev_category_ == kBlockEnd) {
          next_token();
        } else {
          handler_part();
        }
        break;
      case 2:
        alternatives(stops({19, kBlockEnd}));
        break;
      case 3:
        alternatives(stops({19, kBlockEnd, 17}));
        break;
      case 6:
        handler_part();
        prev_category_ = kNoCategory;
        break;
      case 7:
        open_block();
        stop_set_ = stops({7, 17, kBlockEnd});
        parse_block();
        break;
      case 8:
        open_block();
        stop_set_ = stops({0});
        parse_block();
        break;
      case 9:
        unit_header_token();
        unit_body(false);
        break;
      case 10:
      case 11:
        subprogram();
        break;
      case 12:
        unit_header_token();
        if (category_ == 16) unit_header_token();
        unit_body(true);
        break;
      case kBlockEnd:
        next_token();
        structure_ok_ = false;  // a block end that nothing opened
        break;
      case 21:
        if (prev_category_ == 14) {
          next_token();
        } else {
          open_block();
          stop_set_ = stops({kBlockEnd});
          parse_block();
        }
        break;
      case 22:
        do {
          open_block();
          stop_set_ = stops({10, 11, 9});
          parse_block();
        } while (formal_follows() && category_ != kEndOfSource);
        break;
      case kEndOfSource:
        structure_ok_ = false;  // the source ends inside an open block
        source_ended = true;
        break;
      default:  // 14-20 and 24
        next_token();
        break;
    }
  }
  --depth_;
  level_ -= 1;
}

void Formatter::alternatives(StopSet part_stops) {
  if (prev_category_ == kBlockEnd) {
    next_token();
    return;
  }
  do {
    open_block();
    stop_set_ = part_stops;
    parse_block();
    if (prev_category_ != 17 && category_ != kBlockEnd) report_level(level_);
  } while (category_ != kBlockEnd && category_ != kEndOfSource);
  next_token();
}

bool Formatter::formal_follows() const {
  return prev_category_ == 24 && ((prev_traits_ & trait_aspects) == 0 || lead_ == 0);
}

// The next token of a unit header, the unit word being the current one. A
// null in the header ("return not null T") is passed over, and so is an
// aspect specification, up to the unit's "is" or the end of the declaration.
void Formatter::unit_header_token() {
  const int64_t header = token_semicolons_;
  next_token();
  while (token_semicolons_ == header) {
    if ((traits_ & trait_null_record) != 0) {
      next_token();
    } else if (category_ == 24 && (traits_ & trait_aspects) != 0) {
      do {
        next_token();
      } while (token_semicolons_ == header && category_ != 14 && category_ != kEndOfSource);
    } else {
      return;
    }
  }
}

// Passes blanks, line ends and comments up to the next word, literal or
// operator, which is then in ch_.
void Formatter::skip_to_lexeme() {
  for (;;) {
    // The last line starts with a '#' that stands for its line break.
    if (ch_ <= ' ' || (pos_ == 0 && !at_eof_)) {
      next_char();
    } else if (ch_ == '-' && pos_ < line_len_ && line_buf_[pos_ + 1] == '-') {
      next_char();
      comment();
    } else {
      return;
    }
  }
}

// Called with a unit's "is" as the current token: true when the unit's
// expression follows it in parentheses or brackets (an expression function),
// which is then passed over as any other text of the declaration.
bool Formatter::expression_body() {
  if ((traits_ & trait_expression_body) == 0) return false;
  // What is passed on the way belongs to the unit's block, as open_block()
  // would have it; the expression itself is text of the declaration.
  level_ += 1;
  skip_to_lexeme();
  level_ -= 1;
  if (ch_ != '(' && ch_ != '[') return false;
  next_token();
  return true;
}

// Called after open_block() has passed a unit's "is": true when the unit
// has no body here (a renaming of another, an instance, an abstract or
// null subprogram). The block is closed again. An "is" that knows
// expression functions takes only a word that follows it directly as such
// a word, not a "new" further on in the declarations.
bool Formatter::unit_has_no_body_here(bool modern_is) {
  if (category_ != 15 || (modern_is && lead_ != 0)) return false;
  level_ -= 1;
  next_token();
  return true;
}

void Formatter::unit_body(bool task_or_protected) {
  if (category_ != 14) return;
  const bool modern_is = (traits_ & trait_expression_body) != 0;
  const int64_t declaration = token_semicolons_;
  if (expression_body()) return;
  open_block();
  if (unit_has_no_body_here(modern_is)) {
    // "task type T is new I with": the definition follows the interfaces.
    const bool interfaces = task_or_protected && category_ == 24 &&
                            (traits_ & trait_aspects) != 0 && token_semicolons_ == declaration;
    if (!interfaces) return;
    level_ += 1;
    next_token();
  }
  stop_set_ = stops({0, kBlockEnd});
  parse_block();
  if (category_ == kBlockEnd) {
    next_token();
  } else {
    body_part();
  }
}

void Formatter::subprogram() {
  unit_header_token();
  if (category_ != 14) return;
  const bool modern_is = (traits_ & trait_expression_body) != 0;
  if (continuation_ != 0) continuation_ -= cnf_.indent_step;
  if (expression_body()) return;
  open_block();
  if (unit_has_no_body_here(modern_is)) return;
  stop_set_ = stops({0});
  parse_block();
  body_part();
}

void Formatter::body_part() {
  report_level(level_);
  open_block();
  stop_set_ = stops({20, kBlockEnd});
  parse_block();
  if (category_ == kBlockEnd) {
    next_token();
  } else {
    handler_part();
  }
  prev_category_ = kNoCategory;
}

void Formatter::handler_part() {
  report_level(level_);
  open_block();
  stop_set_ = stops({kBlockEnd});
  parse_block();
  next_token();
}

}  // namespace sorel
