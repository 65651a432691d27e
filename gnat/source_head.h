// What the start of an Ada source says about its first compilation unit:
// whether it is a subunit, of which parent, and what kind of body it is.
// GNAT records no subunit kind in its .ali files.
#pragma once

#include <string>
#include <string_view>

namespace gnat {

enum class BodyKeyword { none, subprogram, package, task, protected_body };

struct SourceHead {
  bool subunit = false;
  std::string parent;  // lower case: "p" or "p.run" for "separate (P.Run)"
  BodyKeyword keyword = BodyKeyword::none;  // of the subunit
};

// Reads past comments, the context clause and pragmas to the first unit.
SourceHead read_source_head(std::string_view text);

}  // namespace gnat
