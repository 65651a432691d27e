// The formatter's configuration file "sorel.cnf": where it is found, its
// format and the tables it fills. The formatter knows no Ada by itself;
// every keyword and its effect on the layout come from this file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"

namespace sorel {

// Letter case applied to a piece of text. The numbers are the codes used in
// the configuration file.
enum class CaseMode : uint8_t {
  lower = 0,
  upper = 1,
  capitalised = 2,        // first character upper case, the rest lower case
  unchanged = 3,
  capitalised_parts = 4,  // upper case after a non-alphanumeric character
};

// Indexes into Configuration::case_modes.
enum CaseSlot : uint8_t { keyword_case = 0, special_case = 1, identifier_case = 2, string_case = 3,
                          comment_case = 4 };

constexpr int kWordLength = 11;
constexpr int kMaxKeywords = 200;
constexpr int kTitleLength = 20;
constexpr int kExtensionLength = 8;
// Category of a word without structural effect.
constexpr uint8_t kNoCategory = 25;

using Word = std::array<char, kWordLength>;  // lower case, blank padded

// Makes the blank-padded table form of a word (longer words are cut).
Word make_word(std::string_view text);

// What a keyword does to the layout besides its category. Only the codes
// the configuration file has for Ada 2005 and later give a word traits, so a
// file written before them means what it always meant.
enum KeywordTrait : uint8_t {
  // Inside parentheses or brackets the word is only recased: there it is
  // part of an expression (an if, case or declare expression, a parameter
  // of an access-to-subprogram type, an aggregate).
  trait_outside_parentheses = 1,
  // "with" (category 24): in a unit header it begins an aspect
  // specification, whose words up to the unit's "is" or the end of the
  // declaration do not count; it begins a generic formal subprogram or
  // package only when procedure, function or package follows it directly.
  trait_aspects = 2,
  // "null" (category 15): after a unit's "is" the unit has no body here; a
  // record (category 4) that follows it directly opens nothing ("null
  // record"); in a unit header ("return not null T") it does not count.
  trait_null_record = 4,
  // "is" (category 14): a unit whose "is" is followed by a parenthesis or
  // a bracket has that expression for its whole body; a word of category 15
  // means the unit has no body here only when it follows "is" directly.
  trait_expression_body = 8,
};

struct Keyword {
  Word word;
  uint8_t category = kNoCategory;
  bool special = false;  // cased with case_modes[special_case]
  uint8_t traits = 0;    // KeywordTrait bits
};

// The category and traits a category code of a keyword line gives, or
// nothing for a code the file may not use.
struct CodeMeaning {
  uint8_t category;
  uint8_t traits;
};
std::optional<CodeMeaning> meaning_of_code(int code);

struct Configuration {
  std::string cnf_title = std::string(kTitleLength, ' ');    // blank padded
  std::string default_ext = std::string(kExtensionLength, ' ');  // blank padded
  int16_t indent_step = 0;
  std::array<CaseMode, 5> case_modes{CaseMode::unchanged, CaseMode::unchanged,
                                     CaseMode::unchanged, CaseMode::unchanged,
                                     CaseMode::unchanged};
  std::vector<Keyword> keyword_table;  // in file order, which must be ascending
  // Keywords longer than the table's words, by their whole word.
  std::vector<std::pair<std::string, Keyword>> long_keywords;

  // Binary search over the words as listed, compared byte by byte.
  const Keyword* find(const Word& word) const;
  // The keyword an identifier of more than kWordLength characters (in
  // lower case) is by its whole word, or null.
  const Keyword* find_long(std::string_view identifier) const;
};

// What went wrong with the file; each has its own message.
enum class ConfigurationError {
  not_found,    // " Configuration file SOREL.CNF not found"
  improper,     // " Improper SOREL.CNF file"
  unreadable,   // " Unhandled exception": an integer that cannot be read
};

std::string_view message(ConfigurationError error);

using ConfigurationResult = std::variant<Configuration, ConfigurationError>;

// Reads the configuration from the text of the file.
ConfigurationResult parse_configuration(std::string_view text);

// Opens a file for reading. For the name "sorel.cnf" only, a file missing
// from the current directory is looked for under the value of KEL, or of
// SOREL when KEL is empty, put directly in front of the name.
dos::Result<std::unique_ptr<dos::File>> open_with_search(dos::FileSystem& fs,
                                                         const dos::Environment& env,
                                                         const std::string& name);

// Finds, reads and closes "sorel.cnf".
ConfigurationResult load_formatter_configuration(dos::FileSystem& fs,
                                                 const dos::Environment& env);

}  // namespace sorel
