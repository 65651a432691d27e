// The compiler adapter over an in-memory file system, with a GNAT whose
// answers the tests write: what it enters from the .ali files, and that a
// failed compile changes nothing.
#include "gnat/compiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "library/store.h"

namespace gnat {
namespace {

using Call = dos::RecordingProcessRunner::Call;

// A started gcc runs to its end at once, as run_with_output runs it; what
// it wrote is kept for wait_any.
class GccRunner : public dos::RecordingProcessRunner {
 public:
  explicit GccRunner(dos::FakeFileSystem& fs) : fs_(fs) {}
  std::optional<dos::StartedId> start(const std::string& program, const std::vector<std::string>& args,
                                      const std::vector<std::string>&, dos::ExitStatus&) override {
    dos::ExitStatus status = run_with_output(program, args, "gcc.out");
    ended_.push_back({next_id_, status, fs_.contents("gcc.out").value_or("")});
    fs_.remove("gcc.out");
    return next_id_++;
  }
  std::optional<dos::FinishedProgram> wait_any() override {
    if (ended_.empty()) return std::nullopt;
    dos::FinishedProgram ended = ended_.front();
    ended_.erase(ended_.begin());
    return ended;
  }

 private:
  dos::FakeFileSystem& fs_;
  std::vector<dos::FinishedProgram> ended_;
  dos::StartedId next_id_ = 1;
};

struct Kit {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env{{"PATH", "C:\\GNAT;"}};
  GccRunner gnat{fs};
  std::ostringstream out;
  // For reading the library back, apart from the adapter's own messages.
  library::Messages messages{"ada", std::cout};
  // The .ali text gcc "writes" for a source, by the source's name.
  std::map<std::string, std::string> ali_of;

  Kit() {
    fs.put("C:\\GNAT\\gcc", "");
    gnat.handler = [this](const Call& call) { return gcc(call); };
  }

  dos::ExitStatus gcc(const Call& call) {
    const std::vector<std::string>& a = call.args;
    std::string source = a.back();
    std::string object = *(std::find(a.begin(), a.end(), "-o") + 1);
    auto answer = ali_of.find(source);
    if (answer == ali_of.end()) {
      fs.put(call.output, source + ":1:1: error: missing \";\"\n");
      return {true, 1};
    }
    fs.put(object.substr(0, object.rfind('.')) + ".ali", answer->second);
    fs.put(object, "");
    return {true, 0};
  }

  int ada(const std::vector<std::string>& arguments) {
    AdapterRun run{arguments, "C:\\KIT\\ada", "C:\\KIT\\"};
    return run_compiler(run, fs, env, dos::system_clock(), gnat, out);
  }

  std::unique_ptr<library::Store> library() {
    auto store = std::make_unique<library::Store>(fs, env, messages);
    EXPECT_TRUE(store->open_library(""));
    return store;
  }
};

constexpr const char* kMainAli =
    "V \"GNAT Lib v12\"\nM P W=b\n"
    "U main%b\tmain.adb\t1 NE OO SU\n"
    "W ada.text_io%s\ta-textio.adb\ta-textio.ali\n"
    "W p%s\tp.adb\tp.ali\n"
    "Y q%s\tq.ads\tq.ali\n"
    "D main.adb\t20261221144336 1 main%b\n";

TEST(GnatCompiler, EntersTheMainUnitAndPlaceholdersForWhatItWiths) {
  Kit k;
  k.fs.put("src\\main.adb", "with P; procedure Main is begin null; end;");
  k.fs.put("src\\p.ads", "package P is procedure X; end;");
  k.fs.put("src\\p.adb", "package body P is procedure X is begin null; end; end;");
  k.fs.put("src\\q.ads", "package Q is end;");
  k.ali_of["src\\main.adb"] = kMainAli;
  ASSERT_EQ(k.ada({"-D", "obj", "-q", "-Zcomment='x'", "-gnatwa", "src\\main.adb"}), 0) << k.out.str();

  ASSERT_EQ(k.gnat.calls.size(), 1u);
  const std::vector<std::string>& args = k.gnat.calls[0].args;
  EXPECT_EQ(k.gnat.calls[0].program, "C:\\GNAT\\gcc");
  // The assembler takes gcc's output through a pipe.
  EXPECT_EQ(args, (std::vector<std::string>{"-c", "-pipe", "-gnatwa", "-o", "obj\\main.o", "src\\main.adb"}));
  for (const char* kit_option : {"-q", "-Zcomment='x'", "-D"})
    EXPECT_EQ(std::find(args.begin(), args.end(), kit_option), args.end()) << kit_option;

  auto store = k.library();
  EXPECT_EQ(store->main_header().system_code, 0);
  EXPECT_EQ(store->main_header().default_compiler, "C:\\KIT\\ada");
  EXPECT_EQ(store->main_header().aux_directory, "obj");
  library::UnitEntry* main = store->find_unit_anywhere("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->can_be_main);
  EXPECT_TRUE(main->body_is_spec);
  EXPECT_EQ(main->unit_kind, library::KIND_SUBPROGRAM);
  EXPECT_EQ(main->source_directory, "src\\");
  EXPECT_EQ(main->host_file_name, "main");
  ASSERT_TRUE(main->body);
  // GNAT's own units and the limited with are left out.
  ASSERT_EQ(main->dependencies.size(), 1u);
  library::UnitEntry* p = main->dependencies[0].target;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->unit_name, "p");
  EXPECT_TRUE(p->obsolete);
  EXPECT_EQ(p->source_directory, "src\\");
  EXPECT_EQ(p->source_file, "p.adb");
  EXPECT_FALSE(store->find_unit_anywhere("q"));
}

TEST(GnatCompiler, FailedCompileLeavesTheLibraryAsItWas) {
  Kit k;
  k.fs.put("main.adb", "procedure Main is begin null; end;");
  k.ali_of["main.adb"] = kMainAli;
  ASSERT_EQ(k.ada({"main.adb"}), 0) << k.out.str();
  std::string before = *k.fs.contents("ada.lib");
  k.ali_of.clear();
  k.out.str("");
  EXPECT_EQ(k.ada({"main.adb"}), 1);
  EXPECT_EQ(k.out.str(), "main.adb:1:1: error: missing \";\"\n");
  EXPECT_EQ(*k.fs.contents("ada.lib"), before);
}

TEST(GnatCompiler, ASpecThatNeedsABodyIsCheckedAloneAndNeedsItsBody) {
  Kit k;
  k.fs.put("p.ads", "package P is procedure X; end;");
  k.gnat.handler = [&](const Call& call) -> dos::ExitStatus {
    if (std::find(call.args.begin(), call.args.end(), "-gnatc") == call.args.end()) {
      k.fs.put(call.output, "cannot generate code for file p.ads (package spec)\n");
      return {true, 1};
    }
    k.fs.put("kxcheck\\p.ali", "V \"GNAT Lib v12\"\nU p%s\tp.ads\t1 EE OO PK\nD p.ads\t20261221144336 1 p%s\n");
    return {true, 0};
  };
  ASSERT_EQ(k.ada({"p.ads"}), 0) << k.out.str();
  EXPECT_EQ(k.out.str(), "");
  ASSERT_EQ(k.gnat.calls.size(), 2u);
  EXPECT_FALSE(k.fs.exists("p.ali"));
  auto store = k.library();
  library::UnitEntry* p = store->find_unit_anywhere("p");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->needs_body);
  EXPECT_FALSE(p->body);
  EXPECT_TRUE(p->has_spec_init);
}

TEST(GnatCompiler, ASpecWithABodyCompilesTheBody_InstancesFoldIntoTheirSpec) {
  Kit k;
  k.fs.put("g.ads", "generic package G is procedure X; end;");
  k.fs.put("g.adb", "package body G is procedure X is begin null; end; end;");
  k.fs.put("gi.ads", "with G; package GI is new G;");
  k.ali_of["g.adb"] =
      "V \"GNAT Lib v12\"\nU g%b\tg.adb\t1 NE OO PK GE\nU g%s\tg.ads\t2 BN EE NE OO PK GE\n"
      "D g.ads\t20261221144336 1 g%s\nD g.adb\t20261221144336 1 g%b\n";
  k.ali_of["gi.ads"] =
      "V \"GNAT Lib v12\"\nU gi%b\tgi.ads\t1 NE OO PK IU\nW g%s\tg.adb\tg.ali\n"
      "U gi%s\tgi.ads\t2 EB NE OO PK IU\nW g%s\tg.adb\tg.ali\n"
      "D g.ads\t20261221144336 1 g%s\nD g.adb\t20261221144336 1 g%b\nD gi.ads\t20261221144336 1 gi%s\n";
  ASSERT_EQ(k.ada({"g.ads"}), 0) << k.out.str();
  EXPECT_EQ(k.gnat.calls.back().args.back(), "g.adb");
  ASSERT_EQ(k.ada({"gi.ads"}), 0) << k.out.str();
  auto store = k.library();
  library::UnitEntry* g = store->find_unit_anywhere("g");
  ASSERT_TRUE(g && g->body);
  EXPECT_TRUE(g->generic);
  EXPECT_TRUE(g->needs_body);
  EXPECT_EQ(g->source_file, "g.ads");
  EXPECT_EQ(g->body->source_file, "g.adb");
  library::UnitEntry* gi = store->find_unit_anywhere("gi");
  ASSERT_TRUE(gi);
  EXPECT_FALSE(gi->body);
  EXPECT_FALSE(gi->needs_body);
  ASSERT_EQ(gi->dependencies.size(), 1u);
  EXPECT_EQ(gi->dependencies[0].target, g);
  EXPECT_EQ(gi->dependencies[0].dep_class, 1);  // the instance read the generic's body
}

TEST(GnatCompiler, ASubunitCompilesItsRootBodyWithEverySubunitNested) {
  Kit k;
  k.fs.put("p.ads", "package P is procedure Run; end;");
  k.fs.put("p.adb", "package body P is task T; task body T is separate; procedure Run is separate; end;");
  k.fs.put("p-run.adb", "separate (P) procedure Run is procedure Edge is separate; begin null; end;");
  k.fs.put("p-run-edge.adb", "separate (P.Run) procedure Edge is begin null; end;");
  k.fs.put("p-t.adb", "separate (P) task body T is begin null; end;");
  k.ali_of["p.adb"] =
      "V \"GNAT Lib v12\"\nU p%b\tp.adb\t1 NE OO PK\nZ system.tasking%s\ts-taskin.adb\ts-taskin.ali\n"
      "U p%s\tp.ads\t2 EE NE OO PK\n"
      "D p.ads\t20261221144336 1 p%s\nD p.adb\t20261221144336 1 p%b\n"
      "D p-run-edge.adb\t20261221144336 1 p.run.edge\nD p-run.adb\t20261221144336 1 p.run\n"
      "D p-t.adb\t20261221144336 1 p.t\n";
  ASSERT_EQ(k.ada({"p-run-edge.adb"}), 0) << k.out.str();
  EXPECT_EQ(k.gnat.calls.back().args.back(), "p.adb");
  auto store = k.library();
  library::UnitEntry* p = store->find_unit_anywhere("p");
  ASSERT_TRUE(p && p->body);
  EXPECT_TRUE(p->uses_tasking);
  ASSERT_EQ(p->body->subunits.size(), 2u);
  library::UnitEntry* run = p->body->subunits[0];
  library::UnitEntry* task = p->body->subunits[1];
  EXPECT_EQ(run->unit_name, "p.run");
  EXPECT_EQ(run->unit_kind, library::KIND_SUBPROGRAM);
  EXPECT_EQ(run->host_file_name, "p-run");
  EXPECT_EQ(task->unit_name, "p.t");
  EXPECT_EQ(task->unit_kind, library::KIND_TASK_BODY);
  ASSERT_TRUE(run->body);
  ASSERT_EQ(run->body->subunits.size(), 1u);
  EXPECT_EQ(run->body->subunits[0]->unit_name, "p.run.edge");
}

TEST(GnatCompiler, WithoutGccOrWithoutASourceItSaysSo) {
  Kit k;
  k.fs.put("main.adb", "procedure Main is begin null; end;");
  k.env.set("PATH", "C:\\NONE;");
  EXPECT_EQ(k.ada({"main.adb"}), 1);
  EXPECT_EQ(k.out.str(), "ada: main.adb: GNAT's gcc was not found along PATH\n");
  k.env.set("PATH", "C:\\GNAT;");
  k.out.str("");
  EXPECT_EQ(k.ada({"missing.adb"}), 1);
  EXPECT_EQ(k.out.str(), "ada: missing.adb: can't read source file 'missing.adb'\n");
  EXPECT_FALSE(k.fs.exists("ada.lib"));
}

TEST(GnatCompiler, AnswersTheZonDefinitions) {
  Kit k;
  ASSERT_EQ(k.ada({"-E", "ZT1"}), 0);
  std::string answer = *k.fs.contents("ZT1");
  EXPECT_NE(answer.find("bin = C:\\KIT"), std::string::npos) << answer;
  EXPECT_NE(answer.find("C:\\KIT\\zon.def"), std::string::npos) << answer;
}

// --- The stamp check after a compile, with and without the stamp index.

// A file system that can hide the identities of its files (then the
// adapter reads every .ali, as without an index) and counts the opens of
// each file.
class StampFs : public dos::FakeFileSystem {
 public:
  explicit StampFs(dos::Clock* clock, bool identities) : FakeFileSystem(clock), identities_(identities) {}
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& name, dos::Access access,
                                               dos::Sharing sharing) override {
    ++opens[name];
    return FakeFileSystem::open(name, access, sharing);
  }
  std::vector<std::optional<dos::FileIdentity>> identities(const std::string& directory,
                                                           const std::vector<std::string>& names) override {
    if (!identities_) return std::vector<std::optional<dos::FileIdentity>>(names.size());
    return FakeFileSystem::identities(directory, names);
  }
  std::map<std::string, int> opens;

 private:
  bool identities_;
};

// GNAT's D stamp of a file's date: its UTC time.
std::string stamp_of(dos::DosDateTime when) {
  using namespace std::chrono;
  int64_t seconds = dos::epoch_from_local_time(when.to_local_time());
  sys_seconds t{std::chrono::seconds{seconds}};
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{t - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()));
  return text;
}

// Packages a, b (withs a), c (withs b) and a main procedure (withs c),
// all compiled into obj; gcc writes each .ali with the sources' dates.
struct StampKit {
  dos::SettableClock clock{dos::LocalTime{2026, 12, 21, 10, 0, 0}};
  StampFs fs;
  dos::FakeEnvironment env{{"PATH", "C:\\GNAT;"}};
  GccRunner gnat{fs};
  std::ostringstream out;
  library::Messages messages{"ada", std::cout};
  // The sources each compilation reads, by the body compiled.
  std::map<std::string, std::vector<std::string>> reads{{"a.adb", {"a.ads", "a.adb"}},
                                                        {"b.adb", {"a.ads", "b.ads", "b.adb"}},
                                                        {"c.adb", {"a.ads", "b.ads", "c.ads", "c.adb"}},
                                                        {"main.adb", {"a.ads", "b.ads", "c.ads", "main.adb"}}};

  explicit StampKit(bool identities) : fs(&clock, identities) {
    fs.put("C:\\GNAT\\gcc", "");
    fs.put("a.ads", "package A is end;");
    fs.put("a.adb", "package body A is end;");
    fs.put("b.ads", "with A; package B is end;");
    fs.put("b.adb", "package body B is end;");
    fs.put("c.ads", "with B; package C is end;");
    fs.put("c.adb", "package body C is end;");
    fs.put("main.adb", "with C; procedure Main is begin null; end;");
    gnat.handler = [this](const Call& call) { return gcc(call); };
  }

  dos::ExitStatus gcc(const Call& call) {
    const std::vector<std::string>& a = call.args;
    std::string source = a.back(), object = *(std::find(a.begin(), a.end(), "-o") + 1);
    std::string unit = source.substr(0, source.find('.'));
    std::string ali = "V \"GNAT Lib v12\"\n";
    if (unit == "main") {
      ali += "M P W=b\nU main%b\tmain.adb\t1 NE OO SU\nW c%s\tc.adb\tc.ali\n";
    } else {
      ali += "U " + unit + "%b\t" + unit + ".adb\t1 NE OO PK\n";
      ali += "U " + unit + "%s\t" + unit + ".ads\t2 NE OO PK\n";
    }
    for (const std::string& file : reads.at(source))
      ali += "D " + file + "\t" + stamp_of(*fs.file_time(file)) + " 1 " + file.substr(0, file.find('.')) +
             (file.ends_with(".ads") ? "%s" : "%b") + "\n";
    fs.put(object.substr(0, object.rfind('.')) + ".ali", ali);
    fs.put(object, "");
    return {true, 0};
  }

  int ada(const std::string& source) {
    clock.advance(10);
    AdapterRun run{{"-D", "obj", source}, "C:\\KIT\\ada", "C:\\KIT\\"};
    return run_compiler(run, fs, env, clock, gnat, out);
  }

  void build() {
    for (const char* body : {"a.adb", "b.adb", "c.adb", "main.adb"}) ASSERT_EQ(ada(body), 0) << out.str();
  }

  // The units the library holds obsolete.
  std::set<std::string> obsolete() {
    library::Store store(fs, env, messages);
    EXPECT_TRUE(store.open_library(""));
    std::set<std::string> names;
    store.main_library()->for_each_unit([&](library::UnitEntry* u) {
      if (u->obsolete || (u->body && u->body->obsolete)) names.insert(u->unit_name);
    });
    return names;
  }

  void set_date(const std::string& file, int seconds_from_now) {
    clock.advance(seconds_from_now);
    fs.set_time(file, dos::DosDateTime::from(clock.now()));
    clock.advance(-seconds_from_now);
  }

  // Another content of the same size behind the adapter's back: the
  // stamp of `file` in `ali` moved by a year.
  void rewrite_ali_stamp(const std::string& ali, const std::string& file) {
    std::string text = *fs.contents(ali);
    size_t at = text.find("D " + file + "\t") + file.size() + 3;
    text[at + 3] = text[at + 3] == '9' ? '8' : static_cast<char>(text[at + 3] + 1);
    fs.put(ali, text, *fs.file_time(ali));
  }
};

// Each case: what happens after the build, then the compile of main.adb
// (and what the library must then hold obsolete, with the index and as the
// .ali files say without one). A second compile follows each, so that two
// compiles in turn read and update the index.
struct StampCase {
  const char* name;
  std::function<void(StampKit&)> change;
  std::set<std::string> obsolete;
  std::set<std::string> unopened;  // .ali files answered from the index
};

TEST(GnatCompilerStamps, MarksWhatTheAliFilesSayWithTheIndexAsWithout) {
  const std::vector<StampCase> cases = {
      {"nothing changed", [](StampKit&) {}, {}, {"a", "b", "c"}},
      {"a spec touched after its compile", [](StampKit& k) { k.set_date("b.ads", 4); }, {"b", "c"}, {"a", "b", "c"}},
      {"a body given an older date", [](StampKit& k) { k.set_date("a.adb", -3600); }, {"a"}, {"a", "b", "c"}},
      {"an .ali rewritten behind the index, same size",
       [](StampKit& k) { k.rewrite_ali_stamp("obj\\b.ali", "a.ads"); },
       {"b"},
       {"a", "c"}},
      {"an .ali gone", [](StampKit& k) { k.fs.remove("obj\\c.ali"); }, {"c"}, {"a", "b"}},
      {"the index gone", [](StampKit& k) { k.fs.remove("obj\\kxstamps\\index"); }, {}, {}},
      {"the index gone, a spec touched",
       [](StampKit& k) {
         k.fs.remove("obj\\kxstamps\\index");
         k.set_date("a.ads", 4);
       },
       {"a", "b", "c"},
       {}},
      {"the index cut short, a spec touched",
       [](StampKit& k) {
         if (auto text = k.fs.contents("obj\\kxstamps\\index"))  // none without the index
           k.fs.put("obj\\kxstamps\\index", text->substr(0, text->size() / 2));
         k.set_date("a.ads", 4);
       },
       {"a", "b", "c"},
       {}},
      {"the index garbage, an .ali rewritten",
       [](StampKit& k) {
         k.fs.put("obj\\kxstamps\\index", "kxstamps 1\nA\tb.ali\t1\t2\t3\t4\t0\nend\t0000000000000000\n");
         k.rewrite_ali_stamp("obj\\c.ali", "c.adb");
       },
       {"c"},
       {}},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampKit with(true), without(false);
    with.build();
    without.build();
    // Every .ali is in the index now: an unchanged one is not opened again.
    ASSERT_EQ(with.ada("main.adb"), 0);
    ASSERT_EQ(without.ada("main.adb"), 0);
    with.fs.opens.clear();
    for (StampKit* k : {&with, &without}) {
      c.change(*k);
      ASSERT_EQ(k->ada("main.adb"), 0) << k->out.str();
    }
    EXPECT_EQ(with.obsolete(), c.obsolete);
    EXPECT_EQ(without.obsolete(), c.obsolete);
    EXPECT_EQ(with.fs.contents("ada.lib"), without.fs.contents("ada.lib"));
    for (const std::string& unit : c.unopened) EXPECT_EQ(with.fs.opens["obj\\" + unit + ".ali"], 0) << unit;
    // The next compile reads the index the last one wrote.
    for (StampKit* k : {&with, &without}) {
      k->set_date("c.adb", 8);
      ASSERT_EQ(k->ada("b.adb"), 0) << k->out.str();
    }
    EXPECT_EQ(with.obsolete(), without.obsolete());
    EXPECT_EQ(with.fs.contents("ada.lib"), without.fs.contents("ada.lib"));
  }
}

TEST(GnatCompilerStamps, TheIndexIsNotRewrittenWhenNothingInItChanged) {
  StampKit k(true);
  k.build();
  ASSERT_EQ(k.ada("main.adb"), 0);
  auto index = [&] { return k.fs.identities("obj\\kxstamps", {"index"})[0]; };
  auto before = index();
  ASSERT_TRUE(before);
  // A new unit: the others' .ali files are all answered from the index.
  k.fs.put("d.adb", "procedure D is begin null; end;");
  k.reads["d.adb"] = {"d.adb"};
  ASSERT_EQ(k.ada("d.adb"), 0) << k.out.str();
  EXPECT_EQ(index(), before);
  EXPECT_EQ(k.obsolete(), std::set<std::string>{});
}

// The index is written after the library: each create, write and replace
// from the compile on is failed in turn; whenever the library's own write
// got through, the compile and the library are as without an index, and
// some of those failures were the index's (it stayed as it was).
TEST(GnatCompilerStamps, AFailedWriteOfTheIndexLeavesTheCompileAsWithoutIt) {
  using Op = dos::FakeFileSystem::Operation;
  for (Op op : {Op::create, Op::write, Op::replace}) {
    SCOPED_TRACE(static_cast<int>(op));
    int index_failures = 0;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(n);
      StampKit with(true), without(false);
      with.build();
      without.build();
      with.set_date("b.ads", 4);
      without.set_date("b.ads", 4);
      std::optional<std::string> old_index = with.fs.contents("obj\\kxstamps\\index");
      ASSERT_EQ(without.ada("main.adb"), 0);
      with.fs.fail_nth(op, n);
      int code = with.ada("main.adb");
      if (with.fs.contents("ada.lib") != without.fs.contents("ada.lib")) continue;  // the library's write failed
      EXPECT_EQ(code, 0) << with.out.str();
      EXPECT_EQ(with.out.str(), without.out.str());
      EXPECT_EQ(with.obsolete(), (std::set<std::string>{"b", "c"}));
      if (with.fs.contents("obj\\kxstamps\\index") != old_index) continue;
      ++index_failures;
      // A stale index afterwards still gives what the .ali files say.
      with.set_date("a.adb", 4);
      without.set_date("a.adb", 4);
      ASSERT_EQ(with.ada("main.adb"), 0);
      ASSERT_EQ(without.ada("main.adb"), 0);
      EXPECT_EQ(with.fs.contents("ada.lib"), without.fs.contents("ada.lib"));
    }
    EXPECT_GT(index_failures, 0);
  }
}

}  // namespace
}  // namespace gnat
