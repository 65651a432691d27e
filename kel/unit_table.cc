/*
 * Creates units in an owning pool and enters them in slots, with an index from folded name to slot
 * numbers that must change along with the slots. Lookups go through that index, and one made while
 * units are not being added also uses up the slot it finds.
 */
#include "kel/unit_table.h"

namespace kel {

UnitNode& UnitTable::make_unit(std::string_view name, int visible_rows) {
  auto node = std::make_unique<UnitNode>();
  node->name = std::string(name);
  node->spec_file = default_file_name(name);
  node->body_file = node->spec_file;
  node->scroll_top = visible_rows;
  pool_.push_back(std::move(node));
  return *pool_.back();
}

void UnitTable::index_slot(size_t slot) { by_name_[fold_name(slots_[slot]->name)].insert(slot); }

// Must run while the slot still holds the old unit, whose name gives the key.
void UnitTable::unindex_slot(size_t slot) {
  auto it = by_name_.find(fold_name(slots_[slot]->name));
  if (it == by_name_.end()) return;
  it->second.erase(slot);
  if (it->second.empty()) by_name_.erase(it);
}

void UnitTable::append(UnitNode* unit) {
  slots_.push_back(unit);
  index_slot(slots_.size() - 1);
}

void UnitTable::assign(const std::vector<UnitNode*>& units) {
  slots_.clear();
  by_name_.clear();
  for (UnitNode* u : units) append(u);
}

UnitNode* UnitTable::find_unit(std::string_view name) {
  auto it = by_name_.find(fold_name(name));
  if (it == by_name_.end()) return nullptr;
  // The set is ordered, so this is the lowest slot with the name.
  size_t slot = *it->second.begin();
  UnitNode* unit = slots_[slot];
  // Only the case can differ, so the index key stays valid.
  unit->name = std::string(name);
  if (!add_new_units && slot != 0) {
    // With slots A, B, C, finding B leaves A, A, C and indexes A under 0 and 1; a second search
    // for B finds a later duplicate or null.
    unindex_slot(slot);
    slots_[slot] = slots_[0];
    index_slot(slot);
  }
  return unit;
}

UnitNode* UnitTable::find_or_create_unit(std::string_view name, int visible_rows) {
  if (UnitNode* found = find_unit(name)) return found;
  UnitNode& unit = make_unit(name, visible_rows);
  if (add_new_units) append(&unit);
  return &unit;
}

void KnownUnits::clear() {
  units_.clear();
  by_node_.clear();
  by_name_.clear();
}

void KnownUnits::append(UnitNode* unit) {
  // For a node or name met twice, both indexes keep the first position.
  by_node_.emplace(unit, units_.size());
  by_name_.emplace(fold_name(unit->name), units_.size());
  units_.push_back(unit);
}

long KnownUnits::index_of(const UnitNode* unit) const {
  auto it = by_node_.find(unit);
  return it == by_node_.end() ? -1 : static_cast<long>(it->second);
}

bool KnownUnits::has_name(std::string_view name) const { return by_name_.count(fold_name(name)) != 0; }

}  // namespace kel
