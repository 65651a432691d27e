/*
 * Opens the library, turns -d and -w queries into unit names, and prints either the named units or
 * whole libraries. Both queries add their hits to options.requested_units, where they join the
 * names from the command line, so one lookup, sort and listing serves them all. The library must
 * be open before any lookup, and the listing starts only after the queries have added their names.
 */
#include "tallo/tallo.h"

#include "library/messages.h"
#include "library/obsolete.h"
#include "tallo/listing.h"
#include "tallo/options.h"

namespace tallo {

using library::UnitEntry;

namespace {

void report_missing(library::Messages& messages, const std::string& name) {
  messages.report("\"%s\" is not in the library", name);
}

// True when `target` is named by the unit's dependencies, its body's, or
// those of the specification or body of any subunit reached through the
// body.
bool depends_directly(const UnitEntry& unit, const UnitEntry* target) {
  if (library::names_target(unit.dependencies, target)) return true;
  if (!unit.body) return false;
  if (library::names_target(unit.body->dependencies, target)) return true;
  bool found = false;
  library::for_each_nested_subunit(*unit.body, [&](const UnitEntry* s) {
    // The callback cannot stop the walk, so after a hit it does nothing; otherwise a later miss
    // would overwrite `found`.
    if (found) return;
    found = library::names_target(s->dependencies, target) ||
            (s->body && library::names_target(s->body->dependencies, target));
  });
  return found;
}

}  // namespace

int run(const std::vector<std::string>& args, library::Store& store, std::ostream& out, dos::Charset charset) {
  library::Messages& messages = store.messages();
  Options options = parse_options(args, messages);
  if (!store.open_library(options.library_name, {.links_recursive = options.recursive_links})) {
    store.report_unreadable_library(options.library_name);
    return 1;
  }
  // Tells a query that found nothing, which must print no units, from a run that named none, which
  // lists whole libraries.
  bool query = false;
  if (options.dependency_query) {
    query = true;
    if (options.dependency_named) {
      UnitEntry* unit = store.find_unit_anywhere(options.dependency_name);
      if (unit == nullptr) {
        report_missing(messages, options.dependency_name);
      } else if (unit->dependencies.empty()) {
        messages.report("\"%s\" has no dependencies", options.dependency_name);
      } else {
        // A dependency without a target has no unit name to request and is skipped.
        for (const library::Dependency& d : unit->dependencies)
          if (d.target) options.request(d.target->unit_name);
      }
    }
  }
  if (options.with_query) {
    query = true;
    UnitEntry* unit = store.find_unit_anywhere(options.with_name);
    if (unit == nullptr) {
      report_missing(messages, options.with_name);
    } else {
      bool any = false;
      auto search = [&](const library::LoadedLibrary& library) {
        // Each test reads the unit, its dependency list, its body and the
        // body's list: four records apart in memory, asked for in stages.
        std::vector<UnitEntry*> units = library.units();
        for (size_t n = 0; n < units.size(); ++n) {
          // Each stage needs an address brought in by the one before: the unit 12 places ahead,
          // its list and body 8 ahead, the body's list 4 ahead. The bounds tests end each stage
          // near the end of the list; with 10 units the first never runs.
          if (n + 12 < units.size()) __builtin_prefetch(units[n + 12]);
          if (n + 8 < units.size()) {
            const UnitEntry* ahead = units[n + 8];
            __builtin_prefetch(ahead->dependencies.data());
            __builtin_prefetch(ahead->body.get());
          }
          if (n + 4 < units.size() && units[n + 4]->body)
            __builtin_prefetch(units[n + 4]->body->dependencies.data());
          if (!depends_directly(*units[n], unit)) continue;
          options.request(units[n]->unit_name);
          any = true;
        }
      };
      // The main library goes first and is left out of the loop below, so it is not searched
      // twice.
      search(*store.main_library());
      if (options.all_libraries)
        for (library::LoadedLibrary* library : store.library_list())
          if (library != store.main_library()) search(*library);
      if (!any) messages.report("Nothing depends on \"%s\"", options.with_name);
    }
  }
  Lister lister(store, options, out, charset);
  if (!options.requested_units.empty()) {
    std::vector<UnitEntry*> units;
    for (const std::string& name : options.requested_units) {
      UnitEntry* u = store.find_unit_anywhere(name);
      if (u == nullptr)
        report_missing(messages, name);
      else
        units.push_back(u);
    }
    lister.list_units(lister.sorted(units), true);
  } else if (!query) {
    if (options.all_libraries) {
      for (library::LoadedLibrary* library : store.library_list()) {
        lister.library_listing(*library);
        out << "\n----------\n\n";
      }
    } else {
      lister.library_listing(*store.main_library());
    }
  }
  out.flush();
  // Missing units and empty queries have been reported by now but leave the exit code at 0.
  return 0;
}

}  // namespace tallo
