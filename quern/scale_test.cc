// The make loop at scale, with the stand-in compiler on real files: the
// dates kept across passes give the commands of a make that reads every
// date again, and several compiles at once give the library of one at a
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/testing.h"
#include "quern/driver.h"
#include "quern/library_reader.h"

namespace quern {
namespace {

using dos::testing::program_path;
using dos::testing::RunOutput;
using dos::testing::TempDir;
using Words = std::vector<std::string>;

std::string bin_directory() {
  std::string ada = program_path("ada");
  return ada.substr(0, ada.rfind('/'));
}

// A random program of `units` packages: each specification withs up to two
// earlier ones, each body up to two more, one body in three has a subunit;
// the main procedure withs every package. Sources in compilation order.
struct Project {
  struct Source {
    std::string file;
    std::string text;
  };
  std::vector<Source> sources;
  std::vector<std::string> specs, bodies, subunits;

  Project(int units, unsigned seed) {
    std::mt19937 random(seed);
    auto withs = [&](int i, int count) {
      std::set<int> chosen;
      for (int k = 0; k < count && i > 0; ++k) chosen.insert(int(random() % unsigned(i)));
      std::string text;
      for (int j : chosen) text += "with u" + std::to_string(j) + ";\n";
      return text;
    };
    std::string main_withs;
    for (int i = 0; i < units; ++i) {
      std::string u = "u" + std::to_string(i);
      bool separate = random() % 3 == 0;
      add(specs, u + ".ads", withs(i, int(random() % 3)) + "package " + u + " is\n   procedure P;\nend " + u + ";\n");
      add(bodies, u + ".adb",
          withs(i, int(random() % 3)) + "package body " + u + " is\n   procedure P is " +
              (separate ? "separate;\n" : "begin null; end P;\n") + "end " + u + ";\n");
      if (separate)
        add(subunits, u + "-p.adb", "separate (" + u + ")\nprocedure P is begin null; end P;\n");
      main_withs += "with " + u + ";\n";
    }
    add(bodies, "main.adb", main_withs + "procedure Main is begin null; end Main;\n");
  }
  void add(std::vector<std::string>& kind, const std::string& file, const std::string& text) {
    kind.push_back(file);
    sources.push_back({file, text});
  }
};

// One copy of the project: its first build compiles every source by name.
struct Tree {
  TempDir dir;
  explicit Tree(const Project& project) {
    Words arguments{"-s", "-c", program_path("ada")};
    for (const auto& source : project.sources) {
      dir.write(source.file, source.text);
      arguments.push_back(source.file);
    }
    RunOutput first = quern(arguments);
    EXPECT_EQ(first.exit_code, 2) << first.out;
  }
  RunOutput quern(const Words& arguments) {
    dos::testing::RunOptions options;
    options.directory = dir.path();
    options.env["PATH"] = bin_directory() + ":/usr/bin:/bin";
    options.env["KXLOCK"] = std::nullopt;
    options.timeout_seconds = 120;
    return dos::testing::run(program_path("quern"), arguments, options);
  }
  // Runs quern in this process, in the tree's directory.
  std::string quern_here(bool keep_shortcuts, const Words& arguments = {"main"}) {
    dos::FileSystem& fs = dos::host_file_system();
    std::string home = fs.current_directory();
    EXPECT_EQ(fs.change_directory(dir.path()), dos::DosError::none);
    dos::Environment& env = dos::process_environment();
    std::ostringstream out;
    library::Messages messages("quern", out);
    StoreLibraryReader reader(fs, env, messages);
    std::istringstream in;
    Host host{fs, env, dos::host_process_runner(), reader, out, in};
    host.keep_file_dates = keep_shortcuts;
    host.keep_pass_results = keep_shortcuts;
    int code = run_quern(arguments, host);
    fs.change_directory(home);
    EXPECT_EQ(code, 2) << out.str();
    return out.str();
  }
  void touch(const std::string& file) { dir.write(file, *dir.read(file) + "-- touched\n"); }
  // The library as listed, without the dates of entering and changing.
  std::string listing() {
    RunOutput listed = dos::testing::run(program_path("tallo"), {"-l", "-L", dir.file("ada.lib")});
    EXPECT_EQ(listed.out.find("cannot read"), std::string::npos) << listed.out;
    std::istringstream lines(listed.out);
    std::string line, kept;
    while (std::getline(lines, line))
      if (line.find("Entered on") == std::string::npos && line.find("Changed on") == std::string::npos &&
          line.find("pdated") == std::string::npos && line.find("reated") == std::string::npos)
        kept += line + "\n";
    return kept;
  }
};

Words lines_of(const std::string& text) {
  Words lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Source dates have a two-second grain: a touch must come after the
// compiles that entered the units.
void wait_for_the_next_date() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

// A compiler that changes the project mid-build: after its first compile
// of a body it enters a new unit x and adds a with clause for it to the
// body of the last package and of the main procedure (the library gains a
// unit, the graph changes); after compiling the main procedure it edits
// the first body it has not compiled, whose place in the order the make
// has long passed.
std::string mid_build_compiler(const TempDir& dir, int units) {
  std::string ada = program_path("ada");
  std::string last_body = "u" + std::to_string(units - 1) + ".adb";
  std::string script = "#!/bin/sh\n\"" + ada + "\" \"$@\" || exit $?\n" +
                       "for last; do :; done\n"
                       "echo \"$last\" >> compiled.log\n"
                       "if [ \"$last\" = main.adb ] && [ ! -e late-edit ]; then\n"
                       "  : > late-edit\n"
                       "  for f in $(ls *.adb | sort); do\n"
                       "    [ $f = main.adb ] || grep -qx $f compiled.log || { echo '-- edited' >> $f; break; }\n"
                       "  done\n"
                       "fi\n"
                       "case \"$last\" in *.adb) ;; *) exit 0 ;; esac\n"
                       "[ -e mid-build ] && exit 0\n"
                       ": > mid-build\n"
                       "printf 'package x is\\nend x;\\n' > x.ads\n"
                       "\"" + ada + "\" x.ads > /dev/null || exit 1\n"
                       "{ echo 'with x;'; cat " + last_body + "; } > new.adb && mv new.adb " + last_body + "\n";
  dir.write("mid-build-ada", script);
  dir.make_executable("mid-build-ada");
  return dir.file("mid-build-ada");
}

// Everything kept from pass to pass (file dates, the view, the build
// order, the walk) gives the commands and the library of a make that reads
// and builds everything again on every pass.
TEST(QuernScale, WhatPassesKeepGivesTheCommandsAndLibraryOfPassesMadeAfresh) {
  constexpr int kUnits = 30;
  Project project(kUnits, 7);
  Tree kept(project), afresh(project);
  TempDir tools;
  std::string compiler = mid_build_compiler(tools, kUnits);
  std::mt19937 random(11);
  auto any = [&](const std::vector<std::string>& files) { return files[random() % files.size()]; };
  struct Round {
    std::vector<std::string> touched;
    Words arguments;
  };
  const std::vector<Round> rounds{
      {{any(project.specs), any(project.bodies), any(project.subunits)}, {"main"}},
      {{"u0.ads", any(project.subunits), any(project.bodies)}, {"main"}},
      {{"u0.ads"}, {"-c", compiler, "main"}},
  };
  for (const Round& round : rounds) {
    wait_for_the_next_date();
    for (const std::string& file : round.touched) {
      kept.touch(file);
      afresh.touch(file);
    }
    std::string with_shortcuts = kept.quern_here(true, round.arguments);
    EXPECT_EQ(with_shortcuts, afresh.quern_here(false, round.arguments)) << round.touched[0];
    EXPECT_GT(lines_of(with_shortcuts).size(), round.touched.size()) << with_shortcuts;
    EXPECT_EQ(kept.listing(), afresh.listing());
  }
  EXPECT_NE(kept.listing().find("Package x\n"), std::string::npos);
}

// Several compiles at once, each waiting for the library in turn, end with
// the library of the one-at-a-time make and the same compiles.
TEST(QuernScale, SeveralCompilesAtOnceLeaveTheLibraryOfOneAtATime) {
  Project project(12, 3);
  Tree one(project), many(project);
  wait_for_the_next_date();
  for (Tree* tree : {&one, &many}) {
    tree->touch("u0.ads");
    tree->touch(project.subunits.front());
  }
  RunOutput sequential = one.quern({"main"});
  RunOutput parallel = many.quern({"-j4", "main"});
  ASSERT_EQ(sequential.exit_code, 2) << sequential.out;
  ASSERT_EQ(parallel.exit_code, 2) << parallel.out;
  auto commands = [](const std::string& out) {
    Words found;
    for (const std::string& line : lines_of(out))
      if (line.rfind("        ", 0) == 0) found.push_back(line);
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(commands(parallel.out), commands(sequential.out)) << parallel.out;
  EXPECT_EQ(many.listing(), one.listing());
  RunOutput again = many.quern({"-j4", "main"});
  EXPECT_EQ(again.out, "'main' is up-to-date\n");
}

TEST(QuernScale, AFailingCompileAmongSeveralEndsAsOneAtATimeDoes) {
  Project project(12, 5);
  Tree tree(project);
  wait_for_the_next_date();
  tree.dir.write("u3.ads", "with nosuch;\npackage u3 is\n   procedure P;\nend u3;\n");
  tree.touch("u0.ads");
  RunOutput parallel = tree.quern({"-j4", "-s", "main"});
  EXPECT_EQ(parallel.exit_code, 1) << parallel.out;
  Words lines = lines_of(parallel.out);
  ASSERT_GE(lines.size(), 3u) << parallel.out;
  EXPECT_EQ(lines.back(), "quern: can't compile unit 'u3'") << parallel.out;
  EXPECT_NE(parallel.out.find("ada: u3.ads: unit 'nosuch' is not in the library\n"
                              "quern: error occurred compiling 'u3.ads'\n"),
            std::string::npos)
      << parallel.out;
}

}  // namespace
}  // namespace quern
