/*
 * Drives the compile and link tests end to end on small programs: a fixture supplies the library
 * view, units are marked obsolete or source and object dates moved, and the outcome is read back
 * as a compiled file name, an "exit N" text, a link verdict or the messages printed. Make holds
 * the shared state, Program adds a main procedure depending on a unit with a subunit, and Link
 * adds objects and an executable. Everything starts out current, so each case changes just what it
 * wants to see noticed. The last test runs on real files in a temporary directory and calls one
 * WalkMemo pass after pass, since what it remembers between walks is the point.
 */
#include "quern/decisions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/files.h"
#include "dos/testing.h"
#include "quern/view_fixture.h"

namespace quern {
namespace {

using testing::ViewFixture;
using Words = std::vector<std::string>;

dos::DosDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  dos::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return dos::DosDateTime::from(t);
}

// The fixtures stamp units and date sources at noon of 1 January 2000.
constexpr int32_t kDay2000 = 51545;  // 1 January 2000

// Day 40588 is 1 January 1970; the ten years to 1980 hold two leap days, hence 3652 more. The
// second case passes second 7 and expects 6, because DOS times count in steps of two seconds:
// 13:05:07 becomes 46800 + 300 + 6 = 47106 seconds of the day.
TEST(Decisions, SourceStampsCountDaysFromNovember1858) {
  EXPECT_EQ(library::stamp_from_dos_time(at(1980, 1, 1)), (Stamp{40588 + 3652, 0, 0}));
  EXPECT_EQ(library::stamp_from_dos_time(at(2000, 1, 1, 13, 5, 7)), (Stamp{kDay2000, 13 * 3600 + 5 * 60 + 6, 0}));
  // January's 31 days and February's 29 make the 60; a calendar without the leap day would give
  // 59.
  EXPECT_EQ(library::stamp_from_dos_time(at(2000, 3, 1)).day, kDay2000 + 60);  // 2000 is a leap year
}

struct Make {
  ViewFixture f;
  dos::FakeFileSystem fs;
  std::ostringstream out;
  // Bound to `out`, so it must stay declared after it. Messages of successive next() calls pile up
  // in the same stream unless a test empties it.
  Messages messages{out};
  Words compiled;

  Make() {}
  // Stamps every unit at noon of 1 January 2000 and dates every source then.
  void settle() {
    // Source and stamp get the very same time, and equal counts as current: only a source later
    // than its unit's stamp asks for a compile.
    auto settle_unit = [&](Unit& u) {
      u.changed = {kDay2000, 12 * 3600, 0};
      if (!u.source_file.empty()) fs.put(u.source_file, "", at(2000, 1, 1, 12));
      if (u.body) {
        u.body->changed = {kDay2000, 12 * 3600, 0};
        fs.put(u.body->source_file, "", at(2000, 1, 1, 12));
      }
    };
    // The view hands out const units, though the fixture owns them as mutable ones, hence the
    // casts. Subunits are reached through the body that lists them, one level deep.
    for (const Unit* u : f.view().main_units()) {
      settle_unit(const_cast<Unit&>(*u));
      if (u->body)
        for (const Unit* s : u->body->subunits) settle_unit(const_cast<Unit&>(*s));
    }
  }
  // The next compile for the main program, or "" when none; "exit N" when
  // the run ends.
  std::string next(const std::string& root = "main", bool compile_ok = true) {
    // Order, file dates and decisions are made anew on each call, so a change to a unit or a file
    // between two calls is seen by the second.
    BuildOrder order(messages);
    order.build(f.view().find_unit_anywhere(root));
    FileDates dates(fs);
    Decisions decisions(f.view(), dates, messages);
    std::string result;
    try {
      decisions.compile_next(order.order(), [&](const std::string& d, const std::string& file) {
        // Directory and file are put together with no separator, which is why a source in "src"
        // shows up as "srcp.adb".
        result = d + file;
        return compile_ok;
      });
    } catch (const QuernExit& exit) {
      return "exit " + std::to_string(exit.code);
    }
    return result;
  }
};

// The main procedure's body depends on `p`, whose body has the subunit `s`, so walking from "main"
// reaches all three. settle() comes last because it stamps just the units that exist by then;
// units a test adds later need their stamps set by hand.
struct Program : Make {
  Unit* p;
  Unit* main;
  Unit* sub;
  Program() {
    p = &f.spec("p");
    f.body(*p);
    sub = &f.subunit(*p, "s");
    main = &f.main_procedure("main");
    f.with(main->body->dependencies, *p);
    settle();
  }
};

TEST(Decisions, NothingToDoWhenEverythingIsCurrent) {
  Program m;
  EXPECT_EQ(m.next(), "");
  EXPECT_EQ(m.out.str(), "");
}

TEST(Decisions, NewerSourcesAndObsoleteFlagsChooseTheUnit) {
  struct Case {
    const char* what;
    std::function<void(Program&)> change;
    const char* compiled;
  };
  // The edited body is dated 12:00:02, the smallest step a DOS time can take past the noon stamp.
  // A source that cannot be found is no reason to compile, and neither is a newer one when the
  // unit has no host file name.
  const Case cases[] = {
      {"body edited", [](Program& m) { m.fs.set_time("p.adb", at(2000, 1, 1, 12, 0, 2)); }, "p.adb"},
      {"spec edited", [](Program& m) { m.fs.set_time("p.ads", at(2000, 1, 2)); }, "p.ads"},
      {"spec obsolete", [](Program& m) { m.p->obsolete = true; }, "p.ads"},
      {"body obsolete", [](Program& m) { m.p->body->obsolete = true; }, "p.adb"},
      {"subunit edited", [](Program& m) { m.fs.set_time("p-s.adb", at(2000, 1, 3)); }, "p-s.adb"},
      {"subunit obsolete", [](Program& m) { m.sub->body->obsolete = true; }, "p-s.adb"},
      {"main edited", [](Program& m) { m.fs.set_time("main.adb", at(2001, 1, 1)); }, "main.adb"},
      {"missing source", [](Program& m) { m.fs.remove("p.adb"); }, ""},
      {"source of a unit without host file",
       [](Program& m) {
         m.p->host_file_name.clear();
         m.fs.set_time("p.ads", at(2001, 1, 1));
       },
       ""},
  };
  // A fresh program for each case keeps one change from leaking into the next.
  for (const Case& c : cases) {
    Program m;
    c.change(m);
    EXPECT_EQ(m.next(), c.compiled) << c.what;
  }
}

TEST(Decisions, SourceDirectoryIsJoinedWithABackslash) {
  Program m;
  m.p->body->source_directory = "src";
  // The newer file exists only under the joined name, so finding it proves the backslash; the
  // callback still gets directory and file apart.
  m.fs.put("src\\p.adb", "", at(2001, 1, 1));
  EXPECT_EQ(m.next(), "srcp.adb");
}

TEST(Decisions, FailedCompilesAndMissingBodiesEndTheRun) {
  Program m;
  m.p->obsolete = true;
  EXPECT_EQ(m.next("main", false), "exit 1");
  EXPECT_EQ(m.out.str(), "quern: can't compile unit 'p'\n");
  Program b;
  b.p->body->obsolete = true;
  EXPECT_EQ(b.next("main", false), "exit 1");
  EXPECT_EQ(b.out.str(), "quern: can't compile body of unit 'p'\n");
}

TEST(Decisions, LinkedLibraryUnitsForceOrStopCompiles) {
  Program m;
  m.f.linked_library(1, "..\\other\\ada.lib", false);
  Unit& remote = m.f.spec("remote", 1);
  // Midnight of 2 January is twelve hours after the stamp of p's body. A dependency newer than its
  // dependent forces the dependent to be compiled, even when the dependency lives in another
  // library.
  remote.changed = {kDay2000 + 1, 0, 0};
  m.f.with(m.p->body->dependencies, remote);
  EXPECT_EQ(m.next(), "p.adb");  // the remote unit is newer than p's body
  remote.changed = {kDay2000 - 1, 0, 0};
  EXPECT_EQ(m.next(), "");
  // Its stamp is still older than p's body, so the flag alone ends the run: a unit of a linked
  // library is not compiled from here.
  remote.obsolete = true;
  EXPECT_EQ(m.next(), "exit 1");
  EXPECT_EQ(m.out.str(), "quern: non-local unit 'remote' in library ..\\other\\ada.lib must be compiled\n");
}

TEST(Decisions, ArchivedAndLinkedUnitsAreNeverCompiled) {
  Program m;
  m.f.linked_library(1, "arch.lib", true);
  Unit& archived = m.f.spec("archived", 1);
  // Obsolete, newer than its dependent and with a newer source: three reasons that would count
  // elsewhere, and none does for a unit of an archived library.
  archived.obsolete = true;
  archived.changed = {kDay2000 + 5, 0, 0};
  m.f.with(m.p->body->dependencies, archived);
  Unit& linked = m.f.spec("linked", 2);  // a library index the view does not know
  linked.obsolete = true;
  m.f.with(m.main->body->dependencies, linked);
  m.fs.put("archived.ads", "", at(2005, 1, 1));
  EXPECT_EQ(m.next(), "exit 1");  // "linked" counts as non-local and obsolete
  EXPECT_EQ(m.out.str(), "quern: non-local unit 'linked' in library <<UNKNOWN>> must be compiled\n");
  linked.obsolete = false;
  m.out.str("");
  EXPECT_EQ(m.next(), "");
}

TEST(Decisions, MainSubprogramIsTheNewestCandidateWithABody) {
  ViewFixture f;
  EXPECT_EQ(choose_main(f.view()), nullptr);
  Unit& old_main = f.main_procedure("old");
  old_main.body->changed = {200, 0, 0};
  Unit& new_main = f.main_procedure("new");
  new_main.body->changed = {300, 0, 0};
  // Same stamp as "new" but added later: a candidate must be strictly newer to replace the one
  // already chosen, so the first of equals stays.
  Unit& tie = f.main_procedure("tie");
  tie.body->changed = {300, 0, 0};
  Unit& no_body = f.spec("nobody");
  no_body.can_be_main = true;
  EXPECT_EQ(choose_main(f.view()), &new_main);
  // A body whose stamp is all zero does not qualify, even as the sole candidate.
  ViewFixture zero;
  zero.main_procedure("zero").body->changed = {0, 0, 0};
  EXPECT_EQ(choose_main(zero.view()), nullptr);
}

TEST(Decisions, ExecutableNameFollowsTheBinderOptions) {
  struct Case {
    Words arguments;
    const char* extension;
    const char* name;
  };
  // Option letters can be grouped, so in "-qo" the o still takes the next word. An "-o" with no
  // word after it leaves the stem as the name, and "-x" puts ".exp" in place of the target's
  // extension, even an empty one.
  const Case cases[] = {
      {{"main"}, ".exe", "main.exe"},
      {{"main"}, "", "main"},
      {{"-o", "prog", "main"}, ".exe", "prog.exe"},
      {{"-x", "main"}, ".exe", "main.exp"},
      {{"-x", "main"}, "", "main.exp"},
      {{"-L", "-o", "main"}, ".exe", "main.exe"},  // -L takes "-o" as its word
      {{"-Zo", "main"}, ".exe", "main.exe"},
      {{"-qo", "p2", "main"}, "", "p2"},
      {{"-o"}, ".exe", "main.exe"},
      {{"x", "-o", "y", "main"}, "", "y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(executable_name("main", c.arguments, c.extension), c.name) << c.arguments[0];
}

TEST(Decisions, TargetExtensionsBySystemCode) {
  std::ostringstream out;
  Messages m(out);
  EXPECT_EQ(target_extensions(0, m).object, ".o");
  EXPECT_EQ(target_extensions(4, m).executable, ".exe");
  EXPECT_EQ(target_extensions(2, m).object, ".obj");
  EXPECT_EQ(target_extensions(7, m).object, ".a.o");
  EXPECT_EQ(out.str(), "");
  // An unknown code falls back to ".obj" and warns; the known codes above it print nothing.
  EXPECT_EQ(target_extensions(9, m).object, ".obj");
  EXPECT_EQ(out.str(), "quern: warning: no internal target object information\n");
}

struct Link : Program {
  bool body_missing = false;
  Link() {
    // Code 4 selects ".exe" and ".obj", the extensions of the files put below. The executable is
    // dated one hour after the objects, so the link starts out current.
    f.view().system_code = 4;
    for (const char* object : {"p.obj", "p_s.obj", "main.obj"}) fs.put(object, "", at(2000, 1, 1, 12));
    fs.put("main.exe", "", at(2000, 1, 1, 13));
  }
  bool up_to_date(const Words& arguments = {"main"}) {
    BuildOrder order(messages);
    order.build(main);
    FileDates dates(fs);
    Decisions decisions(f.view(), dates, messages);
    return decisions.link_up_to_date(main, arguments, order.order(), body_missing);
  }
};

TEST(Decisions, LinkTestComparesObjectsAndAugmentsWithTheExecutable) {
  struct Case {
    const char* what;
    std::function<void(Link&)> change;
    bool up_to_date;
  };
  // A missing executable asks for a link, but a missing object does not: it has no date to
  // compare.
  const Case cases[] = {
      {"all older", [](Link&) {}, true},
      {"no executable", [](Link& l) { l.fs.remove("main.exe"); }, false},
      {"newer object", [](Link& l) { l.fs.set_time("p.obj", at(2000, 1, 2)); }, false},
      {"newer subunit object", [](Link& l) { l.fs.set_time("p_s.obj", at(2000, 1, 2)); }, false},
      {"missing object", [](Link& l) { l.fs.remove("p.obj"); }, true},
      {"newer link augment",
       [](Link& l) {
         // The option and the empty entry are passed over, and the search goes on to the file
         // after them.
         l.f.view().link_augments = {"-lm", "", "extra.lib"};
         l.fs.put("extra.lib", "", at(2000, 1, 2));
       },
       false},
      {"augment option is not a file",
       [](Link& l) {
         // A newer file of exactly this name exists, so only the leading dash keeps it from
         // counting.
         l.f.view().link_augments = {"-extra.lib"};
         l.fs.put("-extra.lib", "", at(2000, 1, 2));
       },
       true},
      {"newer object augment",
       [](Link& l) {
         l.p->object_augments = {"x.obj"};
         l.fs.put("x.obj", "", at(2001, 1, 1));
       },
       false},
      {"object in the aux directory",
       [](Link& l) {
         l.f.view().aux_directory = "aux";
         l.fs.put("aux\\p.obj", "", at(2001, 1, 1));
       },
       false},
  };
  for (const Case& c : cases) {
    Link l;
    c.change(l);
    EXPECT_EQ(l.up_to_date(), c.up_to_date) << c.what;
  }
}

TEST(Decisions, LinkTestUsesTheBinderOutputName) {
  Link l;
  l.fs.remove("main.exe");
  l.fs.put("prog.exe", "", at(2001, 1, 1));
  EXPECT_TRUE(l.up_to_date({"-o", "prog", "main"}));
  l.fs.put("main.exp", "", at(2001, 1, 1));
  // With no "-o" the name looked for is main.exe, which was removed; the newer prog.exe and
  // main.exp do not stand in for it.
  EXPECT_FALSE(l.up_to_date({"main"}));
  EXPECT_TRUE(l.up_to_date({"-x", "main"}));
}

TEST(Decisions, LinkTestReportsBodiesThatMustBeCompiled) {
  Link l;
  l.p->body->obsolete = true;
  // The verdict is still true: a body due for compiling is told through the flag and the message,
  // so a caller must look at the flag as well.
  EXPECT_TRUE(l.up_to_date());
  EXPECT_TRUE(l.body_missing);
  EXPECT_EQ(l.out.str(), "quern: the body of 'p' in library ada.lib must be compiled\n");
}

TEST(Decisions, LinkTestSkipsArchivedUnits) {
  Link l;
  l.f.linked_library(1, "arch.lib", true);
  Unit& archived = l.f.spec("archived", 1);
  archived.needs_body = true;  // would be reported if it were looked at
  l.f.with(l.main->body->dependencies, archived);
  l.fs.put("archived.obj", "", at(2005, 1, 1));
  EXPECT_TRUE(l.up_to_date());
  EXPECT_EQ(l.out.str(), "");
}

}  // namespace
}  // namespace quern

namespace quern {
namespace {

// A walk that goes on from where the last one stopped still finds a part
// before that place whose unit the reload changed, in the walk's order.
TEST(WalkMemo, PartsBeforeWhereTheWalkStoppedAreCheckedWhenTheirUnitChanged) {
  dos::testing::TempDir dir;
  dos::FileSystem& fs = dos::host_file_system();
  ViewFixture f;
  Unit& p = f.spec("p");
  f.body(p);
  Unit& q = f.spec("q");
  f.body(q);
  Unit& main = f.main_procedure("main");
  f.with(main.body->dependencies, p);
  f.with(main.body->dependencies, q);
  // Sources in a directory of their own, older than every stamp.
  for (Unit* u : {&p, &q, &main}) {
    u->source_directory = dir.path() + "/";
    u->body->source_directory = u->source_directory;
    // Stamps far later than the files' dates rule out a newer source, leaving the obsolete flags
    // as the one thing that steers the walk.
    u->changed = u->body->changed = {99999, 0, 0};
    for (const std::string& file : {u->source_file, u->body->source_file}) {
      dir.write(file, "");
      dir.set_mtime(file, 946728000);  // 2000
    }
  }
  std::ostringstream out;
  Messages messages(out);
  BuildOrder order(messages);
  ASSERT_TRUE(order.build(&main));
  FileDates dates(fs);
  Decisions decisions(f.view(), dates, messages);
  // Made once and used for all the passes below; a new one each time would start from the first
  // part and prove nothing about what is remembered.
  WalkMemo memo(decisions, order.order(), f.view(), dates);
  auto next = [&](const std::vector<const Unit*>& changed) {
    // The changed units must be handed in before the walk, as a reload would report them; the memo
    // does not look at earlier parts again otherwise.
    memo.take_in({.everything = false, .graph = false, .units = changed}, dates.take_changes());
    std::string compiled;
    decisions.compile_next(memo, [&](const std::string&, const std::string& file) {
      compiled = file;
      return true;
    });
    return compiled;
  };
  main.body->obsolete = true;
  // main comes last in the walk, so stopping here means the parts of p and q have all been found
  // fine.
  EXPECT_EQ(next({}), "main.adb");
  main.body->obsolete = false;
  q.body->obsolete = true;
  p.obsolete = true;
  // The units are listed in another order than the walk's, yet p's specification comes first: the
  // walk decides, not the list.
  EXPECT_EQ(next({&main, &q, &p}), "p.ads");
  p.obsolete = false;
  // q is not named this time. Its body was still due when the last pass stopped at p, so the memo
  // must have kept it to be checked.
  EXPECT_EQ(next({&p}), "q.adb");
  q.body->obsolete = false;
  EXPECT_EQ(next({&q}), "");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quern
