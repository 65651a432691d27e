/*
 * Compares unit names through one folded form, which also keys the index of a unit's with links.
 * Subunit links are made only after a search of the graph, so one that would close a cycle is
 * refused.
 */
#include "kel/unit.h"

#include <unordered_set>

namespace kel {

std::string fold_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return fold_name(a) == fold_name(b);
}

void WithList::clear() {
  links_.clear();
  by_name_.clear();
}

void WithList::append(UnitNode* unit, bool from_body) {
  // A repeated name keeps the index of its first link, as emplace does not overwrite. A position
  // is stored because growth can move the links.
  by_name_.emplace(fold_name(unit->name), links_.size());
  links_.push_back({unit, from_body});
}

WithLink* WithList::find(std::string_view name) {
  auto it = by_name_.find(fold_name(name));
  return it == by_name_.end() ? nullptr : &links_[it->second];
}

namespace {

// True when `from` reaches `target` through subunit links (or is it).
bool reaches_by_subunits(const UnitNode& from, const UnitNode& target) {
  std::vector<const UnitNode*> stack{&from};
  // Units are marked when pushed, so one reached by two routes is walked once.
  std::unordered_set<const UnitNode*> seen{&from};
  while (!stack.empty()) {
    const UnitNode* u = stack.back();
    stack.pop_back();
    if (u == &target) return true;
    for (const UnitNode* s : u->subunits)
      if (seen.insert(s).second) stack.push_back(s);
  }
  return false;
}

}  // namespace

bool add_subunit(UnitNode& unit, UnitNode& sub, bool at_front) {
  // The new link runs from unit to sub, so it closes a cycle exactly when sub already reaches
  // unit.
  if (reaches_by_subunits(sub, unit)) return false;
  if (at_front)
    unit.subunits.push_front(&sub);
  else
    unit.subunits.push_back(&sub);
  return true;
}

std::string default_file_name(std::string_view name) {
  std::string file(name);
  for (char& c : file)
    if (c == '.') c = '-';
  return file;
}

bool is_predefined_unit(std::string_view name) {
  static const std::unordered_set<std::string> kRoots = {"ADA", "SYSTEM", "INTERFACES", "GNAT", "STANDARD"};
  static const std::unordered_set<std::string> kLibraryUnits = {
      "TEXT_IO",      "CALENDAR",         "DIRECT_IO",  "SEQUENTIAL_IO",         "IO_EXCEPTIONS",
      "LOW_LEVEL_IO", "MACHINE_CODE",     "UNCHECKED_CONVERSION", "UNCHECKED_DEALLOCATION"};
  const std::string folded = fold_name(name);
  // "Ada.Text_IO" is matched by its root ADA, "Text_IO" only as a whole name.
  return kRoots.count(folded.substr(0, folded.find('.'))) != 0 || kLibraryUnits.count(folded) != 0;
}

}  // namespace kel
