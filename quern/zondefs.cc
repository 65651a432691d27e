/*
 * Keeps a table of names and values, filled from a text file or from a program's answer, and
 * expands $ references when a value is asked for. open empties the table and picks which source to
 * try first; both sources feed their lines through define_line to define. A query can change the
 * table too: the first name that lookup misses makes it read a file called default beside the last
 * file read.
 */
#include "quern/zondefs.h"

#include <algorithm>

#include "dos/files.h"
#include "dos/text.h"
#include "quern/paths.h"

namespace quern {

namespace {

constexpr size_t kMaxLine = 255;
constexpr size_t kMaxValue = 254;
constexpr size_t kMaxDefinition = 255;
constexpr int kMaxReferences = 260;

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool allowed_char(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || (c >= 32 && c <= 126);
}

}  // namespace

// A name not yet in the table is stored as it is, even with '+', so no blank is put before it.
void ZonDefinitions::define(const std::string& name, const std::string& value, char mode) {
  // A value is a string of at most 255 characters, however it was made:
  // appended to, or read from a line of the zon program's answer.
  auto kept = [](std::string text) {
    if (text.size() > kMaxDefinition) text.resize(kMaxDefinition);
    return text;
  };
  auto found = definitions_.find(name);
  if (found == definitions_.end()) {
    definitions_.emplace(name, kept(value));
    return;
  }
  // Set while the default file is read, which may add names but not replace or extend one.
  if (keep_existing_) return;
  found->second = kept(mode == '+' ? found->second + " " + value : value);
}

void ZonDefinitions::define_line(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  size_t start = i;
  while (i < line.size() && is_identifier_char(line[i])) ++i;
  if (i == start) return;
  std::string name = line.substr(start, i - start);
  while (i < line.size() && is_blank(line[i])) ++i;
  // "  opts + -b" gives opts, '+' and "-b"; "not a definition" stops here because a letter follows
  // the first name.
  if (i >= line.size() || (line[i] != '=' && line[i] != '+')) return;
  char mode = line[i++];
  while (i < line.size() && is_blank(line[i])) ++i;
  define(name, line.substr(i), mode);
}

bool ZonDefinitions::read_text_file(const std::string& name) {
  auto file = fs_.open(name, dos::Access::read);
  if (!file) return false;
  last_file_read_ = name;
  dos::LineReader reader(**file);
  std::string line;
  bool good = true;
  while (good && reader.next(line)) {
    good = line.size() <= kMaxLine &&
           std::all_of(line.begin(), line.end(), [](char c) { return allowed_char(c); });
    if (good) define_line(line);
  }
  good = good && reader.error() == dos::DosError::none;
  (*file)->close();
  // One bad line or a read error empties the whole table, including what earlier files put in.
  if (!good) definitions_.clear();
  return good;
}

std::string ZonDefinitions::temporary_name() {
  for (int n = 0;; ++n) {
    std::string name = "QZ" + std::to_string(n) + ".TMP";
    if (!exists_(name)) return name;
  }
}

// The result is that of the last file the answer names, and false when it names none, though
// definitions read directly stay.
bool ZonDefinitions::ask_program(const std::string& program) {
  const std::string temp = temporary_name();
  if (!run_(program, {"-E", temp})) {
    fs_.remove(temp);
    return false;
  }
  auto file = fs_.open(temp, dos::Access::read);
  if (!file) {
    messages_.report("error occurred opening " + temp);
    return false;
  }
  bool named_file_read = false;
  {
    dos::LineReader reader(**file);
    std::string line;
    while (reader.next(line)) {
      if (line.find('=') != std::string::npos) {
        define_line(line);
        continue;
      }
      named_file_read = read_text_file(line);
      if (!named_file_read) break;
    }
  }
  (*file)->close();
  fs_.remove(temp);
  return named_file_read;
}

bool ZonDefinitions::open(const std::string& path) {
  close();
  bool ok = path.find("lib") != std::string::npos
                ? read_text_file(path) || ask_program(path)
                : ask_program(path) || read_text_file(path);
  open_ = ok;
  default_read_ = false;
  return ok;
}

void ZonDefinitions::close() {
  definitions_.clear();
  open_ = false;
}

// The pointer leads into the table and holds until the table is changed, so a caller copies the
// text before the next lookup.
const std::string* ZonDefinitions::lookup(const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto found = definitions_.find(name);
    if (found != definitions_.end()) return &found->second;
    if (default_read_) return nullptr;
    default_read_ = true;
    keep_existing_ = true;
    bool read = read_text_file(directory_part(last_file_read_) + "default");
    keep_existing_ = false;
    if (!read) return nullptr;
  }
  return nullptr;
}

// The search restarts at the front after each replacement, so references inside inserted text are
// expanded too. "$(bin)\drem.exe" first becomes "\drem.exe", then bin's value goes in at position
// 0.
std::optional<std::string> ZonDefinitions::value(const std::string& name) {
  const std::string* found = lookup(name);
  if (!found) return std::nullopt;
  std::string value = *found;
  int references = 0;
  for (size_t dollar; (dollar = value.find('$')) != std::string::npos;) {
    // A value that refers to itself would loop for ever; the 261st reference ends it.
    if (++references > kMaxReferences) return std::nullopt;
    size_t i = dollar + 1;
    bool parenthesis = i < value.size() && value[i] == '(';
    if (parenthesis) ++i;
    size_t start = i;
    while (i < value.size() && is_identifier_char(value[i])) ++i;
    std::string referenced = value.substr(start, i - start);
    if (parenthesis && i < value.size() && value[i] == ')') ++i;
    value.erase(dollar, i - dollar);
    const std::string* inserted = referenced.empty() ? nullptr : lookup(referenced);
    // The reference is already erased, so an undefined name leaves an empty text: "[$nothing]"
    // gives "[]".
    if (!inserted) continue;
    if (value.size() + inserted->size() > kMaxValue) return std::nullopt;
    value.insert(dollar, *inserted);
  }
  return value;
}

}  // namespace quern
