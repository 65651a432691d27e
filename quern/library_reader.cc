#include "quern/library_reader.h"

#include <unordered_map>

#include "library/messages.h"
#include "library/store.h"
#include "quern/messages.h"

namespace quern {

namespace {

std::vector<std::string> augment_texts(const std::vector<library::AugmentItem>& items) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(item.augment_text);
  return texts;
}

// Copies the records into the view; a unit is copied once however many
// dependencies name it, and targets are filled in from a work list, so deep
// dependency chains need no deep recursion.
class ViewBuilder {
 public:
  ViewBuilder(MakeView& view, size_t units) : view_(view) { units_.reserve(units); }

  Unit* unit_for(const library::UnitEntry* entry) {
    if (!entry) return nullptr;
    auto [slot, inserted] = units_.emplace(entry, nullptr);
    if (inserted) {
      slot->second = &view_.new_unit();
      work_.push_back(entry);
    }
    return slot->second;
  }

  void finish() {
    while (!work_.empty()) {
      const library::UnitEntry* entry = work_.back();
      work_.pop_back();
      fill(*units_[entry], *entry);
    }
  }

 private:
  std::vector<Dependency> dependencies(const std::vector<library::Dependency>& list) {
    std::vector<Dependency> result;
    result.reserve(list.size());
    for (const auto& d : list) result.push_back({d.dep_class, unit_for(d.target)});
    return result;
  }

  void fill(Unit& unit, const library::UnitEntry& entry) {
    unit.unit_name = entry.unit_name;
    unit.source_directory = entry.source_directory;
    unit.source_file = entry.source_file;
    unit.host_file_name = entry.host_file_name;
    unit.changed = entry.changed;
    unit.obsolete = entry.obsolete;
    unit.needs_body = entry.needs_body;
    unit.can_be_main = entry.can_be_main;
    unit.library_index = entry.unit_library;
    unit.object_augments = augment_texts(entry.object_augments);
    unit.dependencies = dependencies(entry.dependencies);
    if (!entry.body) return;
    const library::BodyEntry& from = *entry.body;
    Body& body = unit.body.emplace();
    body.obsolete = from.obsolete;
    body.source_directory = from.source_directory;
    body.source_file = from.source_file;
    body.changed = from.changed;
    body.dependencies = dependencies(from.dependencies);
    body.subunits.reserve(from.subunits.size());
    for (const library::UnitEntry* subunit : from.subunits) body.subunits.push_back(unit_for(subunit));
  }

  MakeView& view_;
  std::unordered_map<const library::UnitEntry*, Unit*> units_;
  std::vector<const library::UnitEntry*> work_;
};

}  // namespace

std::unique_ptr<MakeView> view_of_store(const library::Store& store) {
  auto view = std::make_unique<MakeView>();
  const library::LibraryHeader& header = store.main_header();
  view->system_code = header.system_code;
  view->aux_directory = header.aux_directory;
  view->default_compiler = header.default_compiler;
  view->link_augments = augment_texts(header.link_augments);
  // The main library's units first, in name-table order, then those of the
  // linked libraries, newest first: the first unit of a name is found.
  std::vector<const library::LoadedLibrary*> libraries;
  if (store.main_library()) libraries.push_back(store.main_library());
  for (const library::LoadedLibrary* library : store.library_list())
    if (library != store.main_library()) libraries.push_back(library);
  size_t units = 0;
  for (const library::LoadedLibrary* library : libraries) units += size_t(library->unit_count);
  view->reserve(units);
  ViewBuilder builder(*view, units + units / 4);
  for (const library::LoadedLibrary* library : libraries) {
    view->add_library({library->library_index, library->library_file_name,
                       !library->object_archive.empty()});
    library->for_each_unit([&](const library::UnitEntry* entry) {
      Unit* unit = builder.unit_for(entry);
      builder.finish();
      view->add_library_unit(*unit);
    });
  }
  builder.finish();
  return view;
}

std::unique_ptr<MakeView> StoreLibraryReader::load(const std::string& file_name, bool with_links) {
  try {
    library::Store store(fs_, env_, messages_);
    store.blocks().set_rollback_check(rollback_check_);
    if (!store.open_library(file_name, {.links_recursive = true, .without_links = !with_links})) return nullptr;
    return view_of_store(store);
  } catch (const library::StoreFatal& fatal) {
    throw QuernExit{fatal.exit_code};
  }
}

}  // namespace quern
