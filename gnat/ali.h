// GNAT's library information files (.ali): one per compiled source, beside
// its object. Parsed into a model; entering it into the program library is
// the compiler adapter's business (compiler.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnat {

// Which part of a unit a name%s / name%b stands for.
enum class Part : char { spec = 's', body = 'b', none = 0 };

enum class WithKind : char { normal = 'W', limited = 'Y', implicit = 'Z' };

struct AliWith {
  WithKind kind = WithKind::normal;
  std::string unit;         // lower case, without %s / %b
  Part part = Part::spec;
  std::string source_file;  // empty when GNAT recorded none
};

// One U section: a unit of the compilation with the withs that follow it.
struct AliUnit {
  std::string name;  // lower case, without %s / %b
  Part part = Part::spec;
  std::string source_file;
  std::vector<std::string> flags;  // "NE", "PK", "SU", "GE", ...
  std::vector<AliWith> withs;

  bool has_flag(std::string_view flag) const;
  bool is_subprogram() const { return has_flag("SU"); }
};

// A D line: a source the compilation read.
struct AliSource {
  std::string file;
  std::string stamp;  // yyyymmddhhmmss, UTC
  std::string unit;   // name without %s / %b; a subunit's full name
  Part part = Part::none;  // none: a subunit
};

struct AliFile {
  std::vector<AliUnit> units;
  std::vector<AliSource> sources;
  bool main_program = false;  // an "M P" or "M F" line

  const AliUnit* unit(Part part) const;
  // The D line of a source file, or null.
  const AliSource* source(std::string_view file) const;
  // Whether the compilation read the body of `unit`.
  bool read_body_of(std::string_view unit) const;
};

// Parses the text of an .ali file up to its cross-references. Nothing when
// it is not one (no "V" line first, or no unit).
std::optional<AliFile> parse_ali(std::string_view text);

// The seconds since 1970 of a D stamp (UTC); nothing when malformed.
std::optional<long long> stamp_seconds(std::string_view stamp);

}  // namespace gnat
