/*
 * Stores the units of a view and answers lookups by name and by library. Units are created blank,
 * filled by the caller and then registered, since registration reads their name and library index.
 */
#include "quern/make_view.h"

namespace quern {

void MakeView::reserve(size_t units) {
  by_name_.reserve(units);
  main_units_.reserve(units);
}

Unit& MakeView::new_unit() { return units_.emplace_back(); }

void MakeView::add_library_unit(const Unit& unit) {
  if (unit.library_index == 0) main_units_.push_back(&unit);
  // emplace leaves an existing entry alone, which is how the first unit of a name wins.
  by_name_.emplace(unit.unit_name, &unit);
}

// The index is read before the assignment moves the contents out; a repeated index replaces the
// earlier library.
void MakeView::add_library(LibraryInfo info) { libraries_[info.library_index] = std::move(info); }

const Unit* MakeView::find_unit_anywhere(const std::string& name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

const LibraryInfo* MakeView::library_by_index(int index) const {
  auto found = libraries_.find(index);
  return found == libraries_.end() ? nullptr : &found->second;
}

bool MakeView::all_local() const {
  for (const Unit& unit : units_)
    if (unit.library_index != 0) return false;
  return true;
}

Locality MakeView::locality(const Unit* unit) const {
  // No unit at all counts as local.
  if (!unit || unit->library_index == 0) return Locality::local;
  const LibraryInfo* library = library_by_index(unit->library_index);
  if (library && library->archived) return Locality::archived;
  return Locality::linked;
}

std::string MakeView::library_name_of(const Unit& unit) const {
  const LibraryInfo* library = library_by_index(unit.library_index);
  return library ? library->file_name : "<<UNKNOWN>>";
}

}  // namespace quern
