// The table of units: the configuration's units in file order (entry 0 is
// the main unit), replaced by the units of the tree at a rebuild. It also
// owns every UnitNode; nodes live as long as the table.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kel/unit.h"

namespace kel {

class UnitTable {
 public:
  // A new node with default file fields, owned by the table but not entered.
  UnitNode& make_unit(std::string_view name, int visible_rows);

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  UnitNode* at(size_t index) const { return slots_[index]; }
  void append(UnitNode* unit);
  // Replaces the whole table (a rebuild starts from the units last known).
  void assign(const std::vector<UnitNode*>& units);

  // Finds the first entry with this name (ignoring case); the unit takes
  // the spelling given. While new units are not being added (a session is
  // being loaded) the found entry's slot is given the unit of slot 0, which
  // marks it as named.
  UnitNode* find_unit(std::string_view name);
  // find_unit, else a new unit named `name` (appended while adding).
  UnitNode* find_or_create_unit(std::string_view name, int visible_rows);

  bool add_new_units = false;

 private:
  void index_slot(size_t slot);
  void unindex_slot(size_t slot);
  std::vector<std::unique_ptr<UnitNode>> pool_;
  std::vector<UnitNode*> slots_;
  std::map<std::string, std::set<size_t>> by_name_;  // folded name -> slots
};

// The units of the tree in the order the session file or the last rebuild
// met them, with indexes by node and by name.
class KnownUnits {
 public:
  void clear();
  void append(UnitNode* unit);
  size_t size() const { return units_.size(); }
  UnitNode* at(size_t index) const { return units_[index]; }
  const std::vector<UnitNode*>& units() const { return units_; }
  // The index of this very node, or -1.
  long index_of(const UnitNode* unit) const;
  // True when a unit of this name (ignoring case) is known.
  bool has_name(std::string_view name) const;

 private:
  std::vector<UnitNode*> units_;
  std::unordered_map<const UnitNode*, size_t> by_node_;
  std::unordered_map<std::string, size_t> by_name_;
};

}  // namespace kel
