/*
 * Finds clashes by hashing each of the three names to the lowest current position that bears it,
 * with a next array linking to the higher ones. For each linked unit, clashes looks up the three
 * chains and merges them by position, so a pair sharing several names is met once.
 */
#include "joram/clash_check.h"

#include <algorithm>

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

// The copy into current_ happens before the body runs, and build depends on it for both the names
// and the array sizes.
ClashIndex::ClashIndex(const std::vector<UnitNames>& current_units) : current_(current_units) {
  build(by_unit_name_, &UnitNames::unit_name);
  build(by_internal_link_name_, &UnitNames::internal_link_name);
  build(by_host_file_name_, &UnitNames::host_file_name);
}

void ClashIndex::build(Index& index, std::string_view UnitNames::*name) {
  index.first.reserve(current_.size());
  index.next.assign(current_.size(), kNone);
  // From the last unit back, so that every chain runs in ascending position.
  for (size_t position = current_.size(); position-- > 0;) {
    // With units 0 and 2 sharing a name, 2 is entered first; then 0 finds it, takes it as its next
    // and becomes the head, giving 0, 2, end.
    auto [slot, added] = index.first.try_emplace(current_[position].*name, position);
    if (!added) {
      index.next[position] = slot->second;
      slot->second = position;
    }
  }
}

size_t ClashIndex::Index::first_of(std::string_view name) const {
  auto found = first.find(name);
  return found == first.end() ? kNone : found->second;
}

namespace {

// Call this only for a pair known to share a name: the host file name is returned without being
// compared.
ClashKind first_equal_name(const UnitNames& a, const UnitNames& b) {
  if (a.unit_name == b.unit_name) return ClashKind::unit_name;
  if (a.internal_link_name == b.internal_link_name) return ClashKind::internal_link_name;
  return ClashKind::host_file_name;
}

}  // namespace

std::vector<Clash> ClashIndex::clashes(const std::vector<UnitNames>& linked_units) const {
  std::vector<Clash> found;
  const Index* indexes[3] = {&by_unit_name_, &by_internal_link_name_, &by_host_file_name_};
  for (size_t linked = 0; linked < linked_units.size(); ++linked) {
    const UnitNames& unit = linked_units[linked];
    size_t at[3] = {by_unit_name_.first_of(unit.unit_name),
                    by_internal_link_name_.first_of(unit.internal_link_name),
                    by_host_file_name_.first_of(unit.host_file_name)};
    // Merge the three ascending chains: the current units that share any
    // of the names, in table order, each once.
    for (;;) {
      // kNone is the largest size_t, so a finished chain loses to any real position, and the
      // minimum is kNone only when all three are finished.
      const size_t current = std::min({at[0], at[1], at[2]});
      if (current == kNone) break;
      found.push_back({linked, current, first_equal_name(unit, current_[current])});
      // Every chain standing at the reported unit moves on. From 4, 1, 4 the merge reports 1, then
      // 4 once, advancing both chains that held it.
      for (int k = 0; k < 3; ++k)
        if (at[k] == current) at[k] = indexes[k]->next[current];
    }
  }
  return found;
}

}  // namespace joram
