/*
 * Reads the shell's configuration text into a Configuration and a table of units.
 * load_configuration fetches the file and hands its lines to parse_configuration, which takes the
 * parts in a fixed order: three header words, the option lines, the label line, then one unit per
 * line. The helpers share one CharReader, so each must leave it where the next expects it.
 * WordReader does not look for a word beyond the current line, except after a comment where one is
 * allowed.
 */
#include "kel/config.h"

#include "dos/text.h"
#include "kel/fatal.h"

namespace kel {

namespace {

constexpr std::array<uint8_t, 22> kDefaultGlyphs = {218, 191, 192, 217, 196, 179, 197, 195, 180, 193, 194,
                                                    250, 1,   17,  4,   1,   17,  4,   18,  241, 247, 240};

// A '#' or '>' option line: numbers stored under keys first..last in turn.
void read_glyph_numbers(CharReader& reader, GlyphTable& glyphs, char first, char last) {
  // A bare '#' or '>' line sets nothing, and keys without a number keep their value: "#43 45 46"
  // changes a, b and c only.
  for (char key = first; key <= last && !reader.end_of_line(); ++key) {
    char c = ' ';
    while (!reader.end_of_line() && c <= ' ') c = reader.read();
    if (c <= ' ') break;  // only blanks were left: no further number
    unsigned value = 0;
    while (c >= '0') {
      value = value * 10 + static_cast<unsigned>(c - '0');
      // A read at the end of the line would go on into the next one, so the last number has to
      // stop here.
      if (reader.end_of_line()) break;
      c = reader.read();
    }
    glyphs.set(key, static_cast<uint8_t>(value));
  }
}

void read_option_block(CharReader& reader, Configuration& config) {
  while (!reader.end_of_file()) {
    // An empty line counts as a blank and so ends the block, just as "*" does.
    char first = reader.end_of_line() ? ' ' : reader.read();
    if (first == '#') {
      read_glyph_numbers(reader, config.glyphs, 'a', 'k');
    } else if (first == '>') {
      read_glyph_numbers(reader, config.glyphs, 'l', 'v');
    } else if (first == '&') {
      char answer = reader.end_of_line() ? ' ' : reader.read();
      config.yes_option = answer == 'Y' || answer == 'y';
    } else {
      reader.skip_line();  // the line that ends the block
      return;
    }
    reader.skip_line();
  }
}

void read_labels(CharReader& reader, WordReader& words, Configuration& config) {
  for (int k = 0; k < 3; ++k) {
    std::string word;
    if (words.read_word(word, k == 0)) continue;
    config.has_label[static_cast<size_t>(k)] = true;
    // Label k fills positions 5k+1 to 5k+4: XREF as the second label goes to 6 to 9, and LINTER is
    // cut to LINT. The text replaced has the same length, so the string stays 15 long.
    config.tool_labels.replace(static_cast<size_t>(5 * k + 1), std::min<size_t>(word.size(), 4), word.substr(0, 4));
  }
  if (!reader.end_of_file()) reader.skip_line();
}

// Reads the fields of one unit line into `unit`; false for a line without
// a name (an empty line or a comment at the end), which makes no unit.
bool read_unit_fields(WordReader& words, std::string& name, UnitNode& fields) {
  if (words.read_word(name, true)) return false;
  if (words.read_word(fields.spec_file, false)) fields.spec_file = default_file_name(name);
  // A defaulted body file ends the reading of the line: in "MAIN # # SRC\" the directory is not
  // taken and stays empty.
  if (words.read_word(fields.body_file, false)) {
    fields.body_file = fields.spec_file;
    return true;
  }
  // A '#' inside a word defaults the field but leaves the characters read so far in it, hence the
  // clear.
  if (words.read_word(fields.spec_dir, false)) fields.spec_dir.clear();
  if (words.read_word(fields.body_dir, false)) {
    fields.body_dir = fields.spec_dir;
    return true;
  }
  if (words.read_word(fields.extra_1, false)) fields.extra_1.clear();
  if (words.read_word(fields.extra_2, false)) fields.extra_2 = fields.extra_1;
  if (words.read_word(fields.extra_3, false)) fields.extra_3 = fields.extra_2;
  return true;
}

}  // namespace

GlyphTable::GlyphTable() : glyphs_(kDefaultGlyphs) {}

// The last label decides, so "# # DOC" gives 10 columns although the first two have no label.
int Configuration::column_count() const {
  if (has_label[2]) return 10;
  if (has_label[1]) return 9;
  if (!has_label[0]) return 7;
  return 8;
}

bool WordReader::read_word(std::string& target, bool comment_allowed) {
  target.clear();
  char c = ' ';
  for (;;) {
    while (!reader_.end_of_line() && c <= ' ') c = reader_.read();
    if (c == '-') {
      if (comment_allowed) {
        if (!reader_.end_of_file()) reader_.skip_line();
        c = ' ';
        continue;
      }
      // Stops before the line end, so that the caller's skip_line moves on by exactly one line.
      reader_.discard_rest_of_line();
      return true;
    }
    if (c <= ' ') return true;  // the line ended before a word
    break;
  }
  if (c == '#') return true;
  for (;;) {
    target += c;
    if (c == '#' || reader_.end_of_line()) return c == '#';
    c = reader_.read();
    // Only a blank ends a word; a tab inside it is kept.
    if (c == ' ') return false;
  }
}

Configuration parse_configuration(std::vector<std::string> lines, UnitTable& table, int visible_rows) {
  CharReader reader(std::move(lines));
  WordReader words(reader);
  Configuration config;
  while (!reader.end_of_file() && reader.end_of_line()) reader.skip_line();
  std::string unused;
  for (std::string* header : {&config.spec_ext, &config.body_ext, &unused}) {
    words.read_word(*header, true);
    if (!reader.end_of_file()) reader.skip_line();
  }
  read_option_block(reader, config);
  read_labels(reader, words, config);
  while (!reader.end_of_file()) {
    std::string name;
    UnitNode fields;
    bool named = read_unit_fields(words, name, fields);
    if (!reader.end_of_file()) reader.skip_line();
    if (!named) continue;
    UnitNode& unit = table.make_unit(name, visible_rows);
    unit.spec_file = std::move(fields.spec_file);
    unit.body_file = std::move(fields.body_file);
    unit.spec_dir = std::move(fields.spec_dir);
    unit.body_dir = std::move(fields.body_dir);
    unit.extra_1 = std::move(fields.extra_1);
    unit.extra_2 = std::move(fields.extra_2);
    unit.extra_3 = std::move(fields.extra_3);
    table.append(&unit);
  }
  if (table.empty()) throw Fatal{{" ERROR  .KCF file names no units"}};
  return config;
}

Configuration load_configuration(dos::FileSystem& fs, Tty& tty, UnitTable& table, int visible_rows) {
  // Written before the file is read, so it also precedes an error message.
  write_line(tty, " processing KEL Configuration File (.KCF)");
  auto text = dos::read_text_file(fs, kConfigFile);
  if (!text) {
    if (text.error() == dos::DosError::file_not_found || text.error() == dos::DosError::path_not_found)
      throw Fatal{{" ERROR  .KCF file not found"}};
    throw Fatal{{" ERROR  .KCF file cannot be read: " + dos::describe(text.error()), unhandled_line("USE_ERROR")}};
  }
  return parse_configuration(std::move(text->lines), table, visible_rows);
}

}  // namespace kel
