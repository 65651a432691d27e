/*
 * Turns the text of an .ali file into an AliFile and D stamps into Unix seconds. The parser takes
 * one line at a time, splits it at blanks and acts on the first field; a with line belongs to the
 * unit section opened last, so the order of lines carries meaning. Unit names lose their part
 * suffix and become lower case on the way in, and the lookups compare exactly, so callers must ask
 * in that form. The pointers that lookups return point into the AliFile's own vectors.
 */
#include "gnat/ali.h"

#include <algorithm>
#include <cctype>

#include "library/date_stamp.h"

namespace gnat {

namespace {

// Runs of blanks count as one separator, so an empty column leaves no field and positions count
// only the words present. The views point into the caller's text.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks lead to a last pass that finds no word; without this test it would add an
    // empty field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// "name%s" -> name and part; a name without "%" is a subunit.
std::pair<std::string, Part> unit_and_part(std::string_view text) {
  size_t percent = text.rfind('%');
  Part part = Part::none;
  // The "%" must be the last character but one: in "p%s" it is at 1 and the size is 3. Any other
  // ending stays in the name, with part none.
  if (percent != std::string_view::npos && percent + 2 == text.size()) {
    if (text[percent + 1] == 's') part = Part::spec;
    if (text[percent + 1] == 'b') part = Part::body;
    if (part != Part::none) text = text.substr(0, percent);
  }
  std::string name(text);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {name, part};
}

}  // namespace

bool AliUnit::has_flag(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

const AliUnit* AliFile::unit(Part part) const {
  for (const AliUnit& u : units)
    if (u.part == part) return &u;
  return nullptr;
}

const AliSource* AliFile::source(std::string_view file) const {
  for (const AliSource& s : sources)
    if (s.file == file) return &s;
  return nullptr;
}

bool AliFile::read_body_of(std::string_view unit) const {
  for (const AliSource& s : sources)
    if (s.part == Part::body && s.unit == unit) return true;
  return false;
}

std::optional<AliFile> parse_ali(std::string_view text) {
  AliFile ali;
  bool first = true;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; emptying the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> f = fields_of(line);
    if (f.empty()) continue;
    if (first) {
      if (f[0] != "V") return std::nullopt;
      first = false;
      continue;
    }
    std::string_view key = f[0];
    // The cross-reference lines that end the file are most of it and say
    // nothing the library needs.
    if (key == "X") break;
    if (key == "U" && f.size() >= 3) {
      AliUnit u;
      auto [name, part] = unit_and_part(f[1]);
      if (part == Part::none) continue;
      u.name = name;
      u.part = part;
      u.source_file = f[2];
      // Field 3 is passed over: "U p%b p.adb fefb9f63 NE OO PK" gives the flags NE, OO and PK.
      for (size_t i = 4; i < f.size(); ++i) u.flags.emplace_back(f[i]);
      ali.units.push_back(std::move(u));
    } else if ((key == "W" || key == "Y" || key == "Z") && f.size() >= 2 && !ali.units.empty()) {
      AliWith w;
      // The enumerators have the key letters as values, and the test above admits only those
      // three.
      w.kind = static_cast<WithKind>(key[0]);
      auto [name, part] = unit_and_part(f[1]);
      w.unit = name;
      w.part = part == Part::none ? Part::spec : part;
      if (f.size() >= 3) w.source_file = f[2];
      ali.units.back().withs.push_back(std::move(w));
    } else if (key == "D" && f.size() >= 3) {
      AliSource s;
      s.file = f[1];
      s.stamp = f[2];
      if (f.size() >= 5) {
        auto [name, part] = unit_and_part(f[4]);
        s.unit = name;
        s.part = part;
      }
      ali.sources.push_back(std::move(s));
    } else if (key == "M" && f.size() >= 2) {
      ali.main_program = f[1] == "P" || f[1] == "F";
    }
  }
  if (first || ali.units.empty()) return std::nullopt;
  return ali;
}

std::optional<long long> stamp_seconds(std::string_view stamp) {
  if (stamp.size() != 14) return std::nullopt;
  for (char c : stamp)
    if (c < '0' || c > '9') return std::nullopt;
  auto number = [&](size_t at, size_t length) {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) value = value * 10 + (stamp[i] - '0');
    return value;
  };
  int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
  // A second of 60 is let through, as UTC has leap seconds. Lower bounds for the time are not
  // needed, since digits can't make a negative number.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  long long days = library::day_number(year, month, day) - library::kUnixEpochDay;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace gnat
