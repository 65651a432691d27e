/*
 * Keeps the units of a loaded library in hash chains and, once a name has been looked up, in a
 * name index that must agree with them, beside small helpers for headers, users and paths. Adding
 * appends to a chain, whose last element is its head; adding and removing update the index only if
 * find_unit() has built it. A unit needs its final name before it is added, because the name picks
 * the chain.
 */
#include "library/model.h"

#include <algorithm>

namespace library {

std::string LibraryLink::joined() const { return join_path(link_directory, link_file); }

LibraryHeader fresh_header(const DateStamp& now) {
  LibraryHeader header;
  header.created = now;
  header.updated = now;
  header.locked_on = now;
  return header;
}

// For "ab" this is (2 + 97 + 98) % 32 = 5. The uint8_t casts keep characters above 127 from
// counting as negative.
int name_hash(std::string_view name) {
  if (name.empty()) return 0;
  return int((name.size() + uint8_t(name.front()) + uint8_t(name.back())) % kUnitChains);
}

UnitEntry* LoadedLibrary::new_unit() {
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid.
  UnitEntry& unit = records_.emplace_back();
  unit.unit_library = library_index;
  return &unit;
}

void LoadedLibrary::add_unit(UnitEntry* unit) {
  if (unit->unit_library != library_index) {
    unit->unit_library = library_index;
    if (unit->body) unit->body->unit_library = library_index;
  }
  add_read_unit(unit, name_hash(unit->unit_name));
}

void LoadedLibrary::add_read_unit(UnitEntry* unit, int chain) {
  unit_table_[size_t(chain)].push_back(unit);
  ++unit_count;
  ++table_changes_;
  if (indexed_) index_unit(unit);
}

// The unit becomes the one found under its name (it heads its chain).
void LoadedLibrary::index_unit(UnitEntry* unit) const {
  auto [at, added] = index_.insert(unit);
  if (!added) {
    // Inserting does not replace an equal element, so the old unit of that name is erased first to
    // make the new pointer the one found.
    index_.erase(at);
    index_.insert(unit);
  }
}

void LoadedLibrary::remove_unit(UnitEntry* unit) {
  std::vector<UnitEntry*>& chain = unit_table_[size_t(name_hash(unit->unit_name))];
  auto at = std::find(chain.begin(), chain.end(), unit);
  if (at == chain.end()) return;
  size_t place = size_t(at - chain.begin());
  chain.erase(at);
  --unit_count;
  ++table_changes_;
  if (!indexed_) return;
  auto found = index_.find(std::string_view(unit->unit_name));
  // If another unit is indexed under the name, it lies nearer the head, and the index is already
  // right.
  if (found == index_.end() || *found != unit) return;
  index_.erase(found);
  // The next unit of the same name in chain order, if any, takes its place.
  for (size_t n = place; n-- > 0;) {
    // Places below the removed one come later in chain order: when {a1, b, a2} loses a2 at place
    // 2, places 1 and 0 are tried and a1 is indexed.
    if (chain[n]->unit_name == unit->unit_name) {
      index_.insert(chain[n]);
      return;
    }
  }
}

UnitEntry* LoadedLibrary::find_unit(std::string_view name) const {
  if (!indexed_) {
    index_.reserve(size_t(unit_count > 0 ? unit_count : 0));
    std::vector<UnitEntry*> in_table = units();
    // In reverse chain order, so that the first of each name stays in place.
    std::reverse(in_table.begin(), in_table.end());
    for_each_prefetched(in_table, [this](UnitEntry* u) { index_unit(u); });
    indexed_ = true;
  }
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : *found;
}

std::vector<UnitEntry*> LoadedLibrary::units() const {
  std::vector<UnitEntry*> all;
  all.reserve(size_t(unit_count > 0 ? unit_count : 0));
  for_each_unit([&](UnitEntry* u) { all.push_back(u); });
  return all;
}

const UserEntry* LoadedLibrary::find_user(int number) const {
  if (number == 0) return nullptr;
  for (const UserEntry& user : user_list)
    if (user.user_number == number) return &user;
  return nullptr;
}

namespace {
size_t after_last_separator(std::string_view path) {
  size_t at = path.find_last_of("/:\\");
  return at == std::string_view::npos ? 0 : at + 1;
}
}  // namespace

std::string directory_part(std::string_view path) { return std::string(path.substr(0, after_last_separator(path))); }

std::string file_part(std::string_view path) { return std::string(path.substr(after_last_separator(path))); }

std::string lowercase_name(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string join_path(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  if (out.size() > 255) out.resize(255);
  return out;
}

}  // namespace library
