/*
 * Reads a command line, walks a program library from the named main unit and writes an executable
 * that lists the objects found. run_binder scans the words and hands over to bind_program, which
 * opens the library, gathers the units through closure and checks them before their objects join
 * the list. The executable is written after the last check, so a failed check leaves an existing
 * one as it was.
 */
#include "stand-ins/binder.h"

#include <ostream>
#include <set>

#include "dos/files.h"
#include "dos/names.h"
#include "library/messages.h"
#include "library/store.h"

namespace standins {

namespace {

struct Options {
  std::string library;
  std::string output;
  std::string unit;
  bool exp = false;
};

// The binder's option letters that take the next word.
bool takes_word(char letter) { return std::string("cLMosV").find(letter) != std::string::npos; }

// Letters may share one dash, and those that take a word consume the following ones in turn: "-Lo
// my.lib prog main" gives library my.lib, output prog and unit main. The first plain word is the
// unit; later ones are dropped.
Options scan(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a.size() < 2 || a[0] != '-') {
      if (options.unit.empty()) options.unit = a;
      continue;
    }
    for (size_t k = 1; k < a.size(); ++k) {
      char letter = a[k];
      if (letter == 'Z') break;
      if (letter == 'x') options.exp = true;
      if (!takes_word(letter) || i + 1 >= arguments.size()) continue;
      // The word is consumed even for letters that are otherwise ignored, so that in "-c x main"
      // the unit is main and not x.
      const std::string& word = arguments[++i];
      if (letter == 'L') options.library = word;
      if (letter == 'o') options.output = word;
    }
  }
  return options;
}

// The units the program is built from: the main unit, what its
// specifications and bodies depend on, and their subunits.
std::vector<const library::UnitEntry*> closure(const library::UnitEntry& main) {
  std::vector<const library::UnitEntry*> units;
  std::set<const library::UnitEntry*> seen;
  std::vector<const library::UnitEntry*> work{&main};
  while (!work.empty()) {
    const library::UnitEntry* u = work.back();
    work.pop_back();
    // Dependencies may meet again or form a circle; a unit already seen is dropped, which ends the
    // walk. Null targets are dropped here too.
    if (!u || !seen.insert(u).second) continue;
    units.push_back(u);
    for (const auto& d : u->dependencies) work.push_back(d.target);
    if (!u->body) continue;
    for (const auto& d : u->body->dependencies) work.push_back(d.target);
    for (const library::UnitEntry* s : u->body->subunits) work.push_back(s);
  }
  return units;
}

int bind_program(const Options& options, dos::FileSystem& fs, const dos::Environment& env, std::ostream& out) {
  library::Messages messages("drem", out);
  library::Store store(fs, env, messages);
  std::string library_name = options.library.empty() ? "ada.lib" : options.library;
  if (!store.open_library(options.library, {.links_recursive = true})) {
    out << "drem: can't read program library '" << library_name << "'\n";
    return 1;
  }
  const library::UnitEntry* main = store.find_unit_anywhere(options.unit);
  if (!main || !main->can_be_main) {
    out << "drem: '" << options.unit << "' is not a main program of the library\n";
    return 1;
  }
  const std::string& aux = store.main_header().aux_directory;
  std::string objects;
  for (const library::UnitEntry* u : closure(*main)) {
    // Such units are still walked by closure, but they add no object and cannot stop the binding.
    if (u->unit_library != 0 || u->host_file_name.empty()) continue;
    if (u->obsolete || (u->body && u->body->obsolete)) {
      out << "drem: unit '" << u->unit_name << "' is obsolete\n";
      return 1;
    }
    if (u->needs_body && !u->body) {
      out << "drem: the body of '" << u->unit_name << "' is missing\n";
      return 1;
    }
    // Must build the same path as compile() in compiler.cc, or objects just written would count as
    // missing.
    std::string object = dos::join_path(aux, dos::force_extension(u->host_file_name, ".obj"));
    if (!fs.exists(object)) {
      out << "drem: object file '" << object << "' is missing\n";
      return 1;
    }
    objects += " " + object;
  }
  // For main, -x gives main.exp, and system codes 2 and 4 give main.exe; with other codes the
  // extension stays empty and the name is used unchanged.
  std::string extension = options.exp ? ".exp" : store.main_header().system_code == 4 || store.main_header().system_code == 2 ? ".exe" : "";
  std::string executable = options.output.empty() ? main->host_file_name : options.output;
  if (!extension.empty()) executable = dos::force_extension(executable, extension);
  std::string contents = "program " + main->unit_name + " bound from" + objects + "\r\n";
  if (dos::write_file_replacing(fs, executable, contents) != dos::DosError::none) {
    out << "drem: can't write '" << executable << "'\n";
    return 1;
  }
  return 0;
}

}  // namespace

int run_binder(const std::vector<std::string>& arguments, dos::FileSystem& fs,
               const dos::Environment& env, std::ostream& out) {
  Options options = scan(arguments);
  int code = 1;
  try {
    if (options.unit.empty())
      out << "drem: usage: drem [-L library] [-o name] [options] unit\n";
    else
      code = bind_program(options, fs, env, out);
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  }
  return code;
}

}  // namespace standins
