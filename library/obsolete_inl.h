// Template definitions of obsolete.h.
#pragma once

#include <unordered_set>

namespace library {

// An explicit stack gives a depth-first walk in list order: each list is pushed in reverse, so its
// first subunit is popped first.
template <typename F>
void for_each_nested_subunit(const BodyEntry& body, F&& f) {
  if (body.subunits.empty()) return;
  struct Next {
    UnitEntry* unit;
    int depth;
  };
  std::vector<Next> todo;
  for (auto s = body.subunits.rbegin(); s != body.subunits.rend(); ++s) todo.push_back({*s, 1});
  std::unordered_set<const UnitEntry*> seen;
  while (!todo.empty()) {
    Next next = todo.back();
    todo.pop_back();
    if (!seen.insert(next.unit).second) continue;
    f(next.unit);
    // A unit at the depth limit is still passed to f, but its own subunits are not pushed.
    if (!next.unit->body || next.depth == kMaxSubunitDepth) continue;
    const std::vector<UnitEntry*>& below = next.unit->body->subunits;
    for (auto s = below.rbegin(); s != below.rend(); ++s) todo.push_back({*s, next.depth + 1});
  }
}

}  // namespace library
