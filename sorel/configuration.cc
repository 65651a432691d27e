#include "sorel/configuration.h"

#include <algorithm>
#include <limits>

#include "dos/text.h"

namespace sorel {

Word make_word(std::string_view text) {
  Word word;
  word.fill(' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kWordLength), word.begin());
  return word;
}

namespace {

// Byte-by-byte order of two words, as memcmp gives it; most words differ in
// their first byte, so this ends sooner than a call would.
int compare_words(const Word& a, const Word& b) {
  for (int i = 0; i < kWordLength; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
  }
  return 0;
}

}  // namespace

const Keyword* Configuration::find(const Word& word) const {
  size_t low = 0;
  size_t high = keyword_table.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = compare_words(keyword_table[middle].word, word);
    if (order == 0) return &keyword_table[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

const Keyword* Configuration::find_long(std::string_view identifier) const {
  for (const auto& [word, keyword] : long_keywords) {
    if (word == identifier) return &keyword;
  }
  return nullptr;
}

std::optional<CodeMeaning> meaning_of_code(int code) {
  uint8_t traits = 0;
  if (code >= 100) {
    traits = trait_outside_parentheses;
    code -= 100;
  }
  switch (code) {
    case 0:
      return CodeMeaning{kNoCategory, traits};
    case 24:
      return CodeMeaning{24, traits};
    case 25:
      return CodeMeaning{24, static_cast<uint8_t>(traits | trait_aspects)};
    case 26:
      return CodeMeaning{15, static_cast<uint8_t>(traits | trait_null_record)};
    case 27:
      return CodeMeaning{14, static_cast<uint8_t>(traits | trait_expression_body)};
    default:
      if (code >= 1 && code <= 23) return CodeMeaning{static_cast<uint8_t>(code - 1), traits};
      return std::nullopt;
  }
}

std::string_view message(ConfigurationError error) {
  switch (error) {
    case ConfigurationError::not_found:
      return " Configuration file SOREL.CNF not found";
    case ConfigurationError::improper:
      return " Improper SOREL.CNF file";
    case ConfigurationError::unreadable:
      break;
  }
  return " Unhandled exception";
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool all_blank(const std::string& line) { return std::all_of(line.begin(), line.end(), is_blank); }

bool starts_rest(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool continues_rest(char c) { return starts_rest(c) || (c >= '0' && c <= '9'); }

// Reads the file the way the formatter always has: fixed-width fields taken
// from the start of a line, integers found across blanks and line ends.
class ConfigurationReader {
 public:
  explicit ConfigurationReader(const std::vector<std::string>& lines) : lines_(lines) {}

  bool at_end() const { return line_ >= lines_.size(); }
  const std::string& current() const { return lines_[line_]; }

  void skip_line() {
    if (!at_end()) ++line_;
    column_ = 0;
  }

  // Up to `width` characters of the current line, blank padded; the rest of
  // the line is skipped.
  std::string fixed_field(size_t width) {
    std::string field(width, ' ');
    if (!at_end()) {
      const std::string& line = current();
      std::copy_n(line.begin(), std::min(width, line.size()), field.begin());
    }
    skip_line();
    return field;
  }

  // A decimal integer with an optional sign, after any blanks and line
  // ends; it must end at a blank or the end of the line and fit 16 bits.
  std::optional<int> integer() {
    while (!at_end() && (column_ >= current().size() || is_blank(current()[column_]))) {
      if (column_ >= current().size()) {
        skip_line();
      } else {
        ++column_;
      }
    }
    if (at_end()) return std::nullopt;
    const std::string& line = current();
    bool negative = false;
    if (line[column_] == '+' || line[column_] == '-') negative = line[column_++] == '-';
    const size_t first_digit = column_;
    long value = 0;
    while (column_ < line.size() && line[column_] >= '0' && line[column_] <= '9') {
      value = value * 10 + (line[column_++] - '0');
      if (value > 32768) return std::nullopt;
    }
    if (column_ == first_digit) return std::nullopt;
    if (column_ < line.size() && !is_blank(line[column_])) return std::nullopt;
    if (negative) value = -value;
    if (value > std::numeric_limits<int16_t>::max()) return std::nullopt;
    return static_cast<int>(value);
  }

  // Reads an integer and skips the rest of its line.
  std::optional<int> integer_line() {
    auto value = integer();
    skip_line();
    return value;
  }

  // The first `kWordLength` characters of the current line; the cursor
  // stays on the line after them. When a letter or an underscore follows
  // them (no number can begin there), the word goes on to its end and
  // `rest` gets the characters beyond the first `kWordLength`.
  Word word(std::string& rest) {
    const std::string& line = current();
    column_ = std::min<size_t>(line.size(), kWordLength);
    rest.clear();
    if (column_ < line.size() && starts_rest(line[column_])) {
      while (column_ < line.size() && continues_rest(line[column_])) rest.push_back(line[column_++]);
    }
    return make_word(line);
  }

 private:
  const std::vector<std::string>& lines_;
  size_t line_ = 0;
  size_t column_ = 0;
};

}  // namespace

ConfigurationResult parse_configuration(std::string_view text) {
  const dos::TextContent content = dos::split_text(text);
  ConfigurationReader reader(content.lines);
  Configuration cnf;

  while (!reader.at_end() && reader.current().empty()) reader.skip_line();
  reader.skip_line();  // heading
  reader.skip_line();  // comment
  cnf.cnf_title = reader.fixed_field(kTitleLength);
  cnf.default_ext = reader.fixed_field(kExtensionLength);

  auto step = reader.integer_line();
  if (!step) return ConfigurationError::unreadable;
  cnf.indent_step = static_cast<int16_t>(*step);

  for (CaseMode& mode : cnf.case_modes) {
    auto code = reader.integer_line();
    if (!code) return ConfigurationError::unreadable;
    if (*code < 0 || *code > 4) return ConfigurationError::improper;
    mode = static_cast<CaseMode>(*code);
  }

  std::string rest;
  while (!reader.at_end()) {
    // Comment lines start with '.'; empty and blank lines carry nothing.
    if (reader.current().starts_with('.') || all_blank(reader.current())) {
      reader.skip_line();
      continue;
    }
    Keyword keyword;
    keyword.word = reader.word(rest);
    auto code = reader.integer();
    auto class_flag = reader.integer();
    if (!code || !class_flag) return ConfigurationError::unreadable;
    reader.skip_line();
    const std::optional<CodeMeaning> meaning = meaning_of_code(*code);
    if (!meaning) return ConfigurationError::improper;
    keyword.category = meaning->category;
    keyword.traits = meaning->traits;
    keyword.special = *class_flag == 2;
    if (cnf.keyword_table.size() + cnf.long_keywords.size() == kMaxKeywords) {
      return ConfigurationError::improper;
    }
    if (rest.empty()) {
      cnf.keyword_table.push_back(keyword);
    } else {
      std::string whole(keyword.word.begin(), keyword.word.end());
      whole += rest;
      cnf.long_keywords.emplace_back(std::move(whole), keyword);
    }
  }
  return cnf;
}

dos::Result<std::unique_ptr<dos::File>> open_with_search(dos::FileSystem& fs,
                                                         const dos::Environment& env,
                                                         const std::string& name) {
  auto here = fs.open(name, dos::Access::read);
  if (here.ok() || name != "sorel.cnf") return here;
  std::string directory = env.value_or_empty("KEL");
  if (directory.empty()) directory = env.value_or_empty("SOREL");
  if (directory.empty()) return dos::DosError::file_not_found;
  return fs.open(directory + name, dos::Access::read);
}

ConfigurationResult load_formatter_configuration(dos::FileSystem& fs,
                                                 const dos::Environment& env) {
  auto file = open_with_search(fs, env, "sorel.cnf");
  if (!file) return ConfigurationError::not_found;
  std::string text;
  char block[4096];
  for (;;) {
    auto count = (*file)->read(block, sizeof block);
    if (!count) return ConfigurationError::unreadable;
    if (*count == 0) break;
    text.append(block, *count);
  }
  (*file)->close();
  return parse_configuration(text);
}

}  // namespace sorel
