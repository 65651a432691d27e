// What the stand-in compiler needs to know of an Ada source file: the kind
// and name of its compilation unit, its with clauses and, for a subunit,
// the name of its parent.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standins {

enum class UnitKind { package_spec, package_body, subprogram_spec, subprogram_body, task_body };

struct CompilationUnit {
  UnitKind kind = UnitKind::package_spec;
  std::string name;                // lower case, dotted
  std::vector<std::string> withs;  // lower case, in source order
  std::string parent;              // of a subunit ("separate (parent)"); else empty
  bool declares_subprograms = false;  // a package specification that needs a body
  bool has_parameters = false;        // a subprogram with a parameter list

  bool is_body() const { return kind != UnitKind::package_spec && kind != UnitKind::subprogram_spec; }
  bool is_subunit() const { return !parent.empty(); }
};

// The first compilation unit of the text; nothing when there is none.
std::optional<CompilationUnit> parse_compilation_unit(const std::string& text);

}  // namespace standins
