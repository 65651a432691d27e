/*
 * Builds the make tool's view from the records of a loaded library, or brings an earlier view up
 * to date in place. A fresh view comes from view_of_store, which lets ViewBuilder turn record
 * pointers into unit pointers. An update goes through ViewUpdate, which first pairs every record
 * with a unit and only then copies fields, so most mismatches show before the view is touched.
 * StoreLibraryReader chooses the path: reload reads the bytes, tries the kept image, and otherwise
 * calls load_image, which tries update_view and falls back on a new view.
 */
#include "quern/library_reader.h"

#include <unordered_map>

#include "library/messages.h"
#include "library/store.h"
#include "quern/library_image.h"
#include "quern/messages.h"

namespace quern {

namespace {

std::vector<std::string> augment_texts(const std::vector<library::AugmentItem>& items) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(item.augment_text);
  return texts;
}

// Only ever sets the flag, never clears it, so one flag can gather the result of a whole run of
// calls.
template <typename T, typename U>
void assign(T& field, const U& value, bool& changed) {
  if (field == value) return;
  field = value;
  changed = true;
}

bool same_augments(const std::vector<std::string>& texts, const std::vector<library::AugmentItem>& items) {
  if (texts.size() != items.size()) return false;
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] != items[i].augment_text) return false;
  return true;
}

// Copies the records into the view; a unit is copied once however many
// dependencies name it, and targets are filled in from a work list, so deep
// dependency chains need no deep recursion.
class ViewBuilder {
 public:
  ViewBuilder(MakeView& view, size_t units) : view_(view) { units_.reserve(units); }

  // The slot is entered before the unit has any fields, so records that name each other in a ring
  // find the slot on the second visit instead of being queued again. A null record gives a null
  // unit, which stands for an unresolved link.
  Unit* unit_for(const library::UnitEntry* entry) {
    if (!entry) return nullptr;
    auto [slot, inserted] = units_.emplace(entry, nullptr);
    if (inserted) {
      // The address may be kept because the view holds its units in a deque, where adding at the
      // end moves no element.
      slot->second = &view_.new_unit();
      work_.push_back(entry);
    }
    return slot->second;
  }

  void list_units(UnitsOfEntries& units) const { units.insert(units_.begin(), units_.end()); }

  // Filling one unit can queue more. If A depends on B and B on A, filling A creates and queues B,
  // filling B finds A already in the map, and the list runs empty.
  void finish() {
    while (!work_.empty()) {
      const library::UnitEntry* entry = work_.back();
      // Taken off before the fill, since fill pushes onto the same list and back() would then be
      // another record.
      work_.pop_back();
      fill(*units_[entry], *entry);
    }
  }

 private:
  std::vector<Dependency> dependencies(const std::vector<library::Dependency>& list) {
    std::vector<Dependency> result;
    result.reserve(list.size());
    // The target may still be blank here; only its address is needed, and finish fills it later.
    for (const auto& d : list) result.push_back({d.dep_class, unit_for(d.target)});
    return result;
  }

  void fill(Unit& unit, const library::UnitEntry& entry) {
    unit.unit_name = entry.unit_name;
    unit.library_index = entry.unit_library;
    take_fields(unit, entry);
    unit.dependencies = dependencies(entry.dependencies);
    if (!entry.body) return;
    const library::BodyEntry& from = *entry.body;
    Body& body = unit.body.emplace();
    take_fields(body, from);
    body.dependencies = dependencies(from.dependencies);
    body.subunits.reserve(from.subunits.size());
    for (const library::UnitEntry* subunit : from.subunits) body.subunits.push_back(unit_for(subunit));
  }

  MakeView& view_;
  std::unordered_map<const library::UnitEntry*, Unit*> units_;
  std::vector<const library::UnitEntry*> work_;
};

}  // namespace

// Every field is assigned even after a change has been seen; the result only tells whether at
// least one differed.
bool take_fields(Unit& unit, const library::UnitEntry& entry) {
  bool changed = false;
  assign(unit.source_directory, entry.source_directory, changed);
  assign(unit.source_file, entry.source_file, changed);
  assign(unit.host_file_name, entry.host_file_name, changed);
  assign(unit.changed, entry.changed, changed);
  assign(unit.obsolete, entry.obsolete, changed);
  assign(unit.needs_body, entry.needs_body, changed);
  assign(unit.can_be_main, entry.can_be_main, changed);
  // Compared against the records directly, so an unchanged list costs no copies.
  if (!same_augments(unit.object_augments, entry.object_augments)) {
    unit.object_augments = augment_texts(entry.object_augments);
    changed = true;
  }
  return changed;
}

bool take_fields(Body& body, const library::BodyEntry& entry) {
  bool changed = false;
  assign(body.obsolete, entry.obsolete, changed);
  assign(body.source_directory, entry.source_directory, changed);
  assign(body.source_file, entry.source_file, changed);
  assign(body.changed, entry.changed, changed);
  return changed;
}

void take_header(MakeView& view, const library::LibraryHeader& header) {
  view.system_code = header.system_code;
  view.aux_directory = header.aux_directory;
  view.default_compiler = header.default_compiler;
  view.link_augments = augment_texts(header.link_augments);
}

std::unique_ptr<MakeView> view_of_store(const library::Store& store, UnitsOfEntries* units_of) {
  auto view = std::make_unique<MakeView>();
  take_header(*view, store.main_header());
  // The main library's units first, in name-table order, then those of the
  // linked libraries, newest first: the first unit of a name is found.
  std::vector<const library::LoadedLibrary*> libraries;
  // The main library goes in first and is skipped in the loop below, wherever it stands in the
  // store's list.
  if (store.main_library()) libraries.push_back(store.main_library());
  for (const library::LoadedLibrary* library : store.library_list())
    if (library != store.main_library()) libraries.push_back(library);
  size_t units = 0;
  for (const library::LoadedLibrary* library : libraries) units += size_t(library->unit_count);
  view->reserve(units);
  // A quarter more room is left for records reached only through links, such as subunits: 400
  // listed units reserve 500 slots. A larger number still works, at the cost of a rehash.
  ViewBuilder builder(*view, units + units / 4);
  for (const library::LoadedLibrary* library : libraries) {
    view->add_library({library->library_index, library->library_file_name, !library->object_archive.empty()});
    library->for_each_unit([&](const library::UnitEntry* entry) {
      Unit* unit = builder.unit_for(entry);
      // The unit must be filled before it is registered, because add_library_unit reads its name
      // and library index. Units reached only through links are filled here too but not
      // registered, so they are owned by the view without being findable by name.
      builder.finish();
      view->add_library_unit(*unit);
    });
  }
  builder.finish();
  if (units_of) builder.list_units(*units_of);
  return view;
}

namespace {

// Pairs the records of the store with the units of a view made before
// from the same file. The main library's units must come in the same
// order with the same names, each body's subunits likewise, and every
// record must have its unit.
class ViewUpdate {
 public:
  ViewUpdate(MakeView& view, ViewChanges& changes) : view_(view), changes_(changes) {}

  // Leaves the view untouched and fills paired_, on which update and list_units depend. The named
  // units come first, then the subunits found through their bodies.
  bool pair(const library::Store& store) {
    if (store.library_list().size() != 1 || !store.main_library()) return false;
    const library::LoadedLibrary& library = *store.main_library();
    // The library's entry in the view is not rewritten by an update, so its file name and archived
    // flag must already agree.
    const LibraryInfo* info = view_.library_by_index(0);
    if (!info || info->file_name != library.library_file_name || info->archived != !library.object_archive.empty())
      return false;
    const std::vector<const Unit*>& units = view_.main_units();
    if (size_t(library.unit_count) != units.size()) return false;
    // The main library's units are numbered 1..n in table order: their
    // pairs are found by ordinal, the others (subunits) by record.
    by_ordinal_.assign(units.size() + 1, {nullptr, nullptr});
    size_t next = 0;
    bool same = true;
    library.for_each_unit([&](const library::UnitEntry* entry) {
      // The walk itself is not stopped at a mismatch; the remaining records are just passed over.
      if (!same) return;
      same = next < units.size() && units[next]->unit_name == entry->unit_name && pair(entry, units[next]);
      ++next;
    });
    if (!same) return false;
    // Walked by index, with each pair copied out, because pairing a subunit appends to this same
    // vector and may move its storage. The appended pairs are visited in turn, which covers
    // subunits of subunits.
    for (size_t n = 0; n < paired_.size(); ++n) {
      auto [entry, unit] = paired_[n];
      // A body present on one side only is let through here; update then refuses it if that body
      // has subunits.
      if (!entry->body || !unit->body) continue;
      const std::vector<library::UnitEntry*>& from = entry->body->subunits;
      const std::vector<const Unit*>& to = unit->body->subunits;
      if (from.size() != to.size()) return false;
      for (size_t i = 0; i < from.size(); ++i)
        if (!from[i] || !to[i] || from[i]->unit_name != to[i]->unit_name || !pair(from[i], to[i])) return false;
    }
    // Catches units of the view that no record reached: with 10 units and 9 pairs the view cannot
    // be kept.
    return paired_.size() == view_.unit_count();
  }

  void list_units(UnitsOfEntries& units) const { units.insert(paired_.begin(), paired_.end()); }

  // Takes in every record's fields; false when one names a record that
  // has no unit.
  bool update() {
    for (auto [entry, unit] : paired_) {
      Unit& u = view_.unit_to_update(*unit);
      bool graph = false;
      // Tested before this unit is changed, but earlier units may already be, so a false from here
      // leaves a partly updated view.
      if (entry->unit_library != 0 || !same_subunits(*entry, u)) return false;
      bool changed = take_fields(u, *entry);
      if (!dependencies(u.dependencies, entry->dependencies, graph)) return false;
      // A body that came or went changes the build graph. A new one starts empty and is filled by
      // the block below, like one that was there before.
      if (bool(entry->body) != bool(u.body)) {
        graph = true;
        if (entry->body)
          u.body.emplace();
        else
          u.body.reset();
      }
      if (entry->body) {
        const library::BodyEntry& from = *entry->body;
        Body& body = *u.body;
        // The call stands first so that a change already seen cannot short-circuit it and leave
        // the body's fields uncopied.
        changed = take_fields(body, from) || changed;
        if (!dependencies(body.dependencies, from.dependencies, graph)) return false;
      }
      // A unit is listed once, whether its own fields, its body or its links changed.
      if (changed || graph) changes_.units.push_back(unit);
      changes_.graph = changes_.graph || graph;
    }
    return true;
  }

 private:
  // A record met again must lead to the same unit as before; otherwise the two structures differ
  // and the pairing fails.
  bool pair(const library::UnitEntry* entry, const Unit* unit) {
    if (const Unit* paired = unit_of(entry)) return paired == unit;
    size_t ordinal = size_t(entry->ordinal);
    // The table has one slot more than there are units, so ordinals index it directly: 3 units
    // give slots 0 to 3. A record whose slot is taken, or whose ordinal is out of range, goes to
    // the map.
    if (ordinal < by_ordinal_.size() && !by_ordinal_[ordinal].first)
      by_ordinal_[ordinal] = {entry, unit};
    else
      units_.emplace(entry, unit);
    paired_.push_back({entry, unit});
    return true;
  }

  // The unit paired with a record, or null.
  const Unit* unit_of(const library::UnitEntry* entry) const {
    size_t ordinal = size_t(entry->ordinal);
    // The record itself is compared, not just the ordinal, because another record with that
    // ordinal may be in the map.
    if (ordinal < by_ordinal_.size() && by_ordinal_[ordinal].first == entry) return by_ordinal_[ordinal].second;
    auto found = units_.find(entry);
    return found == units_.end() ? nullptr : found->second;
  }

  // A body gained or lost in this load has no subunits to pair.
  static bool same_subunits(const library::UnitEntry& entry, const Unit& unit) {
    size_t from = entry.body ? entry.body->subunits.size() : 0;
    size_t to = unit.body ? unit.body->subunits.size() : 0;
    return from == to;
  }

  // An unresolved dependency is a success with a null target; false means that the record named
  // has no unit.
  bool target_of(const library::Dependency& from, const Unit*& target) const {
    target = nullptr;
    if (!from.target) return true;
    target = unit_of(from.target);
    return target != nullptr;
  }

  // Takes in a dependency list; false when a target has no unit.
  bool dependencies(std::vector<Dependency>& to, const std::vector<library::Dependency>& from, bool& graph) {
    // Unequal sizes make this false from the start, which also keeps the loop from reading past
    // the end of the old list.
    bool same = to.size() == from.size();
    for (size_t i = 0; i < from.size(); ++i) {
      const Unit* target;
      if (!target_of(from[i], target)) return false;
      same = same && to[i].dep_class == from[i].dep_class && to[i].target == target;
    }
    if (same) return true;
    // Rebuilt only after every target was found above, so a failure leaves the old list whole and
    // the second lookup needs no check.
    to.clear();
    for (const library::Dependency& d : from) {
      const Unit* target;
      target_of(d, target);
      to.push_back({d.dep_class, target});
    }
    graph = true;
    return true;
  }

  MakeView& view_;
  ViewChanges& changes_;
  std::vector<std::pair<const library::UnitEntry*, const Unit*>> by_ordinal_;
  std::unordered_map<const library::UnitEntry*, const Unit*> units_;
  std::vector<std::pair<const library::UnitEntry*, const Unit*>> paired_;
};

}  // namespace

bool update_view(MakeView& view, const library::Store& store, ViewChanges& changes, UnitsOfEntries* units_of) {
  // A default ViewChanges says that everything changed, so it is set to "nothing" before the
  // update adds to it.
  changes = ViewChanges{.everything = false, .graph = false, .units = {}};
  ViewUpdate update(view, changes);
  if (!update.pair(store) || !update.update()) return false;
  take_header(view, store.main_header());
  if (units_of) update.list_units(*units_of);
  return true;
}

std::unique_ptr<MakeView> StoreLibraryReader::load(const std::string& file_name, bool with_links) {
  // A view made anew is the one the next reload takes in: loaded whole,
  // with its image, as a reload without a view loads it.
  std::unique_ptr<MakeView> view;
  if (with_links) {
    reload(file_name, view);
    return view;
  }
  // The image belongs to the last reload. Were it kept, a later reload could apply it to the view
  // made here, which it does not describe.
  image_.reset();
  try {
    library::Store store(fs_, env_, messages_);
    bool opened = store.open_library(file_name, {.links_recursive = true, .without_links = true});
    return opened ? view_of_store(store) : nullptr;
  } catch (const library::StoreFatal& fatal) {
    throw QuernExit{fatal.exit_code};
  }
}

std::unique_ptr<LibraryImage> load_image(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages,
                                         ImageLoad load, std::unique_ptr<MakeView>& view, ViewChanges& changes) {
  library::Store store(fs, env, messages);
  LibraryImage::Spans spans;
  // The count is taken before the store is opened, so that a single message during loading is
  // enough to give up the image.
  int64_t reports = messages.reports();
  store.open_library(load.file_name, {.links_recursive = true, .main_image = &load.bytes, .main_spans = &spans});
  UnitsOfEntries units;
  if (!view || !update_view(*view, store, changes, &units)) {
    units.clear();
    view = view_of_store(store, &units);
    // Back to the default, where everything counts as changed; the attempt to update had set it to
    // false.
    changes = {};
  }
  // Only a library standing alone, read without a word, is followed entry
  // by entry.
  bool alone = store.library_list().size() == 1 && store.link_list().empty() && store.obsolete_list().empty();
  if (!alone || messages.reports() != reports) return nullptr;
  return LibraryImage::index(fs, env, std::move(load.bytes), store.main_header().version, spans, *view,
                             [&](const library::UnitEntry* entry) -> const Unit* {
                               auto found = units.find(entry);
                               return found == units.end() ? nullptr : found->second;
                             });
}

// With both an image and a view it tries the image first. With a view alone, load_image tries to
// keep that view; with neither, it makes a new one.
ViewChanges StoreLibraryReader::reload(const std::string& file_name, std::unique_ptr<MakeView>& view) {
  try {
    // Read whole, the library is held only for as long as that takes.
    // The bytes of the image before are read into, so that the buffer is
    // made once.
    ImageLoad load{library::name_or_default(file_name), std::move(spare_bytes_)};
    {
      library::BlockStore blocks(fs_, env_, messages_);
      // When the file cannot be read, the caller is left with a null view and a result that says
      // everything changed.
      if (!blocks.read_file(load.file_name, load.bytes)) {
        view.reset();
        image_.reset();
        return {};
      }
    }
    ViewChanges changes;
    if (image_ && view) {
      if (image_->update(load.bytes, load.file_name, *view, changes)) {
        spare_bytes_ = std::move(load.bytes);
        return changes;
      }
      // A view the image failed to update is not used again: with it gone, load_image builds a new
      // one and reports everything as changed.
      view.reset();
    }
    // A null image is an ordinary result: the next reload then goes through load_image again.
    image_ = load_image(fs_, env_, messages_, std::move(load), view, changes);
    return changes;
  } catch (const library::StoreFatal& fatal) {
    throw QuernExit{fatal.exit_code};
  }
}

StoreLibraryReader::StoreLibraryReader(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages)
    : fs_(fs), env_(env), messages_(messages) {}

// Defined here because the header only declares LibraryImage, and deleting it through the
// unique_ptr needs the complete type.
StoreLibraryReader::~StoreLibraryReader() = default;

}  // namespace quern
