/*
 * Keeps the compile and link options named in a makefile and puts together the argument list for a
 * unit. read_makefile cuts each line into words, picks the table by the first and the entry by the
 * second, and appends the rest. Both tables hold the entries "all" and "others" from the start, so
 * makefile lines with those names add to the shared options.
 */
#include "quern/option_tables.h"

#include "dos/files.h"
#include "dos/text.h"

namespace quern {

OptionTables::OptionTables() {
  for (Table t : {Table::compile, Table::link}) {
    table(t).all = &enter(t, "all");
    table(t).others = &enter(t, "others");
  }
}

// Gives the existing entry when the name is known, so repeated lines for one name add up.
OptionTables::Entry& OptionTables::enter(Table t, const std::string& name) {
  auto [slot, inserted] = table(t).entries.try_emplace(name);
  if (inserted) slot->second.name = name;
  return slot->second;
}

const OptionTables::Entry* OptionTables::lookup(Table t, const std::string& name) const {
  const auto& entries = table(t).entries;
  auto found = entries.find(name);
  return found == entries.end() ? nullptr : &found->second;
}

void OptionTables::add_to_all(Table t, const std::string& text) {
  table(t).all->options.push_back(text);
}

// The name's own options replace those of "others" but not those of "all". With all -a, others -b
// and FOO -c, FOO gives -a -c FOO, while BAR, which has no entry, gives -a -b BAR.
std::vector<std::string> OptionTables::options(Table t, const std::string& name) const {
  std::vector<std::string> result = table(t).all->options;
  const Entry* own = lookup(t, name);
  if (!own) own = table(t).others;
  result.insert(result.end(), own->options.begin(), own->options.end());
  result.push_back(name);
  return result;
}

namespace {

constexpr size_t kMaxLine = 255;
constexpr size_t kWordBufferSize = 260;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Words of a line; each takes its length plus one in a buffer of 260 bytes
// that starts with one byte used, and a word that does not fit is left out.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  size_t used = 1;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    // Only blanks were left at the end of the line.
    if (i == start) break;
    size_t length = i - start;
    if (used + length + 1 > kWordBufferSize) continue;
    used += length + 1;
    words.push_back(line.substr(start, length));
  }
  return words;
}

// "rem" and "remark" must be the whole word, while "#" and "--" count as a prefix: "#x" is a
// comment, "remove" is not.
bool is_comment_word(const std::string& word) {
  return word[0] == '#' || word == "rem" || word == "remark" ||
         (word.size() >= 2 && word.compare(0, 2, "--") == 0);
}

}  // namespace

void read_makefile(dos::FileSystem& fs, const std::string& name, OptionTables& tables,
                   Messages& messages) {
  auto file = fs.open(name, dos::Access::read);
  // A file that cannot be opened is reported, but the run goes on with the tables as they are.
  if (!file) {
    messages.report("can't open " + quoted(name));
    return;
  }
  auto diagnostic = [&](int line_number, const std::string& text) {
    messages.line("\"" + name + "\", line " + std::to_string(line_number) + ": " + text);
  };
  dos::LineReader reader(**file);
  std::string line;
  int line_number = 0;
  while (reader.next(line)) {
    ++line_number;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    if (line.empty() || line[0] == '#' || line.compare(0, 2, "--") == 0) continue;
    std::vector<std::string> words = split_words(line);
    if (words.empty() || is_comment_word(words[0])) continue;
    Table table;
    if (words[0] == "compile") {
      table = Table::compile;
    } else if (words[0] == "link") {
      table = Table::link;
    } else {
      diagnostic(line_number, "unrecognized keyword \"" + words[0] + "\" (ignored)");
      continue;
    }
    if (words.size() < 2) continue;
    // A line with a name and no options still makes an entry, and that name then no longer gets
    // the options of "others".
    OptionTables::Entry& entry = tables.enter(table, words[1]);
    entry.options.insert(entry.options.end(), words.begin() + 2, words.end());
  }
  if (reader.error() != dos::DosError::none)
    messages.report("problem reading " + quoted(name) + " on line " +
                    std::to_string(line_number + 1));
  (*file)->close();
}

}  // namespace quern
