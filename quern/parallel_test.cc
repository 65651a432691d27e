// Several compiles at once against a compiler that discovers the program
// as it goes: compiling a unit enters the units it withs, not compiled
// yet, for the make to find. The compiles take simulated time, so that
// they end in another order than they started.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "quern/driver.h"
#include "quern/view_fixture.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

dos::DosDateTime noon_2000() {
  dos::LocalTime t;
  t.year = 2000;
  t.month = 1;
  t.day = 1;
  t.hour = 12;
  return dos::DosDateTime::from(t);
}
const Stamp kNoon{51545, 12 * 3600, 0};

// The program library as the compiler leaves it: "main" compiled, every
// other unit of the project entered once a compiled unit withs it.
struct Project {
  struct Package {
    Words withs = {};
    int duration = 1;             // simulated time its compile takes
    bool fails = false;           // its compile fails
    bool stays_obsolete = false;  // its compile succeeds and leaves it obsolete
    bool damages_library = false;  // after its compile the library cannot be read
    bool entered = false;
    bool compiled = false;
  };
  Words main_withs;
  std::map<std::string, Package> packages;
  bool readable = true;
  int now = 0;  // the simulated time

  bool compile(const std::string& name) {
    Package& p = packages.at(name);
    if (p.fails) return false;
    p.compiled = !p.stays_obsolete;
    readable = readable && !p.damages_library;
    for (const std::string& w : p.withs) packages.at(w).entered = true;
    return true;
  }
  // What the library holds, without dates (each compiled unit's withs).
  std::map<std::string, Words> listing() const {
    std::map<std::string, Words> result;
    for (const auto& [name, p] : packages)
      if (p.entered) result[name] = p.compiled ? p.withs : Words{"(obsolete)"};
    return result;
  }
};

class ProjectLibrary : public LibraryReader {
 public:
  explicit ProjectLibrary(const Project& project) : project_(project) {}
  std::unique_ptr<MakeView> load(const std::string&, bool) override {
    read_at.push_back(project_.now);
    if (!project_.readable) return nullptr;
    testing::ViewFixture f;
    f.view().system_code = 4;
    f.view().default_compiler = "C:\\X\\ada.exe";
    std::map<std::string, Unit*> units;
    for (const auto& [name, p] : project_.packages) {
      if (!p.entered) continue;
      Unit& u = f.spec(name);
      u.changed = kNoon;
      u.obsolete = !p.compiled;
      units[name] = &u;
    }
    for (const auto& [name, p] : project_.packages)
      if (p.compiled)
        for (const std::string& w : p.withs) f.with(units[name]->dependencies, *units.at(w));
    Unit& main = f.main_procedure("main");
    main.changed = main.body->changed = kNoon;
    for (const std::string& w : project_.main_withs) f.with(main.body->dependencies, *units.at(w));
    return f.take();
  }

  std::vector<int> read_at;  // the simulated time of each reading

 private:
  const Project& project_;
};

// Runs each compile started in simulated time: wait_any ends the one that
// ends first (the one started first among equals) and only then does what
// the compiler does to the library. Commands run to their end at once.
class TimedRunner : public dos::RecordingProcessRunner {
 public:
  explicit TimedRunner(Project& project) : project_(project) {}

  std::optional<dos::StartedId> start(const std::string& program, const std::vector<std::string>& args,
                                      const std::vector<std::string>&, dos::ExitStatus&) override {
    calls.push_back({Kind::program, program, args, ""});
    std::string name = unit_of(args.back());
    running_.push_back({next_id_, name, project_.now + project_.packages.at(name).duration, project_.readable});
    return next_id_++;
  }

  std::optional<dos::FinishedProgram> wait_any() override {
    if (running_.empty()) return std::nullopt;
    return end(first_to_end());
  }

  // One that ends at the time reached, as wait_any would end it next.
  std::optional<dos::FinishedProgram> any_ended() override {
    if (running_.empty() || first_to_end()->ends > project_.now) return std::nullopt;
    return end(first_to_end());
  }

  // The compiler's effect, for a compile run to its end at once too.
  dos::ExitStatus compile(const std::string& name) {
    return {true, project_.compile(name) ? 0 : 1, dos::DosError::none};
  }

  static std::string unit_of(const std::string& source) { return source.substr(0, source.find('.')); }

 private:
  struct Running {
    dos::StartedId id;
    std::string unit;
    int ends;
    bool library_readable;  // when it started: a compiler that cannot read it fails
  };

  // The one that ends first, the one started first among equals.
  std::vector<Running>::iterator first_to_end() {
    auto first = running_.begin();
    for (auto r = running_.begin(); r != running_.end(); ++r)
      if (r->ends < first->ends) first = r;
    return first;
  }

  dos::FinishedProgram end(std::vector<Running>::iterator compile) {
    Running ended = *compile;
    running_.erase(compile);
    project_.now = ended.ends;
    dos::ExitStatus status = ended.library_readable ? this->compile(ended.unit) : dos::ExitStatus{true, 1};
    return {ended.id, status, ended.unit + " compiled at " + std::to_string(project_.now) + "\n"};
  }
  Project& project_;
  std::vector<Running> running_;
  dos::StartedId next_id_ = 1;
};

struct Make {
  Project project;
  ProjectLibrary library{project};
  TimedRunner runner{project};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  std::ostringstream out;
  std::istringstream in;

  explicit Make(const Project& start) : project(start) {
    for (const auto& [name, p] : project.packages) fs.put(name + ".ads", "", noon_2000());
    for (const char* name : {"main.adb", "main.obj"}) fs.put(name, "", noon_2000());
    fs.put("C:\\X\\ada.exe", "");
    fs.put("C:\\X\\drem.exe", "");
    fs.put("C:\\X\\zon.def", "drem = $(bin)\\drem.exe\n");
    runner.handler = [this](const dos::RecordingProcessRunner::Call& call) {
      if (call.args.size() == 2 && call.args[0] == "-E") fs.put(call.args[1], "bin = C:\\X\nC:\\X\\zon.def\n");
      else if (call.program == "C:\\X\\ada.exe") return runner.compile(TimedRunner::unit_of(call.args.back()));
      return dos::ExitStatus{true, 0, dos::DosError::none};
    };
  }

  int quern(const Words& arguments) {
    Host host{fs, env, runner, library, out, in, false};
    return run_quern(arguments, host);
  }
  // The compiles and the link, in the order they started.
  Words started() const {
    Words result;
    for (const auto& call : runner.calls)
      if (call.args.empty() || call.args[0] != "-E") result.push_back(call.args.back());
    return result;
  }
};

// main withs a and b; a withs c and d, b withs d and f, c withs e; a and
// f take longest.
Project discovered_as_it_goes() {
  Project p;
  p.main_withs = {"a", "b"};
  p.packages["a"] = {.withs = {"c", "d"}, .duration = 3, .entered = true};
  p.packages["b"] = {.withs = {"d", "f"}, .entered = true};
  p.packages["c"] = {.withs = {"e"}};
  p.packages["d"] = {.duration = 2};
  p.packages["e"] = {};
  p.packages["f"] = {.duration = 5};
  return p;
}

TEST(QuernParallel, StartsWhatACompileEnteredAsSoonAsItEnds) {
  Make sequential(discovered_as_it_goes());
  EXPECT_EQ(sequential.quern({"-s"}), 2);
  Make parallel(discovered_as_it_goes());
  EXPECT_EQ(parallel.quern({"-j2"}), 2);
  // t=0 a and b start; t=1 b ends, entering d and f: f starts (the
  // walk's order); t=3 a ends, entering c: d, ready since t=1, starts
  // before c; t=5 d ends: c starts; t=6 f ends, then c, entering e; t=7 e
  // ends. Each command is shown with its output when it ends.
  EXPECT_EQ(parallel.started(), (Words{"a.ads", "b.ads", "f.ads", "d.ads", "c.ads", "e.ads", "main"}));
  EXPECT_EQ(parallel.out.str(),
            "        C:\\X\\ada.exe b.ads\nb compiled at 1\n"
            "        C:\\X\\ada.exe a.ads\na compiled at 3\n"
            "        C:\\X\\ada.exe d.ads\nd compiled at 5\n"
            "        C:\\X\\ada.exe f.ads\nf compiled at 6\n"
            "        C:\\X\\ada.exe c.ads\nc compiled at 6\n"
            "        C:\\X\\ada.exe e.ads\ne compiled at 7\n"
            "        C:\\X\\drem.exe main\n");
  Words one = sequential.started(), many = parallel.started();
  std::sort(one.begin(), one.end());
  std::sort(many.begin(), many.end());
  EXPECT_EQ(many, one);
  EXPECT_EQ(parallel.project.listing(), sequential.project.listing());
  EXPECT_EQ(parallel.project.listing().size(), 6u);
}

// main withs a, a withs b, c, d and e. Two slots: when a ends at t=1 the
// library is read and e and d start (the walk's order), c and b wait; e
// and d end together at t=3, are shown in turn, and c and b take their
// slots without the library being read; it is read again once nothing is
// left waiting.
TEST(QuernParallel, CompilesTheLastPlanHadReadyTakeFreeSlotsWithoutReadingTheLibrary) {
  Project project;
  project.main_withs = {"a"};
  project.packages["a"] = {.withs = {"b", "c", "d", "e"}, .entered = true};
  for (const char* name : {"b", "c", "d", "e"}) project.packages[name] = {.duration = 2};
  Make sequential(project);
  EXPECT_EQ(sequential.quern({"-s"}), 2);
  Make parallel(project);
  EXPECT_EQ(parallel.quern({"-s", "-j2"}), 2);
  EXPECT_EQ(parallel.started(), (Words{"a.ads", "e.ads", "d.ads", "c.ads", "b.ads", "main"}));
  EXPECT_EQ(parallel.out.str(), "a compiled at 1\ne compiled at 3\nd compiled at 3\nc compiled at 5\nb compiled at 5\n");
  const std::vector<int>& read_at = parallel.library.read_at;
  EXPECT_EQ(std::count(read_at.begin(), read_at.end(), 1), 1);
  EXPECT_EQ(std::count(read_at.begin(), read_at.end(), 3), 0) << ::testing::PrintToString(read_at);
  EXPECT_EQ(parallel.project.listing(), sequential.project.listing());
}

TEST(QuernParallel, AFailingCompileLetsThoseRunningEndAndStartsNothingNew) {
  Project failing = discovered_as_it_goes();
  failing.packages["d"].fails = true;
  Make sequential(failing);
  EXPECT_EQ(sequential.quern({"-s"}), 1);
  Make parallel(failing);
  EXPECT_EQ(parallel.quern({"-s", "-j2"}), 1);
  // d fails at t=5 while f runs: f ends and is shown; c, ready since t=3,
  // and e never start.
  EXPECT_EQ(parallel.started(), (Words{"a.ads", "b.ads", "f.ads", "d.ads"}));
  EXPECT_EQ(parallel.out.str(),
            "b compiled at 1\n"
            "a compiled at 3\n"
            "d compiled at 5\n"
            "quern: error occurred compiling 'd.ads'\n"
            "f compiled at 6\n"
            "quern: can't compile unit 'd'\n");
  std::string last_line = sequential.out.str().substr(sequential.out.str().rfind('\n', sequential.out.str().size() - 2) + 1);
  EXPECT_EQ(last_line, "quern: can't compile unit 'd'\n");
}

TEST(QuernParallel, ALibraryThatCannotBeReadAfterACompileEndsTheRunOnceTheOthersEnd) {
  Project damaging = discovered_as_it_goes();
  damaging.packages["b"].damages_library = true;
  Make parallel(damaging);
  EXPECT_EQ(parallel.quern({"-s", "-j2"}), 1);
  EXPECT_EQ(parallel.started(), (Words{"a.ads", "b.ads"}));
  EXPECT_EQ(parallel.out.str(),
            "b compiled at 1\n"
            "a compiled at 3\n"
            "quern: can't read program library 'ada.lib'\n");
}

// main withs a, a withs b, c and d. Two slots: d and c start when a ends,
// b waits. d leaves the library unreadable at t=3; b, which the plan had
// ready, takes d's slot and fails on that library: the run ends, once c has
// ended too, as when the library is read before b starts.
TEST(QuernParallel, ACompileStartedWithoutReadingTheLibraryThatFailsOnItEndsTheRunAsUnreadable) {
  Project damaging;
  damaging.main_withs = {"a"};
  damaging.packages["a"] = {.withs = {"b", "c", "d"}, .entered = true};
  damaging.packages["b"] = {};
  damaging.packages["c"] = {.duration = 3};
  damaging.packages["d"] = {.duration = 2, .damages_library = true};
  Make parallel(damaging);
  EXPECT_EQ(parallel.quern({"-s", "-j2"}), 1);
  EXPECT_EQ(parallel.started(), (Words{"a.ads", "d.ads", "c.ads", "b.ads"}));
  EXPECT_EQ(parallel.out.str(),
            "a compiled at 1\n"
            "d compiled at 3\n"
            "c compiled at 4\n"
            "b compiled at 4\n"
            "quern: error occurred compiling 'b.ads'\n"
            "quern: can't read program library 'ada.lib'\n");
}

TEST(QuernParallel, ASourceStillOutOfDateIsCompiledOnceAsOneAtATime) {
  Project stuck = discovered_as_it_goes();
  stuck.packages["b"].stays_obsolete = true;
  Make sequential(stuck);
  EXPECT_EQ(sequential.quern({"-s"}), 1);
  Make parallel(stuck);
  EXPECT_EQ(parallel.quern({"-s", "-j4"}), 1);
  Words many = parallel.started();
  EXPECT_EQ(std::count(many.begin(), many.end(), "b.ads"), 1) << ::testing::PrintToString(many);
  const char* report = "quern: 'b.ads' is still out of date after compiling it\nquern: can't compile unit 'b'\n";
  EXPECT_TRUE(sequential.out.str().ends_with(report)) << sequential.out.str();
  EXPECT_TRUE(parallel.out.str().ends_with(report)) << parallel.out.str();
}

}  // namespace
}  // namespace quern
