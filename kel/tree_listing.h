// The tree listing file ".tre" of one unit: its subunits, the unit, and
// the units it withs, indented by level.
#pragma once

#include <string>

#include "dos/files.h"
#include "kel/unit.h"

namespace kel {

// The listing's file name: the unit's body file name up to its first '.',
// then ".tre".
std::string tree_listing_name(const UnitNode& unit);
// The listing's text (CR LF lines).
std::string format_tree_listing(UnitNode& unit);
// Writes the listing file, replacing an old one.
dos::DosError write_tree_listing(dos::FileSystem& fs, UnitNode& unit);

}  // namespace kel
