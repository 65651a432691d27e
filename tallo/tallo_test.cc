/*
 * Runs the lister in-process on a fake file system and compares its whole output. Listing and
 * messages go to one string stream in the fixtures, so the expected texts also fix where a report
 * falls between listing lines. TalloTest writes a sound library with a linked one before each
 * test, while DamagedLibraryTest stores bytes put together by hand. Each run gets a new Store, so
 * what it lists has been read back from the stored file.
 */
#include "tallo/tallo.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "library/messages.h"
#include "library/test_support.h"

namespace tallo {
namespace {

using library::DateStamp;
using library::UnitEntry;
using library::testing::depend;

// ada.lib: alpha (generic package with a body and a subunit), beta (a main
// subprogram with augmented objects), gamma (an obsolete task body); alpha
// depends on io of the linked library lib1\ada.lib.
class TalloTest : public ::testing::Test {
 protected:
  // Any creator but 1 makes the lister show users; 2 is also ann's number in the user list below.
  void SetUp() override { write_fixture(2); }

  // Can be called again within a test to write both libraries anew with another creator, as the
  // test without users does.
  void write_fixture(int16_t created_by) {
    fs.make_directory("lib1");
    library::Store linked(fs, env, messages);
    linked.create_library("lib1\\ada.lib", library::fresh_header(DateStamp{}));
    UnitEntry* io = linked.main_library()->new_unit();
    io->unit_name = "io";
    linked.main_library()->add_unit(io);
    // The linked library must be on the file system before the main store loads its links, or io
    // could not be found for alpha.
    linked.write_library(true);

    library::Store store(fs, env, messages);
    // Day 40588 is Jan 1 1970, and 3723 seconds are 1 hour, 2 minutes and 3 seconds, hence
    // 01:02:03 in the listings.
    library::LibraryHeader h = library::fresh_header(DateStamp{40588, 3723, 0});
    h.title = "Demo";
    h.note = "A note";
    h.created_by = created_by;
    h.updated = DateStamp{40589, 0, 0};
    h.updated_by = 3;
    h.locked = true;
    h.locked_on = DateStamp{40590, 60, 0};
    h.last_linker_name = "L3";
    h.last_file_name = "F3";
    h.default_compiler = "ada";
    h.config_file = "x.cfg";
    h.aux_directory = "aux\\";
    h.max_file_name = 12;
    // The number places each text in the link command: 0 comes before <obj>, 2 between <obj> and
    // <lib>, 4 after <lib>.
    h.link_augments = {{0, "pre"}, {2, "post"}, {4, "graph.lib"}};
    store.create_library("ada.lib", h);
    store.add_link(library::Store::new_link("lib1\\", "ada.lib"));
    // Makes the linked units known to this store, which the lookup of io further down relies on.
    store.load_linked_libraries(false);
    library::LoadedLibrary& lib = *store.main_library();
    // User 3 has an empty name, so by-clauses show the number 7 in its place and an empty second
    // field: <7, >.
    lib.user_list = {{2, -1, "ann", -1, "dev"}, {3, 7, "", -1, ""}};

    UnitEntry* alpha = unit(lib, "alpha", library::KIND_PACKAGE);
    alpha->generic = true;
    // With this flag set the full listing has no "No spec initialization." line; beta leaves it
    // unset and gets one.
    alpha->has_spec_init = true;
    alpha->source_directory = "src\\";
    alpha->source_file = "alpha.ads";
    alpha->entered_by = 2;
    // The body must exist before its dependencies and subunits are filled in below.
    alpha->body = std::make_unique<library::BodyEntry>();
    alpha->body->source_directory = "src\\";
    alpha->body->source_file = "alpha.adb";
    UnitEntry* beta = unit(lib, "beta", library::KIND_SUBPROGRAM);
    // beta needs a body and has none, and its listing ends in "No body."; gamma is left without
    // needs_body and ends in "Body is optional."
    beta->can_be_main = beta->uses_tasking = beta->uses_debugger = beta->needs_body = true;
    beta->entered_by = 2;
    beta->changed_by = 3;
    // Only the first three show in the listing, each in a field four wide, and only with -D.
    beta->ordinals = {1, -2, 300, 4};
    beta->object_augments = {{0, "x.obj"}, {2, "y.obj"}};
    UnitEntry* gamma = unit(lib, "gamma", library::KIND_TASK_BODY);
    gamma->obsolete = gamma->has_spec_init = true;
    // Twelve days after the other units, which makes gamma the newest and puts it first under -t.
    gamma->changed = DateStamp{40600, 0, 0};
    depend(gamma->dependencies, alpha);
    depend(alpha->dependencies, beta);
    // The last argument of 1 shows as a star after the name, as in "io*"; beta above goes without
    // and shows plain.
    depend(alpha->dependencies, store.find_unit_anywhere("io"), 1);
    depend(alpha->body->dependencies, beta, 1);
    // Not passed to add_unit(): the subunit hangs on alpha's body alone, so it prints inside alpha
    // and has no line of its own in the plain listing.
    UnitEntry* sub = lib.new_unit();
    sub->unit_name = "alpha.sub";
    sub->unit_kind = library::KIND_SUBPROGRAM;
    sub->source_file = "alpha-sub.ads";
    // A zero stamp prints as Tue Nov 16 1858 00:00:00, which tells the subunit's dates from those
    // of the other units.
    sub->entered = sub->changed = DateStamp{};
    sub->body = std::make_unique<library::BodyEntry>();
    sub->body->source_file = "alpha-sub.adb";
    depend(sub->body->dependencies, beta);
    alpha->body->subunits.push_back(sub);
    store.write_library(true);
  }

  // Units named after their file names; entered and changed on
  // Thu Jan  1 1970 01:02:03.
  static UnitEntry* unit(library::LoadedLibrary& lib, const std::string& name, int kind) {
    UnitEntry* u = lib.new_unit();
    u->unit_name = name;
    u->unit_kind = kind;
    u->source_file = name + ".ada";
    // A name before :: is looked up among namespaces and types only, so this is the struct below
    // and not the parameter lib.
    u->internal_link_name = lib::upper(name);
    u->host_file_name = name + ".obj";
    u->host_body_file_name = name + "b.obj";
    u->entered = u->changed = DateStamp{40588, 3723, 0};
    lib.add_unit(u);
    return u;
  }

  struct lib {
    static std::string upper(std::string s) {
      // Only a to z change, by the distance of 32 between the two cases in ASCII; other bytes stay
      // as they are.
      for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
      return s;
    }
  };

  int tallo(std::vector<std::string> args) {
    // Drops the output of the fixture and of earlier calls, so a test may call this several times
    // and compare each run alone.
    out.str("");
    library::Store store(fs, env, messages);
    return run(args, store, out);
  }

  // Declared ahead of messages, which is built on it: members are initialised in the order of
  // declaration.
  std::ostringstream out;
  library::Messages messages{"tallo", out};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
};

// Each level of subunits moves the text six columns to the right: alpha stands at 0, its body's
// lines at 4, alpha.sub at 6. The blank after "Subunits:" is part of the output.
const char* const kAlphaInFull = R"(Generic Package alpha
  Source file name is "src\alpha.ads".
  Internal link name is "ALPHA".
  Host system file name is "alpha.obj".
  Host system body file name is "alphab.obj".
  Entered on Thu Jan  1 1970 01:02:03 by <ann, dev>.
  Changed on Thu Jan  1 1970 01:02:03.
  Dependent on: beta io*
  Body is defined.
    Body source file name is "src\alpha.adb".
    No body initialization.
    Dependent on: beta*
    Subunits: 
      Subprogram alpha.sub
        Source file name is "alpha-sub.ads".
        Internal link name is "".
        Host system file name is "".
        Host system body file name is "".
        No spec initialization.
        Entered on Tue Nov 16 1858 00:00:00.
        Changed on Tue Nov 16 1858 00:00:00.
        No dependencies.
        Body is defined.
          Body source file name is "alpha-sub.adb".
          No body initialization.
          Dependent on: beta
)";

// Entered by user 2 and changed by user 3, so both forms of the by-clause appear. The ordinals are
// absent because -l does not turn on debug_view.
const char* const kBetaInFull = R"(Subprogram beta
  Source file name is "beta.ada".
  Internal link name is "BETA".
  Host system file name is "beta.obj".
  Host system body file name is "betab.obj".
  Can be main program.
  Uses tasking.
  Uses debugger.
  No spec initialization.
  Entered on Thu Jan  1 1970 01:02:03 by <ann, dev>.
  Changed on Thu Jan  1 1970 01:02:03 by <7, >.
  Augmented object: x.obj <obj> y.obj
  No dependencies.
  No body.
)";

// No user was set for gamma, so its date lines carry no by-clause even though the library has
// users.
const char* const kGammaInFull = R"(Task Body gamma (obsolete)
  Source file name is "gamma.ada".
  Internal link name is "GAMMA".
  Host system file name is "gamma.obj".
  Host system body file name is "gammab.obj".
  Entered on Thu Jan  1 1970 01:02:03.
  Changed on Tue Jan 13 1970 00:00:00.
  Dependent on: alpha
  Body is optional.
)";

// Sorted by name, which here is also the order in which the fixture adds the units.
const char* const kUnitLines = "Generic Package alpha\nSubprogram beta\nTask Body gamma (obsolete)\n";

// The title stands in the heading where a library without one shows its file name. The lock line
// has no by-clause, as the fixture sets no user for it.
const char* const kHeaderBlock = R"(Demo:
A note

Library version 11.
Generated for target i8086 msdos.
Library created on Thu Jan  1 1970 01:02:03 by <ann, dev>.
Library updated on Fri Jan  2 1970 00:00:00 by <7, >.
Library locked  on Sat Jan  3 1970 00:01:00.
Last linker name used "L3".
Last file name used "F3".
Default compiler name "ada".
Config file "x.cfg".
Aux file directory name "aux\".
Augmented link command: pre <obj> post <lib> graph.lib

)";

// One run for each option or pair. Under -a the linked library comes before the main one, and each
// is followed by the dashes. A query's hits merge with the named units before sorting: `-d gamma
// beta` finds alpha and prints alpha, then beta. `-w beta` names alpha once, although its body and
// its subunit's body depend on beta too.
TEST_F(TalloTest, ListingsByOption) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, kUnitLines},
      {{"-l"}, std::string(kAlphaInFull) + kBetaInFull + kGammaInFull},
      {{"-o", "fd"},
       "Generic Package alpha\n  Source file name is \"src\\alpha.ads\".\n  Dependent on: beta io*\n"
       "Subprogram beta\n  Source file name is \"beta.ada\".\n  No dependencies.\n"
       "Task Body gamma (obsolete)\n  Source file name is \"gamma.ada\".\n  Dependent on: alpha\n"},
      {{"-h"}, std::string(kHeaderBlock) + kUnitLines},
      {{"-k"}, std::string("Links to:\n  lib1\\ada.lib\n\n") + kUnitLines},
      {{"-a"}, std::string("lib1\\ada.lib:\n\nPackage io\n\n----------\n\nDemo:\nA note\n\n") + kUnitLines +
                   "\n----------\n\n"},
      // beta was added to the table after alpha, so it heads their chain.
      {{"-t"}, "Task Body gamma (obsolete)\nSubprogram beta\nGeneric Package alpha\n"},
      {{"-d", "ALPHA"}, "Subprogram beta\nPackage io\n"},
      {{"-d", "gamma", "beta"}, "Generic Package alpha\nSubprogram beta\n"},
      {{"-w", "beta"}, "Generic Package alpha\n"},
      {{"-w", "io", "gamma"}, "Generic Package alpha\nTask Body gamma (obsolete)\n"},
      {{"-o", "d", "gamma"}, "Task Body gamma (obsolete)\n  Dependent on: alpha\n"},
      {{"-D", "-o", "m", "beta"},
       "Subprogram beta\n  Can be main program.\n  Uses tasking.\n  Uses debugger.\n  No spec initialization.\n"
       "  Ordinals:   1  -2 300\n  Augmented object: x.obj <obj> y.obj\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tallo(c.args), 0);
    EXPECT_EQ(out.str(), c.expected) << ::testing::PrintToString(c.args);
  }
}

// Errors that leave something to list. A bare -d is still a query and prints no units, while a
// bare -w is only reported and the full listing follows. Of the arguments "" and "-", the first is
// looked up as a unit name and the second is ignored.
TEST_F(TalloTest, ReportsAndGoesOn) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"-xz"}, std::string("tallo: illegal option \"x\"\ntallo: illegal option \"z\"\n") + kUnitLines},
      {{"-lx", "beta"}, std::string("tallo: illegal option \"x\"\n") + kBetaInFull},
      {{"-o", "fq", "beta"}, "tallo: illegal listing option \"q\"\nSubprogram beta\n  Source file name is \"beta.ada\".\n"},
      {{"-o"}, std::string("tallo: Missing listing option argument\n") + kUnitLines},
      {{"-L"}, std::string("tallo: Missing library name argument\n") + kUnitLines},
      {{"-d"}, "tallo: Missing dependency name argument\n"},
      {{"-w"}, std::string("tallo: Missing with unitname argument\n") + kUnitLines},
      {{"nosuch", "beta"}, "tallo: \"nosuch\" is not in the library\nSubprogram beta\n"},
      {{"-d", "beta"}, "tallo: \"beta\" has no dependencies\n"},
      {{"-d", "nosuch"}, "tallo: \"nosuch\" is not in the library\n"},
      {{"-w", "gamma"}, "tallo: Nothing depends on \"gamma\"\n"},
      {{"", "-", "beta"}, "tallo: \"\" is not in the library\nSubprogram beta\n"},
  };
  for (const Case& c : cases) {
    // Even a unit that is not found leaves the exit code at 0.
    EXPECT_EQ(tallo(c.args), 0);
    EXPECT_EQ(out.str(), c.expected) << ::testing::PrintToString(c.args);
  }
}

// A file that is not there makes run() return 1 itself. One that is there but holds no library
// raises StoreFatal, which run() lets through to its caller after the message is out.
TEST_F(TalloTest, UnreadableLibraryEndsWithExitOne) {
  EXPECT_EQ(tallo({"-L", "missing.lib"}), 1);
  EXPECT_EQ(out.str(), "tallo: cannot read program library \"missing.lib\"\n");
  fs.put("text.lib", "not a library\r\n");
  EXPECT_THROW(tallo({"-L", "text.lib"}), library::StoreFatal);
  EXPECT_EQ(out.str(), "tallo: not a library file \"text.lib\"\n");
}

TEST_F(TalloTest, MissingLinkedLibraryLeavesUnknownTargets) {
  fs.remove("lib1\\ada.lib");
  // Naming alpha selects the unit listing, so -h prints no header block and -a adds no libraries.
  // Both messages come from opening the library and therefore stand before the first unit, and io
  // shows as UNKNOWN.
  EXPECT_EQ(tallo({"-o", "d", "alpha", "-h", "-a"}), 0);
  EXPECT_EQ(out.str(),
            "tallo: missing library \"lib1\\ada.lib\"\n"
            "tallo: missing non-local dependency \"io\"\n"
            "Generic Package alpha\n  Dependent on: beta UNKNOWN\n");
}

TEST_F(TalloTest, HeaderOfLinkedLibraryIsReadAfresh) {
  EXPECT_EQ(tallo({"-a", "-h"}), 0);
  std::string text = out.str();
  // The linked library is listed first, so the text before the first dashes is its part.
  std::string linked = text.substr(0, text.find("----------"));
  // Stops before the linker line to compare just the heading, version, target and dates. The zero
  // stamps show that these come from the linked library's own header and not from the main one.
  EXPECT_EQ(linked.substr(0, linked.find("Last linker")),
            "lib1\\ada.lib:\n\nLibrary version 11.\nGenerated for target i8086 msdos.\n"
            "Library created on Tue Nov 16 1858 00:00:00.\nLibrary updated on Tue Nov 16 1858 00:00:00.\n");
}

TEST_F(TalloTest, LibraryWithoutUsersShowsNoByClausesTitleOrLock) {
  // The user list, title, note and lock are all written again; the creator number 1 alone must
  // keep them out of the listing.
  write_fixture(1);
  EXPECT_EQ(tallo({"-h", "-o", "t", "beta"}), 0);
  EXPECT_EQ(out.str(),
            "Subprogram beta\n  Entered on Thu Jan  1 1970 01:02:03.\n  Changed on Thu Jan  1 1970 01:02:03.\n");
  EXPECT_EQ(tallo({"-h"}), 0);
  // The lock line would stand just before "Last linker", so the compared part also proves that it
  // is missing.
  EXPECT_EQ(out.str().substr(0, out.str().find("Last linker")),
            "ada.lib:\n\nLibrary version 11.\nGenerated for target i8086 msdos.\n"
            "Library created on Thu Jan  1 1970 01:02:03.\nLibrary updated on Fri Jan  2 1970 00:00:00.\n");
}

}  // namespace
}  // namespace tallo

namespace tallo {
namespace {

using library::testing::Bytes;

// Feeds the lister library files that a Store would not write, to check that damage ends in a
// report and not in endless output or recursion.
class DamagedLibraryTest : public ::testing::Test {
 protected:
  // Unlike TalloTest's helper this does not clear `out`, so a test that runs it twice would see
  // both outputs.
  int tallo(const std::string& bytes, std::vector<std::string> args) {
    fs.put("ada.lib", bytes);
    library::Store store(fs, env, messages);
    return run(args, store, out);
  }
  std::ostringstream out;
  library::Messages messages{"tallo", out};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
};

TEST_F(DamagedLibraryTest, SubunitListLeadingBackEndsTheListing) {
  Bytes b;
  b.header(11).i(library::CODE_UNIT).unit(11, 1, "p").i(library::CODE_END);
  // p is unit number 1 and its body's subunit list refers to unit 1, so p is its own subunit.
  b.i(library::CODE_BODY).body(11).i(library::CODE_END).i(library::CODE_UNIT_REF).i(1).i(library::CODE_END);
  b.i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END);
  EXPECT_EQ(tallo(b.out, {"-o", "b"}), 0);
  // The heading of the subunit list is already printed when the loop is noticed, so the report
  // comes after it.
  EXPECT_EQ(out.str(),
            "Package p\n  Body is defined.\n    Subunits: \n"
            "tallo: bad library, subunits lead back or nest too deeply at \"p\"\n");
}

TEST_F(DamagedLibraryTest, DeeplyNestedSubunitsStopWithAReport) {
  Bytes b;
  b.header(11).i(library::CODE_UNIT).unit(11, 1, "p").i(library::CODE_END).i(library::CODE_BODY).body(11);
  b.i(library::CODE_END);
  // Deeper than the lister follows, yet the file itself still loads: the run returns 0 and prints
  // the upper levels.
  const int depth = 150;
  for (int n = 0; n < depth; ++n)
    b.i(library::CODE_SUBUNIT).unit(11, 0, "s" + std::to_string(n)).i(library::CODE_END).i(library::CODE_BODY)
        .body(11).i(library::CODE_END);
  // One end for the subunit list of each of the 150 nested units and one for p's, 151 in all,
  // hence <=.
  for (int n = 0; n <= depth; ++n) b.i(library::CODE_END);
  b.i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END);
  EXPECT_EQ(tallo(b.out, {"-o", "b"}), 0);
  std::string text = out.str();
  // s0 is indented by 6 and each level adds 6, so s99 stands at 600. It is the last one printed;
  // s100 is named only in the report.
  EXPECT_NE(text.find(std::string(100 * 6, ' ') + "Package s99\n"), std::string::npos);
  EXPECT_EQ(text.find("Package s100\n"), std::string::npos);
  EXPECT_NE(text.find("tallo: bad library, subunits lead back or nest too deeply at \"s100\"\n"), std::string::npos);
}

}  // namespace
}  // namespace tallo

namespace tallo {
namespace {

TEST_F(DamagedLibraryTest, SharedSubunitsArePrintedOnce) {
  // Unit n lists units n+1 and n+2 as its subunits: printed as a tree the
  // listing would grow like the Fibonacci numbers.
  const int count = 60;
  Bytes b;
  b.header(11);
  // Written from the highest number down, so the units a subunit list refers to already stand
  // earlier in the file.
  for (int n = count; n >= 1; --n) {
    b.i(library::CODE_UNIT).unit(11, n, "u" + std::to_string(n)).i(library::CODE_END).i(library::CODE_BODY).body(11);
    b.i(library::CODE_END);
    // The minimum keeps references within the file: u59 lists only u60, and u60 lists nothing.
    for (int s = n + 1; s <= std::min(n + 2, count); ++s) b.i(library::CODE_UNIT_REF).i(s);
    b.i(library::CODE_END);
  }
  b.i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END).i(library::CODE_END);
  EXPECT_EQ(tallo(b.out, {"-o", "b", "u1"}), 0);
  std::string text = out.str();
  EXPECT_NE(text.find("Package u60\n"), std::string::npos);
  // A tree would print u60 about 1.5 million million times, once for each path from u1. Printed
  // once each, the units stay below four lines apiece, 240 in all, with the reports included.
  EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 4 * count);
  // u60 is first printed under u59; u58 then lists it again, and this second visit gives the
  // report.
  EXPECT_NE(text.find("tallo: bad library, subunits lead back or nest too deeply at \"u60\"\n"), std::string::npos);
}

}  // namespace
}  // namespace tallo

namespace tallo {
namespace {

// A name in UTF-8 and one in the code page: in the UTF-8 text mode the
// first shows as it is and the second's byte as its CP437 glyph; by
// default both are written byte for byte.
TEST(TalloCharset, NamesShowAsUtf8InTheUtf8Mode) {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  {
    // The block ends this store before the listings begin, so each of them reads the names back
    // from the written file.
    library::Messages messages("tallo", std::cout);
    library::Store store(fs, env, messages);
    store.create_library("ada.lib", library::fresh_header(library::DateStamp{}));
    library::UnitEntry* u = store.main_library()->new_unit();
    // The bytes C3 A9 are é and CE B1 are α in UTF-8, so this name is valid as a whole.
    u->unit_name = "caf\xC3\xA9_\xCE\xB1";
    u->unit_kind = library::KIND_PACKAGE;
    // Byte 82 is é in CP437 but cannot start a UTF-8 character, while C3 A9 in the same name can.
    // The name thus shows that the text is judged piece by piece, giving "été" and not a
    // conversion of the whole.
    u->source_file = "\x82t\xC3\xA9.ada";
    store.main_library()->add_unit(u);
    store.write_library(true);
  }
  // Takes a new store and stream for each character set, so that the two listings differ in
  // nothing else.
  auto listing = [&](dos::Charset charset) {
    std::ostringstream out;
    library::Messages messages("tallo", out);
    library::Store store(fs, env, messages);
    run({"-o", "f"}, store, out, charset);
    return out.str();
  };
  const std::string utf8 = listing(dos::Charset::utf8);
  EXPECT_NE(utf8.find("Package café_α"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("Source file name is \"été.ada\""), std::string::npos) << utf8;
  // The same bytes as were stored must come out, with no conversion of either é.
  const std::string bytes = listing(dos::Charset::cp437);
  EXPECT_NE(bytes.find("Source file name is \"\x82t\xC3\xA9.ada\""), std::string::npos) << bytes;
}

}  // namespace
}  // namespace tallo
