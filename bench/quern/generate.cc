// Generates one dependency graph of N library packages and a main procedure
// three ways, for comparing quern, ninja and gnatmake (the no-op, the first
// decision, full rebuilds):
//   DIR/quern  a program library ada.lib with sources (whose with clauses
//              are the library's dependencies, so the stand-in compiler
//              enters them again), objects and main.exe, everything up to
//              date;
//   DIR/ninja  build.ninja with the same edges (outputs made by `touch`);
//   DIR/gnat   the Ada sources of the same program, for gnatmake.
// Unit u<i> (0 <= i < N): its specification withs two earlier units, and
// u0 in one case of five (u0 is the widely used specification). Its body,
// by SHAPE:
//   chain  (the default) withs u<i-1> and one more earlier unit: about 4N
//          with-edges, and a make that learns the with clauses from its
//          compiles finds u<i-1> only once u<i> is compiled, a long chain
//          of discoveries;
//   tree   withs the units that chose it: each unit but the last is withed
//          by the body of one later unit picked at random, so what main
//          reaches is found a few compiles deep, as in most programs.
//
// Usage: generate N DIR COMPILER [chain|tree]
#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/date_stamp.h"
#include "library/messages.h"
#include "library/store.h"

namespace {

struct Graph {
  std::vector<std::vector<int>> spec_withs, body_withs;
};

enum class Shape { chain, tree };

Graph make_graph(int n, Shape shape) {
  Graph g;
  g.spec_withs.resize(n);
  g.body_withs.resize(n);
  std::mt19937 random(12345);
  for (int i = 1; i < n; ++i) {
    auto earlier = [&] { return int(random() % unsigned(i)); };
    std::vector<int>& spec = g.spec_withs[i];
    if (i > 1 && random() % 5 == 0) spec.push_back(0);
    while (spec.size() < 2 && int(spec.size()) < i) {
      int j = earlier();
      if (std::find(spec.begin(), spec.end(), j) == spec.end()) spec.push_back(j);
    }
    if (shape == Shape::chain) {
      g.body_withs[i].push_back(i - 1);
      int j = earlier();
      if (j != i - 1) g.body_withs[i].push_back(j);
    }
  }
  if (shape == Shape::tree)
    for (int i = 0; i + 1 < n; ++i) g.body_withs[i + 1 + int(random() % unsigned(n - 1 - i))].push_back(i);
  return g;
}

std::string unit(int i) { return "u" + std::to_string(i); }

// The sources: the same Ada text in the quern and the gnat tree, so that a
// compile by the stand-in enters the with clauses the library holds.
std::string spec_text(const Graph& g, int i) {
  std::string spec;
  for (int j : g.spec_withs[i]) spec += "with " + unit(j) + ";\n";
  return spec + "package " + unit(i) + " is\n   procedure P;\nend " + unit(i) + ";\n";
}

std::string body_text(const Graph& g, int i) {
  std::string body;
  for (int j : g.body_withs[i]) body += "with " + unit(j) + ";\n";
  body += "package body " + unit(i) + " is\n   procedure P is\n   begin\n      null;\n";
  for (int j : g.body_withs[i]) body += "      " + unit(j) + ".P;\n";
  return body + "   end P;\nend " + unit(i) + ";\n";
}

std::string main_text(int n) {
  return "with " + unit(n - 1) + ";\nprocedure Main is\nbegin\n   " + unit(n - 1) + ".P;\nend Main;\n";
}

dos::DosDateTime at_hour(int hour) {
  dos::LocalTime t;
  t.year = 2020;
  t.month = 1;
  t.day = 1;
  t.hour = hour;
  return dos::DosDateTime::from(t);
}

void write(dos::FileSystem& fs, const std::string& name, const std::string& text, int hour) {
  auto file = fs.create(name);
  if (!file || (*file)->write(text) != dos::DosError::none) {
    std::cerr << "generate: can't write " << name << "\n";
    std::exit(1);
  }
  (*file)->set_date_time(at_hour(hour));
  (*file)->close();
}

// Sources at 10:00, objects at 11:00, the library stamps at 10:30, the
// executable at 12:00.
void quern_tree(dos::FileSystem& fs, const Graph& g, const std::string& dir, const std::string& compiler) {
  const int n = int(g.spec_withs.size());
  fs.make_directory(dir);
  library::Messages messages("generate", std::cout);
  dos::LocalTime stamp_time;
  stamp_time.year = 2020;
  stamp_time.month = 1;
  stamp_time.day = 1;
  stamp_time.hour = 10;
  stamp_time.minute = 30;
  const library::DateStamp stamp = library::stamp_from_local_time(stamp_time);
  library::Store store(fs, dos::process_environment(), messages);
  library::LibraryHeader header = library::fresh_header(stamp);
  header.default_compiler = compiler;
  store.create_library(dir + "/ada.lib", header);
  library::LoadedLibrary& lib = *store.main_library();
  std::vector<library::UnitEntry*> units(n + 1);
  auto entry = [&](const std::string& name, bool main) {
    library::UnitEntry* u = lib.new_unit();
    u->unit_name = name;
    u->unit_kind = main ? library::KIND_SUBPROGRAM : library::KIND_PACKAGE;
    u->needs_body = !main;
    u->can_be_main = main;
    u->body_is_spec = main;
    u->host_file_name = name;
    u->internal_link_name = name;
    u->source_file = main ? name + ".adb" : name + ".ads";
    u->entered = u->changed = stamp;
    u->body = std::make_unique<library::BodyEntry>();
    u->body->source_file = name + ".adb";
    u->body->entered = u->body->changed = stamp;
    lib.add_unit(u);
    return u;
  };
  for (int i = 0; i < n; ++i) units[i] = entry(unit(i), false);
  units[n] = entry("main", true);
  auto with = [&](std::vector<library::Dependency>& list, int target) {
    library::Dependency d;
    d.target = units[target];
    list.push_back(d);
  };
  for (int i = 0; i < n; ++i) {
    for (int j : g.spec_withs[i]) with(units[i]->dependencies, j);
    for (int j : g.body_withs[i]) with(units[i]->body->dependencies, j);
    write(fs, dir + "/" + unit(i) + ".ads", spec_text(g, i), 10);
    write(fs, dir + "/" + unit(i) + ".adb", body_text(g, i), 10);
    write(fs, dir + "/" + unit(i) + ".obj", "object\n", 11);
  }
  with(units[n]->body->dependencies, n - 1);
  with(units[n]->dependencies, n - 1);
  write(fs, dir + "/main.adb", main_text(n), 10);
  write(fs, dir + "/main.obj", "object\n", 11);
  store.write_library(true);
  write(fs, dir + "/main.exe", "program\n", 12);
}

void ninja_tree(dos::FileSystem& fs, const Graph& g, const std::string& dir) {
  const int n = int(g.spec_withs.size());
  fs.make_directory(dir);
  std::string text = "rule ada\n  command = touch $out\nrule bind\n  command = touch $out\n";
  std::string objects;
  for (int i = 0; i < n; ++i) {
    std::string u = unit(i);
    text += "build " + u + ".ali: ada " + u + ".ads";
    if (!g.spec_withs[i].empty()) text += " |";
    for (int j : g.spec_withs[i]) text += " " + unit(j) + ".ali";
    text += "\nbuild " + u + ".o: ada " + u + ".adb | " + u + ".ali";
    for (int j : g.body_withs[i]) text += " " + unit(j) + ".ali";
    text += "\n";
    objects += " " + u + ".o";
    write(fs, dir + "/" + u + ".ads", "", 10);
    write(fs, dir + "/" + u + ".adb", "", 10);
  }
  text += "build main.o: ada main.adb | " + unit(n - 1) + ".ali\n";
  text += "build main: bind main.o" + objects + "\ndefault main\n";
  write(fs, dir + "/main.adb", "", 10);
  write(fs, dir + "/build.ninja", text, 10);
}

void gnat_tree(dos::FileSystem& fs, const Graph& g, const std::string& dir) {
  const int n = int(g.spec_withs.size());
  fs.make_directory(dir);
  for (int i = 0; i < n; ++i) {
    write(fs, dir + "/" + unit(i) + ".ads", spec_text(g, i), 10);
    write(fs, dir + "/" + unit(i) + ".adb", body_text(g, i), 10);
  }
  write(fs, dir + "/main.adb", main_text(n), 10);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shape_name = argc == 5 ? argv[4] : "chain";
  if ((argc != 4 && argc != 5) || (shape_name != "chain" && shape_name != "tree")) {
    std::cerr << "usage: generate N DIR COMPILER [chain|tree]\n";
    return 1;
  }
  int n = std::stoi(argv[1]);
  if (n < 2) {
    std::cerr << "generate: N must be at least 2\n";
    return 1;
  }
  std::string dir = argv[2];
  dos::FileSystem& fs = dos::host_file_system();
  fs.make_directory(dir);
  Graph g = make_graph(n, shape_name == "tree" ? Shape::tree : Shape::chain);
  quern_tree(fs, g, dir + "/quern", argv[3]);
  ninja_tree(fs, g, dir + "/ninja");
  gnat_tree(fs, g, dir + "/gnat");
  return 0;
}
