#include "library/obsolete.h"

#include <algorithm>

#include "library/store.h"

namespace library {

bool names_target(const std::vector<Dependency>& dependencies, const UnitEntry* unit) {
  return std::any_of(dependencies.begin(), dependencies.end(),
                     [&](const Dependency& d) { return d.target == unit; });
}

DependentsIndex::DependentsIndex(const LoadedLibrary& library) : units_(library.units()) {
  for (int place = 0; place < int(units_.size()); ++place) {
    const UnitEntry* u = units_[size_t(place)];
    auto note = [&](const std::vector<Dependency>& list) {
      for (const Dependency& d : list) {
        if (d.target == nullptr) continue;
        std::vector<int>& places = dependents_[d.target];
        if (places.empty() || places.back() != place) places.push_back(place);
      }
    };
    note(u->dependencies);
    if (!u->body) continue;
    note(u->body->dependencies);
    for_each_nested_subunit(*u->body, [&](const UnitEntry* s) {
      if (s->body) note(s->body->dependencies);
    });
  }
}

const std::vector<int>& DependentsIndex::dependents_of(const UnitEntry* unit) const {
  auto found = dependents_.find(unit);
  return found == dependents_.end() ? none_ : found->second;
}

void Store::mark_dependents_obsolete(LoadedLibrary& library, UnitEntry& unit) {
  DependentsIndex index(library);
  mark_dependents_obsolete(library, unit, index);
}

// Each unit that depends on an obsolete unit becomes obsolete at once and
// passes it on before the next dependent is looked at (depth first). Only
// the dependents the index names are visited, in chain order; for every
// other unit the walk over the whole table would do nothing. The depth is
// kept on an explicit stack.
void Store::mark_dependents_obsolete(LoadedLibrary&, UnitEntry& unit, const DependentsIndex& index) {
  struct Frame {
    UnitEntry* obsolete;
    const std::vector<int>* dependents;
    size_t next;
  };
  std::vector<Frame> stack{{&unit, &index.dependents_of(&unit), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    UnitEntry* t = frame.obsolete;
    if (frame.next == frame.dependents->size()) {
      if (!t->body || t->body->changed != t->changed) t->has_body_init = false;
      if (t->body) t->body->obsolete = true;
      stack.pop_back();
      continue;
    }
    UnitEntry* u = index.unit_at((*frame.dependents)[frame.next++]);
    if (u == t || u->obsolete) continue;
    if (names_target(u->dependencies, t)) {
      u->obsolete = true;
      stack.push_back({u, &index.dependents_of(u), 0});
      continue;
    }
    if (!u->body || u->body->obsolete) continue;
    if (names_target(u->body->dependencies, t)) {
      u->body->obsolete = true;
      u->has_body_init = false;
      continue;
    }
    // A subunit whose body depends on the unit is obsolete with its body;
    // the subunits below a marked one are not looked at.
    struct Next {
      UnitEntry* unit;
      int depth;
    };
    std::vector<Next> todo;
    for (auto s = u->body->subunits.rbegin(); s != u->body->subunits.rend(); ++s) todo.push_back({*s, 1});
    std::unordered_set<const UnitEntry*> seen;
    while (!todo.empty()) {
      Next next = todo.back();
      todo.pop_back();
      UnitEntry* s = next.unit;
      if (!s->body || !seen.insert(s).second) continue;
      if (names_target(s->body->dependencies, t)) {
        s->obsolete = true;
        s->body->obsolete = true;
      } else if (next.depth < kMaxSubunitDepth) {
        const std::vector<UnitEntry*>& below = s->body->subunits;
        for (auto b = below.rbegin(); b != below.rend(); ++b) todo.push_back({*b, next.depth + 1});
      }
    }
  }
}

}  // namespace library
