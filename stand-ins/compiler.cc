/*
 * Enters one source file's compilation unit into the program library and writes a small text as
 * its object. run_compiler either answers -E or calls compile, which reads and parses the source,
 * opens or creates the library and lets Compilation change the entries in memory. The object is
 * written next and the library last, so a failure before that ends without the changed entries
 * being saved. Recompiling also marks the units that relied on the earlier version as obsolete,
 * which the binder later refuses.
 */
#include "stand-ins/compiler.h"

#include <functional>
#include <ostream>

#include "dos/files.h"
#include "dos/names.h"
#include "library/messages.h"
#include "library/store.h"
#include "stand-ins/ada_source.h"
#include "stand-ins/zon_answer.h"

namespace standins {

std::string host_name_of(const std::string& unit_name) {
  std::string name = unit_name;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

namespace {

// Units of the language environment, which the stand-in library does not hold.
bool is_predefined(const std::string& name) {
  // Matches the root itself or a name below it: "ada.text_io" passes because it starts with
  // "ada.", while "adamant" does not. The comparison is exact, so names must come in lower case.
  for (const char* root : {"ada", "system", "interfaces", "gnat"}) {
    std::string r = root;
    if (name == r || name.rfind(r + ".", 0) == 0) return true;
  }
  for (const char* unit : {"text_io", "calendar", "unchecked_conversion", "unchecked_deallocation",
                           "sequential_io", "direct_io", "io_exceptions", "machine_code"})
    if (name == unit) return true;
  return false;
}

// Thrown while a unit is entered or its object written; compile() catches it, releases the library
// and prints the message after the source name.
struct Failure {
  std::string message;
};

// Enters one unit through a single call of enter(). The store must already have a main library,
// since the constructor dereferences it, and the parsed unit must outlive this object, which keeps
// only a reference to it.
class Compilation {
 public:
  Compilation(library::Store& store, const CompilationUnit& unit, const std::string& path,
              library::DateStamp now)
      : store_(store), lib_(*store.main_library()), unit_(unit), path_(path), now_(now) {}

  // The unit entry that holds the object.
  library::UnitEntry& enter() {
    // Resolved before any entry is touched, so an unknown name fails with the library's entries
    // unchanged.
    std::vector<library::Dependency> withs = resolve_withs();
    if (unit_.is_subunit()) return enter_subunit(std::move(withs));
    if (unit_.is_body()) return enter_body(std::move(withs));
    return enter_spec(std::move(withs));
  }

 private:
  std::vector<library::Dependency> resolve_withs() {
    std::vector<library::Dependency> result;
    for (const std::string& name : unit_.withs) {
      if (name == unit_.name) continue;
      // The library is asked first, so a unit of its own wins over a predefined one of the same
      // name. Predefined units that are not found leave no dependency.
      library::UnitEntry* target = store_.find_unit_anywhere(name);
      if (!target) {
        if (is_predefined(name)) continue;
        throw Failure{"unit '" + name + "' is not in the library"};
      }
      library::Dependency d;
      d.target = target;
      result.push_back(d);
    }
    return result;
  }

  void set_source(library::UnitEntry& u) {
    auto [directory, file] = dos::split_dos_name(path_);
    u.source_directory = directory;
    u.source_file = file;
  }

  // Finds the unit in the main library or adds a new entry, and tells through `created` which it
  // was. Names and the entry date are set only on creation, so recompiling keeps them.
  library::UnitEntry& library_unit(bool& created) {
    library::UnitEntry* u = lib_.find_unit(unit_.name);
    created = u == nullptr;
    if (created) {
      u = lib_.new_unit();
      u->unit_name = unit_.name;
      u->host_file_name = host_name_of(unit_.name);
      u->host_body_file_name = u->host_file_name;
      u->internal_link_name = u->host_file_name;
      u->entered = now_;
      lib_.add_unit(u);
    }
    return *u;
  }

  void fill_spec(library::UnitEntry& u, std::vector<library::Dependency> withs) {
    bool subprogram = unit_.kind == UnitKind::subprogram_spec || unit_.kind == UnitKind::subprogram_body;
    u.unit_kind = subprogram ? library::KIND_SUBPROGRAM : library::KIND_PACKAGE;
    u.obsolete = false;
    // A lone subprogram specification always lacks its body; for other units it depends on whether
    // they declare subprograms. enter_body overrides this when the body is its own specification.
    u.needs_body = unit_.kind == UnitKind::subprogram_spec || unit_.declares_subprograms;
    u.can_be_main = subprogram && !unit_.has_parameters;
    u.has_spec_init = true;
    u.changed = now_;
    u.dependencies = std::move(withs);
    set_source(u);
  }

  // A recompiled body makes its subunits obsolete.
  static void make_subunits_obsolete(library::BodyEntry& body) {
    // Reaches the direct subunits only. Recompiling one of them runs fill_body on it, which marks
    // the next level in turn.
    for (library::UnitEntry* s : body.subunits) {
      s->obsolete = true;
      if (s->body) s->body->obsolete = true;
    }
  }

  // An existing body is reused, which keeps its subunit list and entry date. Its subunits become
  // obsolete while the body itself becomes current.
  library::BodyEntry& fill_body(library::UnitEntry& u, std::vector<library::Dependency> withs) {
    if (!u.body) {
      u.body = std::make_unique<library::BodyEntry>();
      u.body->entered = now_;
      u.body->unit_library = u.unit_library;
    }
    library::BodyEntry& body = *u.body;
    make_subunits_obsolete(body);
    body.obsolete = false;
    auto [directory, file] = dos::split_dos_name(path_);
    body.source_directory = directory;
    body.source_file = file;
    body.changed = now_;
    body.dependencies = std::move(withs);
    u.has_body_init = true;
    return body;
  }

  library::UnitEntry& enter_spec(std::vector<library::Dependency> withs) {
    bool created = false;
    library::UnitEntry& u = library_unit(created);
    fill_spec(u, std::move(withs));
    u.body_is_spec = false;
    // A new unit has no dependents yet. For an existing one this comes after fill_spec, which has
    // just cleared the unit's own obsolete mark.
    if (!created) store_.mark_dependents_obsolete(lib_, u);
    return u;
  }

  library::UnitEntry& enter_body(std::vector<library::Dependency> withs) {
    library::UnitEntry* existing = lib_.find_unit(unit_.name);
    // With no entry yet, main.adb acts as its own specification, and does so again on recompiling
    // because body_is_spec is set. Once enter_spec has cleared that flag, a body leaves the
    // specification part alone. A package body without an entry fails on the next line.
    bool own_spec = unit_.kind == UnitKind::subprogram_body && (!existing || existing->body_is_spec);
    if (!existing && !own_spec) throw Failure{"no specification of '" + unit_.name + "' in the library"};
    bool created = false;
    library::UnitEntry& u = library_unit(created);
    if (own_spec) {
      // A subprogram body without a separate specification is its own.
      fill_spec(u, withs);
      u.body_is_spec = true;
      u.needs_body = false;
    }
    fill_body(u, std::move(withs));
    return u;
  }

  // The body of the parent named by a subunit: a library unit or a subunit.
  library::BodyEntry* parent_body(const std::string& name) {
    if (library::UnitEntry* u = lib_.find_unit(name)) return u->body.get();
    library::BodyEntry* found = nullptr;
    std::function<void(library::BodyEntry&)> search = [&](library::BodyEntry& body) {
      for (library::UnitEntry* s : body.subunits) {
        if (found) return;
        if (s->unit_name == name) found = s->body.get();
        else if (s->body) search(*s->body);
      }
    };
    lib_.for_each_unit([&](library::UnitEntry* u) {
      if (!found && u->body) search(*u->body);
    });
    return found;
  }

  library::UnitEntry& enter_subunit(std::vector<library::Dependency> withs) {
    library::BodyEntry* parent = parent_body(unit_.parent);
    if (!parent) throw Failure{"the body of '" + unit_.parent + "' is not in the library"};
    library::UnitEntry* s = nullptr;
    for (library::UnitEntry* existing : parent->subunits)
      if (existing->unit_name == unit_.name) s = existing;
    // A new subunit is not passed to add_unit; it is reached through its parent's subunit list.
    if (!s) {
      s = lib_.new_unit();
      s->unit_name = unit_.name;
      s->host_file_name = host_name_of(unit_.name);
      s->host_body_file_name = s->host_file_name;
      s->internal_link_name = s->host_file_name;
      s->entered = now_;
      // Must be set before fill_body, which copies it into a new body.
      s->unit_library = lib_.library_index;
      parent->subunits.push_back(s);
    }
    s->unit_kind = unit_.kind == UnitKind::package_body ? library::KIND_PACKAGE
                   : unit_.kind == UnitKind::task_body  ? library::KIND_TASK_BODY
                                                        : library::KIND_SUBPROGRAM;
    s->obsolete = false;
    s->changed = now_;
    set_source(*s);
    fill_body(*s, std::move(withs));
    return *s;
  }

  library::Store& store_;
  library::LoadedLibrary& lib_;
  const CompilationUnit& unit_;
  std::string path_;
  library::DateStamp now_;
};

struct Options {
  std::string library;
  std::string source;
  std::string answer_file;  // -E
};

// The last plain word is the source. Only -L and -E take a word, and only as separate words; other
// options are skipped, and -L or -E at the end of the line is ignored.
Options scan(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if ((a == "-L" || a == "-E") && i + 1 < arguments.size()) {
      (a == "-L" ? options.library : options.answer_file) = arguments[++i];
    } else if (a.size() < 2 || a[0] != '-') {
      options.source = a;
    }
  }
  return options;
}

int compile(const Options& options, const CompilerRun& run, dos::FileSystem& fs, const dos::Environment& env,
            dos::Clock& clock, std::ostream& out) {
  // The source is read and parsed before the library is opened, so an unreadable or empty source
  // never creates a library.
  auto text = dos::read_file(fs, options.source);
  if (!text) {
    out << "ada: can't read source file '" << options.source << "'\n";
    return 1;
  }
  auto unit = parse_compilation_unit(*text);
  if (!unit) {
    out << "ada: no compilation unit in '" << options.source << "'\n";
    return 1;
  }
  library::Messages messages("ada", out);
  library::Store store(fs, env, messages);
  library::DateStamp now = library::stamp_now(clock);
  if (!store.open_library(options.library, {.for_update = true, .links_recursive = true})) {
    // Only a missing library is made anew; one that cannot be read is kept.
    if (fs.exists(options.library.empty() ? "ada.lib" : options.library)) return 1;
    library::LibraryHeader header = library::fresh_header(now);
    header.default_compiler = run.program_path;
    store.create_library(options.library, header);
  }
  try {
    library::UnitEntry& entered = Compilation(store, *unit, options.source, now).enter();
    // The binder looks for the object under this same path: unit p.run has host name p_run and so
    // gets p_run.obj in the auxiliary directory.
    std::string object = dos::join_path(store.main_header().aux_directory,
                                          dos::force_extension(entered.host_file_name, ".obj"));
    std::string contents = "object of " + unit->name + " from " + options.source + "\r\n";
    if (dos::write_file_replacing(fs, object, contents) != dos::DosError::none)
      throw Failure{"can't write object file '" + object + "'"};
  } catch (const Failure& failure) {
    store.release_library();
    out << "ada: " << options.source << ": " << failure.message << "\n";
    return 1;
  }
  store.main_header().updated = now;
  // Forgets errors noted while opening, so that the exit code below depends on writing the library
  // alone.
  messages.clear_error_seen();
  store.write_library(true);
  return messages.error_seen() ? 1 : 0;
}

}  // namespace

int run_compiler(const CompilerRun& run, dos::FileSystem& fs, const dos::Environment& env, dos::Clock& clock,
                 std::ostream& out) {
  Options options = scan(run.arguments);
  int code = 1;
  try {
    // With -E, a source on the same line is not compiled.
    if (!options.answer_file.empty()) {
      code = write_zon_answer(fs, options.answer_file, run.program_directory) ? 0 : 1;
    } else if (options.source.empty()) {
      out << "ada: usage: ada [-L library] [options] source\n";
    } else {
      code = compile(options, run, fs, env, clock, out);
    }
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  }
  return code;
}

}  // namespace standins
