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

struct Keyword {
  Word word;
  uint8_t category = kNoCategory;
  bool special = false;  // cased with case_modes[special_case]
};

struct Configuration {
  std::string cnf_title = std::string(kTitleLength, ' ');    // blank padded
  std::string default_ext = std::string(kExtensionLength, ' ');  // blank padded
  int16_t indent_step = 0;
  std::array<CaseMode, 5> case_modes{CaseMode::unchanged, CaseMode::unchanged,
                                     CaseMode::unchanged, CaseMode::unchanged,
                                     CaseMode::unchanged};
  std::vector<Keyword> keyword_table;  // in file order, which must be ascending

  // Binary search over the words as listed, compared byte by byte.
  const Keyword* find(const Word& word) const;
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
