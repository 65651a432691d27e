/*
 * Adds, moves or removes links in the stored current library. run scans the arguments, makes one
 * Store and hands it to add_mode or relink_mode; both change the link list, reload the linked
 * libraries and finish in write_or_release. Adding opens the library to be linked first and the
 * current one second, so what is needed of the first is taken before the second open. Failure
 * reaches the exit code through a thrown Stop or through the error flag of the Messages object,
 * which stays set for the rest of the run.
 */
#include "joram/linker.h"

#include <ostream>

#include "joram/clash_check.h"
#include "joram/command_line.h"
#include "library/messages.h"
#include "library/store.h"

namespace joram {

namespace {

using library::LibraryHeader;
using library::LoadedLibrary;
using library::Store;

// Ends the run with exit code 1 after its message.
struct Stop {};

// The version is tested on the linked side only, as a lower bound, while both codes must be equal.
// A linked library with machine code 14 fails against a current one with 12, whatever its version.
bool compatible(const LibraryHeader& linked, const LibraryHeader& current) {
  return linked.version >= library::kOldestVersion && linked.system_code == current.system_code &&
         linked.machine_code == current.machine_code;
}

// Keeps the order of the units: element i names units[i]. The clash loop uses the positions in a
// Clash as indexes into the unit lists, so nothing may be skipped or sorted here.
std::vector<UnitNames> names_of(const std::vector<library::UnitEntry*>& units) {
  std::vector<UnitNames> names;
  names.reserve(units.size());
  for (const library::UnitEntry* unit : units)
    names.push_back({unit->unit_name, unit->internal_link_name, unit->host_file_name});
  return names;
}

void report_clash(library::Messages& messages, const library::UnitEntry& current_unit,
                  const std::string& current_library, const library::UnitEntry& linked_unit,
                  const std::string& linked_library, ClashKind kind) {
  // Only this line goes through error(), which adds the program name and marks the run as failed;
  // the rest is indented continuation text of the same message.
  messages.error("library conflict detected:");
  std::ostream& out = messages.output();
  out << "       unit \"" << current_unit.unit_name << "\" in library \"" << current_library << "\" and\n"
      << "       unit \"" << linked_unit.unit_name << "\" in library \"" << linked_library << "\"\n"
      << "       have the same " << clash_name(kind) << "\n";
}

// Reports every linked library that is the current one ("link is
// recursive") and every unit that clashes with a unit of the current one.
void check_recursion_and_clashes(const Store& store, const std::vector<LoadedLibrary*>& linked_libraries) {
  const std::vector<library::UnitEntry*> current_units = store.main_library()->units();
  const std::vector<UnitNames> current_names = names_of(current_units);
  const ClashIndex index(current_names);
  for (const LoadedLibrary* linked : linked_libraries) {
    // A library that is the current one gets only this message. Without the continue, its units
    // would be compared with themselves and every one reported as a clash.
    if (linked->library_file_name == store.main_file_name()) {
      store.messages().error("link is recursive");
      continue;
    }
    const std::vector<library::UnitEntry*> linked_units = linked->units();
    for (const Clash& clash : index.clashes(names_of(linked_units))) {
      report_clash(store.messages(), *current_units[clash.current], store.main_file_name(),
                   *linked_units[clash.linked], linked->library_file_name, clash.kind);
    }
  }
}

// Leaves the linked libraries unloaded, because both callers first change the link list and then
// call load_linked_libraries.
void open_current_for_update(Store& store, const std::string& current_library) {
  if (!store.open_library(current_library, {.for_update = true, .without_links = true})) {
    store.report_unreadable_library(current_library);
    throw Stop{};
  }
}

// Writes the current library when nothing went wrong in the run, else
// gives the update up so that the file is free for the next open.
void write_or_release(Store& store) {
  // error_seen covers the whole run, so after one refused name no later name is written either.
  if (!store.messages().error_seen() && !store.has_unresolved_dependencies()) {
    store.write_library(true);
  } else {
    store.release_library();
  }
}

void link_one(Store& store, const std::string& current_library, const std::string& name) {
  if (!store.open_library(name, {.links_recursive = true})) {
    store.report_unreadable_library(name);
    throw Stop{};
  }
  // Taken before the next open makes the current library the main one. The list holds pointers
  // that are used after that open, so the store must keep these libraries loaded.
  const LibraryHeader linked_header = store.main_header();
  const std::vector<LoadedLibrary*> linked_libraries = store.library_list();

  open_current_for_update(store, current_library);
  // Returns instead of throwing Stop, so the remaining names are still checked and reported.
  if (!compatible(linked_header, store.main_header())) {
    store.messages().error_with_name("current library not compatible with", name);
    store.release_library();
    return;
  }
  check_recursion_and_clashes(store, linked_libraries);
  // Also true for an error from an earlier name: this library has then been checked, but its link
  // is not added.
  if (store.messages().error_seen()) {
    store.release_library();
    return;
  }
  store.add_link(Store::new_link(library::directory_part(name), library::file_part(name)));
  store.load_linked_libraries(false);
  write_or_release(store);
}

// Each name goes through its own open, check and write. A Stop at one name therefore leaves the
// links of the names handled before it in the file.
void add_mode(Store& store, const Command& command) {
  if (command.link_names.empty()) {
    store.messages().error("nothing to link");
    throw Stop{};
  }
  // The last name first, so that the first name ends up first in the links.
  for (auto name = command.link_names.rbegin(); name != command.link_names.rend(); ++name)
    link_one(store, command.current_library, *name);
}

void relink_mode(Store& store, const Command& command) {
  open_current_for_update(store, command.current_library);
  const std::string& old_name = command.old_link_name;
  const std::string& new_name = command.new_link_name;
  library::LibraryLink* link =
      store.find_link(library::directory_part(old_name), library::file_part(old_name));
  if (link == nullptr) {
    store.messages().report("link not found: %s", old_name);
    throw Stop{};
  }
  if (new_name.empty()) {
    store.remove_link(link);
  } else {
    LibraryHeader new_header;
    // The new library is judged by its header alone, before the link is touched.
    switch (store.read_library_header(new_name, new_header)) {
      case library::HeaderStatus::cannot_open:
        throw Stop{};
      case library::HeaderStatus::not_a_library:
        store.messages().report("\"%s\" is not a library", new_name);
        throw Stop{};
      case library::HeaderStatus::ok:
        break;
    }
    if (!compatible(new_header, store.main_header())) {
      store.messages().error_with_name("current library not compatible with", new_name);
      throw Stop{};
    }
    // Changed in place, so the link keeps its position in the list.
    link->link_directory = library::directory_part(new_name);
    link->link_file = library::file_part(new_name);
  }
  // Both names are passed so that references to the old library can follow the link. After a
  // removal, a unit that still needs the old library leaves a dependency unresolved, and nothing
  // is written.
  store.load_linked_libraries(false, old_name, new_name);
  write_or_release(store);
}

}  // namespace

int run(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
        library::Messages& messages) {
  try {
    ScanResult scan = scan_command_line(args);
    // The text is an argument and not the format, so a percent sign in it is printed as it stands.
    for (const std::string& message : scan.reports) messages.report("%s", message);
    if (scan.stop) return 1;
    Store store(fs, env, messages);
    if (scan.command.relink_mode) {
      relink_mode(store, scan.command);
    } else {
      add_mode(store, scan.command);
    }
  } catch (const Stop&) {
    return 1;
  } catch (const library::StoreFatal& fatal) {
    // The store is declared inside the try block, so it is already destroyed when either handler
    // returns.
    return fatal.exit_code;
  }
  return messages.error_seen() ? 1 : 0;
}

}  // namespace joram
