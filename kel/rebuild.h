// Rebuilding the unit tree from the Ada sources: the with clauses of every
// spec and body and the stubs of the bodies, from the main unit down.
#pragma once

#include <string>

#include "dos/files.h"
#include "kel/shell_state.h"
#include "kel/tty.h"

namespace kel {

// The source file name of a unit's spec or body.
std::string source_name(const ShellState& state, const UnitNode& unit, bool is_body);

class TreeBuilder {
 public:
  TreeBuilder(dos::FileSystem& fs, Tty& tty, ShellState& state) : fs_(fs), tty_(tty), state_(state) {}
  // Rebuilds the whole tree from tree_root (the configuration's main unit
  // when no tree is known yet).
  void reconstruct();
  // Scans one source of `unit`; a missing source is passed over silently.
  // True when the source exists.
  bool scan_source(UnitNode& unit, bool is_body);

 private:
  void rebuild(UnitNode& unit);
  dos::FileSystem& fs_;
  Tty& tty_;
  ShellState& state_;
};

}  // namespace kel
