/*
 * Runs the compiler over an in-memory file system and checks exit codes, messages, objects and the
 * library as read back by a fresh store. The sample units cover a specification, a body, a subunit
 * and a main program that depend on one another.
 */
#include "stand-ins/compiler.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/store.h"
#include "stand-ins/kit_fixture.h"

namespace standins {
namespace {

using testing::Kit;
using testing::sample;
using testing::Words;

TEST(StandInCompiler, EntersUnitsBodiesAndSubunitsAndWritesObjects) {
  Kit k;
  sample(k);
  // The order matters: p.adb needs q and the specification of p, p-run.adb needs the body of p,
  // and main.adb needs p.
  for (const char* file : {"q.ads", "p.ads", "p.adb", "p-run.adb", "main.adb"})
    ASSERT_EQ(k.ada({"-q", file}), 0) << file << k.out.str();
  EXPECT_EQ(k.out.str(), "");
  // Opens the library from its file, so the checks see what was saved and not what the compiler
  // held in memory.
  auto store = k.library();
  EXPECT_EQ(store->main_header().default_compiler, "C:\\KIT\\ada");
  library::UnitEntry* p = store->find_unit_anywhere("p");
  ASSERT_TRUE(p && p->body);
  EXPECT_TRUE(p->needs_body);
  EXPECT_EQ(p->body->source_file, "p.adb");
  ASSERT_EQ(p->body->dependencies.size(), 1u);
  EXPECT_EQ(p->body->dependencies[0].target->unit_name, "q");
  ASSERT_EQ(p->body->subunits.size(), 1u);
  EXPECT_EQ(p->body->subunits[0]->unit_name, "p.run");
  library::UnitEntry* main = store->find_unit_anywhere("main");
  ASSERT_TRUE(main && main->body);
  EXPECT_TRUE(main->can_be_main);
  for (const char* object : {"q.obj", "p.obj", "p_run.obj", "main.obj"})
    EXPECT_TRUE(k.fs.exists(object)) << object;
}

TEST(StandInCompiler, RecompiledSpecificationMakesDependentsObsolete) {
  Kit k;
  sample(k);
  for (const char* file : {"q.ads", "p.ads", "p.adb", "p-run.adb", "main.adb"}) k.ada({file});
  ASSERT_EQ(k.ada({"q.ads"}), 0);
  auto store = k.library();
  EXPECT_TRUE(store->find_unit_anywhere("p")->body->obsolete);  // p's body withs q
  // The specification of p does not name q, so only the body is affected.
  EXPECT_FALSE(store->find_unit_anywhere("p")->obsolete);
  EXPECT_FALSE(store->find_unit_anywhere("q")->obsolete);
  // A recompiled body makes its subunits obsolete.
  ASSERT_EQ(k.ada({"p.adb"}), 0);
  // The earlier store still holds the state before this compilation, so the library is read again.
  store = k.library();
  EXPECT_FALSE(store->find_unit_anywhere("p")->body->obsolete);
  EXPECT_TRUE(store->find_unit_anywhere("p")->body->subunits[0]->body->obsolete);
}

TEST(StandInCompiler, ErrorsExitWithOne) {
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"missing.adb", "ada: can't read source file 'missing.adb'\n"},
                        Case{"empty.adb", "ada: no compilation unit in 'empty.adb'\n"},
                        Case{"lonely.adb", "ada: lonely.adb: no specification of 'lonely' in the library\n"},
                        Case{"withs.ads", "ada: withs.ads: unit 'nosuch' is not in the library\n"},
                        Case{"orphan.adb", "ada: orphan.adb: the body of 'nobody' is not in the library\n"}}) {
    // A fresh kit for each case keeps the messages and the library of one from reaching the next.
    Kit k;
    k.fs.put("empty.adb", "-- nothing\n");
    k.fs.put("lonely.adb", "package body Lonely is end;");
    // Ada.Text_IO is accepted as predefined although the library lacks it, so the message names
    // only nosuch.
    k.fs.put("withs.ads", "with Ada.Text_IO, Nosuch; package W is end;");
    k.fs.put("orphan.adb", "separate (Nobody) procedure X is begin null; end;");
    EXPECT_EQ(k.ada({c.file}), 1) << c.file;
    EXPECT_EQ(k.out.str(), c.message);
  }
}

TEST(StandInCompiler, LibraryOptionAndZonAnswer) {
  Kit k;
  k.fs.put("q.ads", "package Q is end Q;");
  ASSERT_EQ(k.ada({"-L", "other.lib", "q.ads"}), 0);
  EXPECT_TRUE(k.fs.exists("other.lib"));
  EXPECT_FALSE(k.fs.exists("ada.lib"));
  ASSERT_EQ(k.ada({"-E", "answer"}), 0);
  // The directory loses its trailing backslash after "bin = " but keeps it before the file name.
  EXPECT_EQ(k.fs.contents("answer"), "bin = C:\\KIT\r\nC:\\KIT\\zon.def\r\n");
}

}  // namespace
}  // namespace standins
