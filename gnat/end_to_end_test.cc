// The adapters with the real GNAT, driven by the kit's programs on a project
// with packages, a generic and its library-level instance, a child unit,
// nested and task-body subunits, a limited-with cycle, two source folders,
// an object folder, a C object added with embry and a file of several units.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "dos/environment.h"
#include "dos/testing.h"

namespace {

namespace fs = std::filesystem;
using dos::testing::RunOutput;
using dos::testing::TempDir;
using Files = std::multiset<std::string>;

std::string search_path(const std::string& program) {
  std::string path = dos::process_environment().value_or_empty("PATH");
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && fs::exists(dir + "/" + program)) return dir + "/" + program;
  return "";
}

bool gnat_installed() {
  return !search_path("gnatmake").empty() && !search_path("gnatchop").empty() && !search_path("gcc").empty();
}

#define SKIP_WITHOUT_GNAT() \
  if (!gnat_installed()) GTEST_SKIP() << "GNAT (gnatmake, gnatchop, gcc) is not installed"

// The project built twice: with the kit ("kit/") and with gnatmake
// ("gnatmake/", the file of several units split beforehand). A gcc in front
// of PATH logs the file of every real compile, so that both builds can be
// compared.
class Project {
 public:
  Project() {
    fs::copy(dos::testing::source_path("gnat/testdata/project"), dir_.file("kit"), fs::copy_options::recursive);
    dir_.make_directory("kit/obj");
    dir_.make_directory("wrap");
    dir_.write("wrap/gcc",
               "#!/bin/sh\n"
               "case \" $* \" in *\" -c \"*) case \" $* \" in *-gnatc*) ;; *)\n"
               "  for a; do case \"$a\" in *.adb|*.ads) last=$a;; esac; done\n"
               "  echo \"${last##*/}\" >> \"$GCC_LOG\";; esac;; esac\n"
               "exec " + search_path("gcc") + " \"$@\"\n");
    dir_.make_executable("wrap/gcc");
    EXPECT_EQ(sh("cd kit && gcc -c -o obj/cadd.o cadd.c"), 0);
  }

  const TempDir& dir() const { return dir_; }

  // One of the kit's programs, run in the kit's copy.
  RunOutput kit(const std::string& program, const std::vector<std::string>& args) {
    dos::testing::RunOptions options;
    options.directory = dir_.file("kit");
    options.env["PATH"] = dir_.file("wrap") + ":" + dos::process_environment().value_or_empty("PATH");
    options.env["GCC_LOG"] = dir_.file("kit.log");
    return dos::testing::run(program_path(program), args, options);
  }

  static std::string program_path(const std::string& program) {
    return dos::testing::program_path(program == "ada" || program == "drem" ? "gnat/" + program : program);
  }

  // The first build: the file of several units and the main program
  // compiled by name, the C object added, then the make.
  void build_with_kit(const std::vector<std::string>& make_options = {}) {
    RunOutput first = kit("quern", {"-s", "-n", "-c", program_path("ada"), "src\\multi.ada", "src\\main.adb"});
    ASSERT_EQ(first.exit_code, 2) << first.out << first.err;
    RunOutput embry = kit("embry", {"-a", "main", "obj\\cadd.o"});
    ASSERT_EQ(embry.exit_code, 0) << embry.out;
    std::vector<std::string> make_args{"-s"};
    make_args.insert(make_args.end(), make_options.begin(), make_options.end());
    make_args.push_back("main");
    RunOutput make = kit("quern", make_args);
    ASSERT_EQ(make.exit_code, 2) << make.out << make.err;
  }

  // The library's listing without the dates that differ between builds.
  std::string listing_without_dates() {
    RunOutput listing = kit("tallo", {"-l"});
    EXPECT_EQ(listing.exit_code, 0) << listing.out;
    std::stringstream lines(listing.out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("Entered on") == std::string::npos && line.find("Changed on") == std::string::npos &&
          line.find("pdated") == std::string::npos && line.find("reated") == std::string::npos)
        kept += line + "\n";
    return kept;
  }

  void prepare_gnatmake_copy() {
    fs::copy(dos::testing::source_path("gnat/testdata/project"), dir_.file("gnatmake"),
             fs::copy_options::recursive);
    ASSERT_EQ(sh("cd gnatmake && mkdir obj split && gnatchop -q src/multi.ada split && rm src/multi.ada && "
                 "gcc -c -o obj/cadd.o cadd.c"),
              0);
  }

  int gnatmake() {
    return sh("cd gnatmake && GCC_LOG=" + dir_.file("gnatmake.log") + " gnatmake -q --GCC=" + dir_.file("wrap/gcc") +
              " -D obj -Isrc2 -Isplit src/main.adb -largs obj/cadd.o >/dev/null");
  }

  // The files compiled since the last call, and the log emptied.
  Files compiled(const std::string& side) {
    Files files;
    std::string log = side + ".log";
    if (auto text = dir_.read(log)) {
      std::stringstream lines(*text);
      for (std::string line; std::getline(lines, line);) files.insert(line);
    }
    fs::remove(dir_.file(log));
    return files;
  }

  int sh(const std::string& command) {
    return dos::testing::run("/bin/sh", {"-c", "cd " + dir_.path() + " && " + command}).exit_code;
  }

  std::string run_main() {
    dos::testing::RunOptions options;
    options.timeout_seconds = 10;
    RunOutput out = dos::testing::run(dir_.file("kit/main"), {}, options);
    EXPECT_EQ(out.exit_code, 0) << out.err;
    return out.out;
  }

 private:
  TempDir dir_;
};

constexpr const char* kProgramOutput =
    "worker\nedge\narea 12\ntop 42\npair 3\nhello from multi\nmulti 7\nc_add 5\n";

TEST(GnatAdapters, BuildRunAndUpToDate) {
  SKIP_WITHOUT_GNAT();
  Project p;
  p.build_with_kit();
  EXPECT_EQ(p.run_main(), kProgramOutput);
  p.compiled("kit");

  RunOutput again = p.kit("quern", {"main"});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_EQ(again.out, "'main' is up-to-date\n");
  EXPECT_TRUE(p.compiled("kit").empty());

  // The library as GNAT sees the project.
  RunOutput listing = p.kit("tallo", {"-l"});
  ASSERT_EQ(listing.exit_code, 0) << listing.out;
  for (const char* expected : {"Generic Package stacks", "Package int_stacks", "Dependent on: stacks*",
                               "Subprogram main", "Can be main program.", "Augmented object: <obj> obj\\cadd.o",
                               "Package shapes.circles", "Subprogram shapes.draw", "Subprogram shapes.draw.edge",
                               "Task Body shapes.worker", "Uses tasking.", "Source file name is \"src\\multi.ada\".",
                               "Source file name is \"src2\\config.ads\".", "Body is optional."})
    EXPECT_NE(listing.out.find(expected), std::string::npos) << expected << "\n" << listing.out;
  // The limited with of la is left out; lb's with of la is kept.
  EXPECT_NE(listing.out.find("Package lb\n  Source file name is \"src\\lb.ads\".\n"), std::string::npos);
}

// Several compiles at once, each holding the library only to enter what
// GNAT compiled: the same compiles and the same library as one at a time.
TEST(GnatAdapters, SeveralCompilesAtOnceLeaveTheLibraryOfOneAtATime) {
  SKIP_WITHOUT_GNAT();
  Project one, many;
  one.build_with_kit();
  many.build_with_kit({"-j8"});
  EXPECT_EQ(many.compiled("kit"), one.compiled("kit"));
  EXPECT_EQ(many.listing_without_dates(), one.listing_without_dates());
  EXPECT_EQ(many.run_main(), kProgramOutput);
  RunOutput again = many.kit("quern", {"-j8", "main"});
  EXPECT_EQ(again.out, "'main' is up-to-date\n");
}

TEST(GnatAdapters, TouchesRecompileWhatGnatmakeRecompiles) {
  SKIP_WITHOUT_GNAT();
  Project p;
  p.build_with_kit();
  p.prepare_gnatmake_copy();
  ASSERT_EQ(p.gnatmake(), 0);
  p.compiled("kit");
  p.compiled("gnatmake");

  const char* touches[] = {
      "src/shapes-circles.adb",    // a body
      "src/shapes-draw-edge.adb",  // a nested subunit
      "src/shapes-worker.adb",     // a task body subunit
      "src2/stacks.adb",           // a generic body
      "src/shapes.ads",            // a spec
      "src2/config.ads",           // a spec-only package
      "src/shapes-circles.ads",    // a child spec
      "src/lb.ads",                // a spec in a limited-with cycle
  };
  long long when = static_cast<long long>(std::time(nullptr)) + 10;
  for (const char* file : touches) {
    when += 10;
    p.dir().set_mtime(std::string("kit/") + file, when);
    p.dir().set_mtime(std::string("gnatmake/") + file, when);
    RunOutput make = p.kit("quern", {"-s", "main"});
    ASSERT_EQ(make.exit_code, 2) << file << "\n" << make.out << make.err;
    ASSERT_EQ(p.gnatmake(), 0) << file;
    Files kit = p.compiled("kit"), gnatmake = p.compiled("gnatmake");
    EXPECT_FALSE(kit.empty()) << file;
    EXPECT_EQ(kit, gnatmake) << "after touching " << file;
  }
  EXPECT_EQ(p.run_main(), kProgramOutput);
}

// The stamp index in the object folder only saves reading .ali files: with
// it damaged, gone, or an .ali rewritten by gcc behind it, and with a source
// given an older date, the kit recompiles and marks what it does with no
// index at all (a file where the index's folder would be keeps it away).
TEST(GnatAdapters, TheStampIndexNeverChangesWhatIsRecompiled) {
  SKIP_WITHOUT_GNAT();
  Project with, without;
  without.dir().write("kit/obj/kxstamps", "");
  with.build_with_kit();
  without.build_with_kit();
  ASSERT_TRUE(with.dir().read("kit/obj/kxstamps/index"));
  ASSERT_EQ(with.compiled("kit"), without.compiled("kit"));

  long long now = static_cast<long long>(std::time(nullptr));
  struct Step {
    const char* name;
    std::function<void(Project&)> change;
  };
  const std::vector<Step> steps = {
      {"a spec touched", [&](Project& p) { p.dir().set_mtime("kit/src2/config.ads", now + 10); }},
      {"a spec given an older date", [&](Project& p) { p.dir().set_mtime("kit/src/shapes.ads", now - 86400); }},
      {"the index garbage, a spec touched",
       [&](Project& p) {
         if (p.dir().read("kit/obj/kxstamps/index"))
           p.dir().write("kit/obj/kxstamps/index", "kxstamps 1\nA\tshapes.ali\t1\t2\t3\t4\t0\nend\t0\n");
         p.dir().set_mtime("kit/src/shapes.ads", now + 20);
       }},
      {"the index gone, a body touched",
       [&](Project& p) {
         std::error_code none;  // the index-less copy has none to remove
         std::filesystem::remove(p.dir().file("kit/obj/kxstamps/index"), none);
         p.dir().set_mtime("kit/src/shapes-circles.adb", now + 30);
       }},
      {"an .ali rewritten by gcc behind the index",
       [&](Project& p) {
         p.dir().set_mtime("kit/src2/config.ads", now + 40);
         ASSERT_EQ(p.sh("cd kit && gcc -c -Isrc -Isrc2 -o obj/shapes-circles.o src/shapes-circles.adb"), 0);
         p.dir().set_mtime("kit/src/la.adb", now + 40);
       }},
  };
  for (const Step& step : steps) {
    for (Project* p : {&with, &without}) {
      step.change(*p);
      RunOutput make = p->kit("quern", {"-s", "main"});
      ASSERT_EQ(make.exit_code, 2) << step.name << "\n" << make.out << make.err;
    }
    EXPECT_EQ(with.compiled("kit"), without.compiled("kit")) << step.name;
    EXPECT_EQ(with.listing_without_dates(), without.listing_without_dates()) << step.name;
  }
  EXPECT_EQ(with.run_main(), kProgramOutput);
}

TEST(GnatAdapters, CompileErrorLeavesLibraryAndNextRunRecompilesOnlyThatUnit) {
  SKIP_WITHOUT_GNAT();
  Project p;
  p.build_with_kit();
  p.compiled("kit");
  std::string library = *p.dir().read("kit/ada.lib");
  std::string good = *p.dir().read("kit/src/shapes-circles.adb");
  std::string bad = good;
  bad.replace(bad.find("return"), 6, "retrun");
  p.dir().write("kit/src/shapes-circles.adb", bad);
  p.dir().set_mtime("kit/src/shapes-circles.adb", static_cast<long long>(std::time(nullptr)) + 10);

  RunOutput failed = p.kit("quern", {"main"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.out.find("shapes-circles.adb:3:36: error:"), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("quern: can't compile body of unit 'shapes.circles'"), std::string::npos) << failed.out;
  EXPECT_EQ(*p.dir().read("kit/ada.lib"), library);

  p.dir().write("kit/src/shapes-circles.adb", good);
  p.dir().set_mtime("kit/src/shapes-circles.adb", static_cast<long long>(std::time(nullptr)) + 20);
  p.compiled("kit");
  RunOutput fixed = p.kit("quern", {"-s", "main"});
  EXPECT_EQ(fixed.exit_code, 2) << fixed.out;
  EXPECT_EQ(p.compiled("kit"), Files{"shapes-circles.adb"});
  EXPECT_EQ(p.run_main(), kProgramOutput);
}

TEST(GnatAdapters, DosNamesAndDrivesReachGnatAsHostPaths) {
  SKIP_WITHOUT_GNAT();
  Project p;
  dos::testing::RunOptions options;
  options.directory = p.dir().file("kit");
  options.env["KXDRIVE_X"] = p.dir().file("kit");
  // A spec named in DOS form compiles its body; the second folder is found
  // through the drive too.
  RunOutput compiled = dos::testing::run(Project::program_path("ada"),
                                         {"-D", "X:\\OBJ", "-IX:\\SRC2", "X:\\SRC\\SHAPES-CIRCLES.ADS"}, options);
  ASSERT_EQ(compiled.exit_code, 0) << compiled.out << compiled.err;
  EXPECT_TRUE(p.dir().exists("kit/obj/shapes-circles.ali"));
  RunOutput listing = dos::testing::run(Project::program_path("tallo"), {"-l"}, options);
  EXPECT_NE(listing.out.find("Source file name is \"X:\\SRC\\shapes-circles.ads\"."), std::string::npos)
      << listing.out;
  EXPECT_NE(listing.out.find("Body source file name is \"X:\\SRC\\shapes-circles.adb\"."), std::string::npos);
  EXPECT_NE(listing.out.find("Source file name is \"X:\\SRC2\\config.ads\"."), std::string::npos);
}

TEST(GnatAdapters, JoramLinksASecondProjectsLibrary) {
  SKIP_WITHOUT_GNAT();
  Project p;
  p.build_with_kit();
  // A second project that uses shapes.circles from the first one's library.
  p.dir().make_directory("app");
  p.dir().write("app/user.adb",
                "with Ada.Text_IO;\nwith Shapes.Circles;\nprocedure User is\nbegin\n"
                "   Ada.Text_IO.Put_Line (Integer'Image (Shapes.Circles.Area (10)));\nend User;\n");
  auto in_app = [&](const std::string& program, const std::vector<std::string>& args) {
    dos::testing::RunOptions options;
    options.directory = p.dir().file("app");
    return dos::testing::run(Project::program_path(program), args, options);
  };
  // The library exists before the link: the first compile makes it.
  p.dir().write("app/empty.ads", "package Empty is\nend Empty;\n");
  ASSERT_EQ(in_app("ada", {"empty.ads"}).exit_code, 0);
  RunOutput linked = in_app("joram", {"..\\kit\\ada.lib"});
  ASSERT_EQ(linked.exit_code, 0) << linked.out;
  RunOutput make = in_app("quern", {"-s", "-c", Project::program_path("ada"), "user.adb", "user"});
  ASSERT_EQ(make.exit_code, 2) << make.out << make.err;
  RunOutput listing = in_app("tallo", {"-l"});
  EXPECT_NE(listing.out.find("Dependent on: shapes shapes.circles"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("Package shapes.circles"), std::string::npos) << "compiled again:\n" << listing.out;
  dos::testing::RunOptions bounded;
  bounded.timeout_seconds = 10;
  RunOutput run = dos::testing::run(p.dir().file("app/user"), {}, bounded);
  EXPECT_EQ(run.out, " 314\n") << run.err;
}

}  // namespace
