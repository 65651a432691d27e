/*
 * Loads a library file, then the libraries it links to, and joins them into one model that can be
 * searched. open_library clears the state, load_file builds one LoadedLibrary per file and leaves
 * references between libraries in pending_nonlocal_, and load_linked_libraries follows link_list_,
 * fills in those references and applies obsolete_list_. The order matters: a reference can be
 * resolved only once the library it names is in library_list_. Objects in libraries_ outlive a
 * reset, whereas the lists and indexes start afresh.
 */
#include "library/store.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "library/messages.h"
#include "library/obsolete.h"
#include "library/writer.h"

namespace library {
namespace {

// Loading through links of links stops here: a bound on what a set of
// libraries linking one another in circles (or in a lattice) can cost.
constexpr int kMaxLoadedLibraries = 256;

}  // namespace

std::string name_or_default(std::string_view name) { return name.empty() ? "ada.lib" : std::string(name); }

Store::Store(dos::FileSystem& fs, const dos::Environment& env, Messages& messages)
    : messages_(messages), blocks_(fs, env, messages) {}

Store::~Store() = default;

void Store::reset(std::string_view name) {
  // Releases under the old name, so this must come before main_file_name_ is replaced. libraries_
  // is left as it is, which keeps pointers into earlier libraries valid.
  if (opened_for_update_) blocks_.release(main_file_name_);
  opened_for_update_ = false;
  main_library_ = nullptr;
  main_header_ = LibraryHeader{};
  main_file_name_ = name_or_default(name);
  link_list_.clear();
  obsolete_list_.clear();
  library_list_.clear();
  pending_nonlocal_.clear();
  next_index_ = 0;
  unresolved_links_ = 0;
}

// Registers an empty library under the next index without using that index up; callers advance
// next_index_ afterwards. The newest goes to the front, and the first one after a reset becomes
// the main library with index 0.
LoadedLibrary& Store::new_library(const std::string& name, const LibraryHeader& header) {
  libraries_.push_back(std::make_unique<LoadedLibrary>());
  LoadedLibrary& library = *libraries_.back();
  library.library_index = next_index_;
  library.library_file_name = name;
  library.aux_directory = header.aux_directory;
  library.object_archive = header.object_archive;
  library.atr_archive = header.atr_archive;
  library_list_.insert(library_list_.begin(), &library);
  if (main_library_ == nullptr) main_library_ = &library;
  return library;
}

bool Store::open_library(std::string_view name, const OpenOptions& options) {
  reset(name);
  std::vector<LibraryLink> own_links;
  // If this fails, opened_for_update_ is still false from reset, so nothing is released later.
  // link_list_ is empty while the file loads, so a link the main library lists twice is kept
  // twice.
  if (!load_file(main_file_name_, options.for_update, true, true, own_links, &options)) return false;
  opened_for_update_ = options.for_update;
  for (LibraryLink& link : own_links) link_list_.push_back(std::move(link));
  if (!options.without_links) load_linked_libraries(options.links_recursive, {}, {});
  return true;
}

void Store::create_library(std::string_view name, const LibraryHeader& header) {
  reset(name);
  main_header_ = header;
  new_library(main_file_name_, header);
  ++next_index_;
}

void Store::report_unreadable_library(std::string_view name) {
  messages_.error_with_name("cannot read program library", name_or_default(name));
}

// Reads one file into a new library at next_index_. Returns false just when the file cannot be
// opened; a bad header is fatal and is found before new_library, so no half-built library is
// listed. Links go to new_links for the caller to follow, not straight into link_list_.
bool Store::load_file(const std::string& name, bool for_update, bool read_links, bool is_main,
                      std::vector<LibraryLink>& new_links, const OpenOptions* main_options) {
  const std::string* image = main_options && !for_update ? main_options->main_image : nullptr;
  if (image)
    blocks_.open_image_reader(name, *image);
  else if (!(for_update ? blocks_.open_block_update(name, 0) : blocks_.open_block_reader(name, 0)))
    return false;
  FormatReader reader(blocks_, messages_, name);
  if (main_options) reader.record_spans(main_options->main_spans);
  LibraryHeader header;
  if (!reader.read_header(header)) messages_.fatal_with_name("not a library file", name);
  LoadedLibrary& library = new_library(name, header);
  reader.read_symbol_table(library, pending_nonlocal_);
  // The table's chains are rebuilt in ordinal order, so a file the writer
  // produced reads back into the same order and writes out the same bytes.
  std::vector<FormatReader::ReadUnit> units = reader.library_level_units();
  std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.ordinal > b.ordinal; });
  // Added last, a unit heads its chain; so the chains come out in ordinal
  // order and the renumbering below can count them without walking them.
  std::array<int32_t, kUnitChains + 1> first_ordinal{};
  for (const FormatReader::ReadUnit& r : units) {
    library.add_read_unit(r.unit, r.chain);
    ++first_ordinal[size_t(r.chain) + 1];
  }
  // Counts become starting numbers. If chain 0 has 2 units, chain 1 none and chain 2 has 3, the
  // entries turn from 0, 2, 0, 3 into 1, 3, 3, 6, so chain 0 gets 1 and 2, and chain 2 gets 3 to
  // 5.
  first_ordinal[0] = 1;
  for (int chain = 1; chain <= kUnitChains; ++chain) first_ordinal[size_t(chain)] += first_ordinal[size_t(chain) - 1];
  // Walks from the lowest ordinal up, the reverse of the adding order. Of two equal ordinals in
  // one chain, the one read later was added last and heads the chain, and it is numbered first
  // here too.
  for (size_t n = units.size(); n-- > 0;) {
    UnitEntry* u = units[n].unit;
    u->ordinal = first_ordinal[size_t(units[n].chain)]++;
    u->library_level = false;
  }
  // Marks the numbers as current, after the adding above, so load_linked_libraries renumbers only
  // if the table changes later.
  library.renumbered_at = library.table_changes();
  ++next_index_;
  if (reader.version() >= 10) reader.read_user_list(library.user_list);
  if (read_links) {
    std::vector<LibraryLink> table;
    reader.read_reference_table(table);
    for (LibraryLink& link : table) {
      std::string joined = link.joined();
      // Compares with the main library's links alone: a linked library's own link is dropped when
      // the main library lists it too, since it is followed from there.
      bool known =
          std::any_of(link_list_.begin(), link_list_.end(), [&](const LibraryLink& l) { return l.joined() == joined; });
      if (!known) new_links.push_back(std::move(link));
    }
  }
  if (is_main) {
    reader.read_obsolete_table(library, obsolete_list_, pending_nonlocal_);
    main_header_ = header;
  }
  blocks_.close_block_reader();
  return true;
}

void Store::load_links(std::vector<LibraryLink*> links, bool recursive) {
  // Depth-first as the links are met; `path` holds the libraries being
  // loaded above the current one, so that circles of links end.
  struct Level {
    std::vector<LibraryLink> owned;
    std::vector<LibraryLink*> links;
    size_t next = 0;
    std::string name;
  };
  std::vector<Level> stack;
  stack.push_back({{}, std::move(links), 0, {}});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.links.size()) {
      stack.pop_back();
      continue;
    }
    LibraryLink* link = level.links[level.next++];
    std::string name = link->joined();
    bool circular = std::any_of(stack.begin(), stack.end(), [&](const Level& l) { return l.name == name; });
    if (circular) continue;
    // The main library counts too, so at most 255 linked ones are loaded. At the limit the
    // remaining links on all levels are given up.
    if (int(library_list_.size()) >= kMaxLoadedLibraries) {
      messages_.error_with_name("bad library, too many linked libraries", name);
      ++unresolved_links_;
      return;
    }
    std::vector<LibraryLink> sub_links;
    if (!load_file(name, false, recursive, false, sub_links)) {
      messages_.error_with_name("missing library", name);
      ++unresolved_links_;
      continue;
    }
    // load_file has just used up its index, so the library it loaded has the one before.
    link->linked_index = next_index_ - 1;
    if (recursive && !sub_links.empty()) {
      Level next{std::move(sub_links), {}, 0, name};
      // Pointers are taken after the links have moved into next.owned. Moving a Level hands over
      // the vector's storage, so they stay good when `stack` grows; the reference `level` does
      // not, and is fetched anew each round.
      for (LibraryLink& l : next.owned) next.links.push_back(&l);
      stack.push_back(std::move(next));
    }
  }
}

void Store::load_linked_libraries(bool recursive, std::string_view old_name, std::string_view new_name) {
  std::vector<LibraryLink*> links;
  for (LibraryLink& link : link_list_) links.push_back(&link);
  load_links(std::move(links), recursive);

  std::unordered_map<std::string, LoadedLibrary*> by_name;
  // library_list_ is newest first and try_emplace keeps the first, so a file loaded twice resolves
  // to its newest copy, as in find_unit_in_named_library.
  for (LoadedLibrary* library : library_list_) by_name.try_emplace(library->library_file_name, library);
  auto find_in = [&](const std::string& library_name, const std::string& unit_name) -> UnitEntry* {
    auto found = by_name.find(library_name);
    return found == by_name.end() ? nullptr : found->second->find_unit(unit_name);
  };
  for (PendingNonlocal& p : pending_nonlocal_) {
    if (!new_name.empty() && p.library_name == old_name) p.library_name = std::string(new_name);
    Dependency& dependency = (*p.list)[p.index];
    dependency.nonlocal_library = p.library_name;
    dependency.target = find_in(p.library_name, p.unit_name);
    // The target stays null, and by that has_unresolved_dependencies still finds it in the main
    // library's units once the pending list is cleared.
    if (dependency.target == nullptr) messages_.error_with_name("missing non-local dependency", p.unit_name);
  }
  pending_nonlocal_.clear();

  std::unordered_map<const LoadedLibrary*, std::unique_ptr<DependentsIndex>> indexes;
  for (const ObsoleteEntry& entry : obsolete_list_) {
    UnitEntry* unit = find_in(entry.library_name, entry.unit->unit_name);
    if (unit == nullptr) {
      messages_.error_with_name("bad library, missing non-local dependency", entry.unit->unit_name);
      continue;
    }
    for (LoadedLibrary* library : library_list_) {
      // Built at the first entry that needs it and shared by later ones, so a library is indexed
      // once per call, however many entries there are.
      std::unique_ptr<DependentsIndex>& index = indexes[library];
      if (!index) index = std::make_unique<DependentsIndex>(*library);
      mark_dependents_obsolete(*library, *unit, *index);
    }
  }
  // Only a table changed since it was last numbered can have gaps.
  if (main_library_ && main_library_->renumbered_at != main_library_->table_changes()) renumber(*main_library_);
}

UnitEntry* Store::find_unit(const LoadedLibrary& library, std::string_view unit_name) const {
  return library.find_unit(unit_name);
}

UnitEntry* Store::find_unit_anywhere(std::string_view unit_name) const {
  if (main_library_)
    if (UnitEntry* u = main_library_->find_unit(unit_name)) return u;
  for (LoadedLibrary* library : library_list_)
    if (UnitEntry* u = library->find_unit(unit_name)) return u;
  return nullptr;
}

UnitEntry* Store::find_unit_in_named_library(std::string_view library_name, std::string_view unit_name) const {
  for (LoadedLibrary* library : library_list_)
    if (library->library_file_name == library_name) return library->find_unit(unit_name);
  return nullptr;
}

LoadedLibrary* Store::library_by_index(int index) const {
  if (index == 0) return main_library_;
  for (LoadedLibrary* library : library_list_)
    if (library->library_index == index) return library;
  return nullptr;
}

LibraryLink* Store::find_link(std::string_view directory, std::string_view file) {
  std::string wanted = join_path(directory, file);
  for (LibraryLink& link : link_list_)
    if (link.joined() == wanted) return &link;
  return nullptr;
}

LibraryLink Store::new_link(std::string_view directory, std::string_view file) {
  LibraryLink link;
  link.link_directory = std::string(directory);
  link.link_file = std::string(file);
  return link;
}

void Store::add_link(const LibraryLink& link) {
  if (find_link(link.link_directory, link.link_file) == nullptr) link_list_.push_front(link);
}

void Store::remove_link(LibraryLink* link) {
  // Compares addresses, so an equal link elsewhere in the list stays, and null removes nothing.
  link_list_.remove_if([&](const LibraryLink& l) { return &l == link; });
}

HeaderStatus Store::read_library_header(std::string_view file_name, LibraryHeader& header) {
  std::string name(file_name);
  if (!blocks_.open_block_reader(name, 0)) return HeaderStatus::cannot_open;
  FormatReader reader(blocks_, messages_, name);
  bool is_library = reader.read_header(header);
  blocks_.close_block_reader();
  return is_library ? HeaderStatus::ok : HeaderStatus::not_a_library;
}

bool Store::has_unresolved_dependencies() const {
  if (unresolved_links_ > 0 || !pending_nonlocal_.empty()) return true;
  if (main_library_ == nullptr) return false;
  bool unresolved = false;
  auto check = [&](const std::vector<Dependency>& list) {
    for (const Dependency& d : list)
      if (d.target == nullptr) unresolved = true;
  };
  // Subunits are reached through bodies, and `seen` keeps a unit that turns up twice from being
  // walked again. Targets are tested for null but not entered, so gaps inside linked libraries do
  // not count.
  std::unordered_set<const UnitEntry*> seen;
  std::vector<const UnitEntry*> todo;
  main_library_->for_each_unit([&](const UnitEntry* u) { todo.push_back(u); });
  while (!todo.empty() && !unresolved) {
    const UnitEntry* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    check(u->dependencies);
    if (!u->body) continue;
    check(u->body->dependencies);
    for (const UnitEntry* s : u->body->subunits) todo.push_back(s);
  }
  return unresolved;
}

void Store::release_library() {
  if (opened_for_update_) blocks_.release(main_file_name_);
  opened_for_update_ = false;
}

}  // namespace library
