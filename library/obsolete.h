// Finding the dependents of a unit without walking the whole library for
// every unit that becomes obsolete.
#pragma once

#include <unordered_map>
#include <vector>

#include "library/model.h"

namespace library {

// For each unit X, the units of one library (by their place in chain
// order) that name X in their own dependencies, their body's or those of
// any subunit reached through the body. Built once; the dependency lists
// must not change while it is used.
class DependentsIndex {
 public:
  explicit DependentsIndex(const LoadedLibrary& library);
  // Places in chain order, ascending.
  const std::vector<int>& dependents_of(const UnitEntry* unit) const;
  UnitEntry* unit_at(int place) const { return units_[size_t(place)]; }

 private:
  std::vector<UnitEntry*> units_;
  std::unordered_map<const UnitEntry*, std::vector<int>> dependents_;
  std::vector<int> none_;
};

// True when `unit` is the target of one of the dependencies.
bool names_target(const std::vector<Dependency>& dependencies, const UnitEntry* unit);

// Subunits nest a few levels in real programs. Deeper nesting comes only
// from a damaged file (subunit lists that name library units can make
// chains and lattices of any length); walks stop at this depth, so that
// their cost stays bounded.
inline constexpr int kMaxSubunitDepth = 100;

// Calls f(subunit) for every subunit reached from `body` through subunit
// bodies, each once (subunit lists that lead back are not followed again),
// down to max_subunit_depth levels.
template <typename F>
void for_each_nested_subunit(const BodyEntry& body, F&& f);

}  // namespace library

#include "library/obsolete_inl.h"
