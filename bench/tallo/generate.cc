// Writes a program library of N units with two linked libraries into a
// directory, for timing the lister:
//   generate DIRECTORY UNITS
// Every unit depends on a few units before it (mostly near it, sometimes
// far), on the shared unit "base_types" and now and then on a unit of a
// linked library; most units have a body, some bodies have subunits. Prints
// the name of the most depended-on unit.
#include <iostream>
#include <random>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/messages.h"
#include "library/store.h"

namespace {

using library::UnitEntry;

UnitEntry* add(library::LoadedLibrary& lib, const std::string& name, int serial) {
  UnitEntry* u = lib.new_unit();
  u->unit_name = name;
  u->unit_kind = serial % 5 == 0 ? library::KIND_SUBPROGRAM : library::KIND_PACKAGE;
  u->can_be_main = serial % 97 == 0;
  u->has_spec_init = serial % 3 == 0;
  u->has_body_init = serial % 2 == 0;
  u->needs_body = serial % 4 != 0;
  u->source_directory = "src\\";
  u->source_file = name + ".ads";
  u->internal_link_name = "L" + std::to_string(serial);
  u->host_file_name = "h" + std::to_string(serial) + ".obj";
  u->host_body_file_name = "b" + std::to_string(serial) + ".obj";
  u->entered = library::DateStamp{60000 + serial / 500, serial % 86400, serial};
  u->changed = u->entered;
  u->entered_by = u->changed_by = int16_t(1 + serial % 3);
  u->ordinals = {int16_t(serial % 100), 2, 3, 4};
  lib.add_unit(u);
  return u;
}

void depend(std::vector<library::Dependency>& list, UnitEntry* target, uint8_t dep_class = 0) {
  library::Dependency d;
  d.target = target;
  d.dep_class = dep_class;
  list.push_back(d);
}

void add_users(library::LoadedLibrary& lib) {
  lib.user_list.push_back({1, 100, "ann", 10, "dev"});
  lib.user_list.push_back({2, 101, "bob", 10, "dev"});
  lib.user_list.push_back({3, 102, "", 11, ""});
}

// A linked library of `count` units named prefix0..; written and kept loaded.
std::vector<UnitEntry*> linked_library(library::Store& store, const std::string& file, const std::string& prefix,
                                       int count) {
  store.create_library(file, library::fresh_header(library::DateStamp{60000, 0, 0}));
  store.main_header().created_by = 2;
  library::LoadedLibrary& lib = *store.main_library();
  add_users(lib);
  std::vector<UnitEntry*> units;
  for (int i = 0; i < count; ++i) units.push_back(add(lib, prefix + std::to_string(i), i));
  store.write_library(true);
  return units;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate DIRECTORY UNITS\n";
    return 2;
  }
  std::string dir = argv[1];
  int count = std::stoi(argv[2]);
  library::Messages messages("generate", std::cout);
  dos::FileSystem& fs = dos::host_file_system();
  const dos::Environment& env = dos::process_environment();
  fs.make_directory(dir);
  fs.make_directory(dir + "/lib1");
  fs.make_directory(dir + "/lib2");
  try {
    // The linked libraries are written first; their units are then loaded
    // through the links of the main library so that dependencies on them
    // become non-local references.
    int linked = std::max(10, count / 20);
    {
      library::Store one(fs, env, messages);
      linked_library(one, dir + "/lib1/ada.lib", "io_", linked);
      library::Store two(fs, env, messages);
      linked_library(two, dir + "/lib2/ada.lib", "math_", linked);
    }
    library::Store store(fs, env, messages);
    store.create_library(dir + "/ada.lib", library::fresh_header(library::DateStamp{60000, 0, 0}));
    store.main_header().created_by = 2;
    store.main_header().title = "Benchmark library";
    store.add_link(library::Store::new_link(dir + "/lib2/", "ada.lib"));
    store.add_link(library::Store::new_link(dir + "/lib1/", "ada.lib"));
    store.load_linked_libraries(false);
    std::vector<UnitEntry*> io, math;
    for (library::LoadedLibrary* lib : store.library_list()) {
      if (lib == store.main_library()) continue;
      (lib->library_file_name == dir + "/lib1/ada.lib" ? io : math) = lib->units();
    }
    library::LoadedLibrary& lib = *store.main_library();
    add_users(lib);
    std::mt19937 random(42);
    std::vector<UnitEntry*> units;
    UnitEntry* base = add(lib, "base_types", 0);
    units.push_back(base);
    for (int i = 1; i < count; ++i) {
      UnitEntry* u = add(lib, "unit_" + std::to_string(i), i);
      if (i % 2 == 0) depend(u->dependencies, base);
      int deps = 1 + int(random() % 4);
      for (int d = 0; d < deps; ++d) {
        size_t back = random() % 8 == 0 ? 1 + random() % units.size() : std::min<size_t>(units.size(), 1 + random() % 20);
        depend(u->dependencies, units[units.size() - back], uint8_t(d == 0 ? 0 : random() % 2));
      }
      if (i % 10 == 0 && !io.empty()) depend(u->dependencies, io[random() % io.size()]);
      if (i % 15 == 0 && !math.empty()) depend(u->dependencies, math[random() % math.size()]);
      if (i % 5 != 4) {
        u->body = std::make_unique<library::BodyEntry>();
        u->body->source_directory = "src\\";
        u->body->source_file = u->unit_name + ".adb";
        u->body->entered = u->body->changed = u->changed;
        depend(u->body->dependencies, units[random() % units.size()]);
        if (i % 20 == 0) {
          UnitEntry* sub = lib.new_unit();
          sub->unit_name = u->unit_name + ".inner";
          sub->source_file = u->unit_name + "-inner.adb";
          sub->body = std::make_unique<library::BodyEntry>();
          depend(sub->body->dependencies, base);
          u->body->subunits.push_back(sub);
        }
      }
      units.push_back(u);
    }
    store.write_library(true);
  } catch (const library::StoreFatal&) {
    return 1;
  }
  std::cout << "base_types\n";
  return 0;
}
