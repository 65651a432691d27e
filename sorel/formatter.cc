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
    : cnf_(cnf), source_(source), output_(output) {
  line_buf_[0] = ' ';
  out_.reserve(2 * kMaxLineLength + 2);
}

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
  return {structure_ok_, source_.too_long()};
}

void Formatter::report_level(int v) {
  level_ = v;
  if (line_level_ > level_ || new_line_) line_level_ = level_;
  new_line_ = false;
}

void Formatter::read_line() {
  ++line_serial_;
  pos_ = 0;
  if (source_.next(input_line_)) {
    std::copy(input_line_.begin(), input_line_.end(), line_buf_.begin() + 1);
    line_len_ = out_len_ = static_cast<int>(input_line_.size());
  } else {
    // Past the end there is no line, so none is written.
    line_len_ = 0;
    out_len_ = -1;
  }
}

void Formatter::count_parenthesis(unsigned char c) {
  if (c == '(') {
    ++open_count_;
  } else if (c == ')') {
    ++close_count_;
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
    return;
  }
  scan_token();
}

void Formatter::scan_token() {
  prev_category_ = category_;
  for (;;) {
    while (ch_ <= ' ') next_char();
    if (starts_identifier(ch_)) {
      identifier();
    } else if (ch_ == '-') {
      next_char();
      if (ch_ == '-') comment();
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
  }
}

void Formatter::identifier() {
  const int start = pos_;
  Word word;
  word.fill(' ');
  int length = 0;
  while (continues_identifier(ch_)) {
    if (length < kWordLength) word[length] = static_cast<char>(ch_);
    ++length;
    next_char();
  }
  CaseMode mode = cnf_.case_modes[identifier_case];
  category_ = kNoCategory;
  if (const Keyword* keyword = cnf_.find(word)) {
    category_ = keyword->category;
    mode = cnf_.case_modes[keyword->special ? special_case : keyword_case];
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
        next_token();
        unit_body();
        break;
      case 10:
      case 11:
        subprogram();
        break;
      case 12:
        next_token();
        if (category_ == 16) next_token();
        unit_body();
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
        } while (prev_category_ == 24 && category_ != kEndOfSource);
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

void Formatter::unit_body() {
  if (category_ != 14) return;
  open_block();
  if (category_ == 15) {
    level_ -= 1;
    next_token();
    return;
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
  next_token();
  if (category_ != 14) return;
  if (continuation_ != 0) continuation_ -= cnf_.indent_step;
  open_block();
  if (category_ == 15) {
    level_ -= 1;
    next_token();
    return;
  }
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
