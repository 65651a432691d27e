// The shell configuration file "kcf.000": source extensions, screen
// characters, user tool labels and the units of the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/files.h"
#include "kel/char_reader.h"
#include "kel/tty.h"
#include "kel/unit_table.h"

namespace kel {

inline constexpr const char* kConfigFile = "kcf.000";

// Screen characters 'a'-'v' (frame pieces and cell marks).
class GlyphTable {
 public:
  GlyphTable();
  uint8_t operator[](char key) const { return glyphs_[static_cast<size_t>(key - 'a')]; }
  void set(char key, uint8_t value) { glyphs_[static_cast<size_t>(key - 'a')] = value; }

 private:
  std::array<uint8_t, 22> glyphs_;
};

struct Configuration {
  std::string spec_ext;
  std::string body_ext;
  GlyphTable glyphs;
  // Three 5-character fields for columns 8-10: a blank and up to 4 label
  // characters; all blanks when absent.
  std::string tool_labels = std::string(15, ' ');
  std::array<bool, 3> has_label{};
  bool yes_option = false;  // the '&' line; kept, nothing depends on it

  // 7 plus the user tool columns in use.
  int column_count() const;
};

// The word reader of the configuration file. After read_word the field is
// defaulted exactly when the returned flag is true (a '#' in the field, a
// missing field at the end of the line, or a comment).
class WordReader {
 public:
  explicit WordReader(CharReader& reader) : reader_(reader) {}
  // Returns true when the field is defaulted.
  bool read_word(std::string& target, bool comment_allowed);

 private:
  CharReader& reader_;
};

// Parses the text of "kcf.000"; the units are appended to `table` in file
// order. Throws Fatal on malformed input.
Configuration parse_configuration(std::vector<std::string> lines, UnitTable& table, int visible_rows);

// Prints the progress line and reads "kcf.000" from the current directory.
// Throws Fatal when it is missing or cannot be read.
Configuration load_configuration(dos::FileSystem& fs, Tty& tty, UnitTable& table, int visible_rows);

}  // namespace kel
