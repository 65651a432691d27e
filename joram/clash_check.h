// Finds the units of a library to be linked that clash with units of the
// current library: same unit name, same internal link name or same host
// file name. The reports come in the order of a walk over every pair
// (each unit of the linked library, then each unit of the current library,
// both in table order) but the pairs are found through name indexes, so
// the work grows with the number of units, not with their product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace joram {

// The three names by which two units can clash.
struct UnitNames {
  std::string_view unit_name;
  std::string_view internal_link_name;
  std::string_view host_file_name;
};

enum class ClashKind { unit_name, internal_link_name, host_file_name };

// The name a clash report gives for the kind: "ada unit names", ...
std::string_view clash_name(ClashKind kind);

struct Clash {
  size_t linked;   // position in the linked library's units
  size_t current;  // position in the current library's units
  ClashKind kind;  // the first of the three names that is equal
};

// The current library's units indexed by each of the three names. The
// strings the names view must outlive the index.
class ClashIndex {
 public:
  explicit ClashIndex(const std::vector<UnitNames>& current_units);

  // Every clash of the linked library's units with the current ones.
  std::vector<Clash> clashes(const std::vector<UnitNames>& linked_units) const;

 private:
  // The current units sharing one name, as a chain through `next` in
  // ascending position; `none` ends a chain.
  static constexpr size_t kNone = SIZE_MAX;
  struct Index {
    std::unordered_map<std::string_view, size_t> first;
    std::vector<size_t> next;
    size_t first_of(std::string_view name) const;
  };
  void build(Index& index, std::string_view UnitNames::*name);

  std::vector<UnitNames> current_;
  Index by_unit_name_;
  Index by_internal_link_name_;
  Index by_host_file_name_;
};

}  // namespace joram
