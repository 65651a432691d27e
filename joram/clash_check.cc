#include "joram/clash_check.h"

#include <algorithm>
#include <iterator>

namespace joram {

std::string_view clash_name(ClashKind kind) {
  switch (kind) {
    case ClashKind::unit_name:
      return "ada unit names";
    case ClashKind::internal_link_name:
      return "internal link names";
    case ClashKind::host_file_name:
      return "host system file names";
  }
  return "";
}

ClashIndex::ClashIndex(const std::vector<UnitNames>& current_units) : current_(current_units) {
  // Positions go in ascending, so every list of the index is sorted.
  for (size_t position = 0; position < current_units.size(); ++position) {
    const UnitNames& unit = current_units[position];
    by_unit_name_[unit.unit_name].push_back(position);
    by_internal_link_name_[unit.internal_link_name].push_back(position);
    by_host_file_name_[unit.host_file_name].push_back(position);
  }
}

namespace {

const std::vector<size_t>* positions(const std::unordered_map<std::string_view, std::vector<size_t>>& index,
                                     std::string_view name) {
  auto found = index.find(name);
  return found == index.end() ? nullptr : &found->second;
}

ClashKind first_equal_name(const UnitNames& a, const UnitNames& b) {
  if (a.unit_name == b.unit_name) return ClashKind::unit_name;
  if (a.internal_link_name == b.internal_link_name) return ClashKind::internal_link_name;
  return ClashKind::host_file_name;
}

}  // namespace

std::vector<Clash> ClashIndex::clashes(const std::vector<UnitNames>& linked_units) const {
  std::vector<Clash> found;
  std::vector<size_t> merged;
  std::vector<size_t> scratch;
  for (size_t linked = 0; linked < linked_units.size(); ++linked) {
    const UnitNames& unit = linked_units[linked];
    merged.clear();
    // The current units that share any of the names, in table order, each once.
    for (const auto* list : {positions(by_unit_name_, unit.unit_name),
                             positions(by_internal_link_name_, unit.internal_link_name),
                             positions(by_host_file_name_, unit.host_file_name)}) {
      if (list == nullptr) continue;
      scratch.clear();
      std::set_union(merged.begin(), merged.end(), list->begin(), list->end(),
                     std::back_inserter(scratch));
      merged.swap(scratch);
    }
    for (size_t current : merged) {
      found.push_back({linked, current, first_equal_name(unit, current_[current])});
    }
  }
  return found;
}

}  // namespace joram
