// The make tool's view of a loaded program library: the units reachable by
// name (main library first, then the linked ones, newest first), with the
// fields the build graph and the up-to-date tests read.
#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/date_stamp.h"

namespace quern {

using Stamp = library::DateStamp;

struct Unit;

struct Dependency {
  int dep_class = 0;
  const Unit* target = nullptr;  // null while unresolved
};

struct Body {
  bool obsolete = false;
  std::string source_directory;
  std::string source_file;
  Stamp changed;
  std::vector<Dependency> dependencies;
  std::vector<const Unit*> subunits;
};

struct Unit {
  std::string unit_name;
  std::string source_directory;
  std::string source_file;
  std::string host_file_name;
  Stamp changed;
  bool obsolete = false;
  bool needs_body = false;
  bool can_be_main = false;
  int library_index = 0;
  std::vector<std::string> object_augments;  // augment texts
  std::vector<Dependency> dependencies;
  std::optional<Body> body;
};

struct LibraryInfo {
  int library_index = 0;
  std::string file_name;
  bool archived = false;  // its object_archive is not empty
};

// Where a unit comes from, as the build decisions classify it.
enum class Locality { local = 0, linked = 4, archived = 5 };

// What a reload changed in a view kept from the pass before.
struct ViewChanges {
  // A new view: nothing known of the old one holds.
  bool everything = true;
  // Some unit's dependencies, body or subunits changed: the build graph.
  bool graph = false;
  // The units with a field changed (all of them when `everything`).
  std::vector<const Unit*> units;
};

class MakeView {
 public:
  // Header fields of the main library.
  int system_code = 0;
  std::string aux_directory;
  std::string default_compiler;
  std::vector<std::string> link_augments;  // augment texts

  // Room for this many library-level units.
  void reserve(size_t units);
  // A unit record owned by the view; fill it, then register it.
  Unit& new_unit();
  size_t unit_count() const { return units_.size(); }
  // A unit of this view, for updating it in place from a new load.
  Unit& unit_to_update(const Unit& unit) { return const_cast<Unit&>(unit); }
  // Makes a library-level unit findable by name. Call for the main library
  // first in its name-table order, then for each linked library, newest
  // first; the first unit of a name wins.
  void add_library_unit(const Unit& unit);
  void add_library(LibraryInfo info);

  const Unit* find_unit_anywhere(const std::string& name) const;
  // The main library's units in name-table order.
  const std::vector<const Unit*>& main_units() const { return main_units_; }
  const LibraryInfo* library_by_index(int index) const;
  // Whether every unit is of the main library.
  bool all_local() const;
  Locality locality(const Unit* unit) const;
  // The file name of the unit's library, "<<UNKNOWN>>" when unknown.
  std::string library_name_of(const Unit& unit) const;

 private:
  std::deque<Unit> units_;
  std::vector<const Unit*> main_units_;
  std::unordered_map<std::string, const Unit*> by_name_;
  std::unordered_map<int, LibraryInfo> libraries_;
};

}  // namespace quern
