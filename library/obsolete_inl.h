// Template definitions of obsolete.h.
#pragma once

#include <unordered_set>

namespace library {

template <typename F>
void for_each_nested_subunit(const BodyEntry& body, F&& f) {
  if (body.subunits.empty()) return;
  std::vector<UnitEntry*> todo(body.subunits.rbegin(), body.subunits.rend());
  std::unordered_set<const UnitEntry*> seen;
  while (!todo.empty()) {
    UnitEntry* s = todo.back();
    todo.pop_back();
    if (!seen.insert(s).second) continue;
    f(s);
    if (s->body) todo.insert(todo.end(), s->body->subunits.rbegin(), s->body->subunits.rend());
  }
}

}  // namespace library
