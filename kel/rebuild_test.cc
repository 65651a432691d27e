/*
 * Checks the word scanner on short sources, then whole rebuilds over a fake file system and a
 * recording terminal. Each rebuild test puts sources in place, calls reconstruct and looks at the
 * links, cells, table and messages it leaves. Some run reconstruct twice on one state, because the
 * second run starts from the known units and not from the table's first unit.
 */
#include "kel/rebuild.h"

#include <gtest/gtest.h>

#include "kel/source_scanner.h"
#include "kel/test_support.h"

namespace kel {
namespace {

using testing::dos_text;

// Semicolons have a class but are written here as ";", so the expected lists show where clauses
// end.
std::vector<std::string> words_of(const std::string& source) {
  SourceScanner scanner(dos::split_text(source).lines);
  std::vector<std::string> words;
  for (WordClass k = scanner.next_word(); k != WordClass::end_of_source; k = scanner.next_word())
    words.push_back(k == WordClass::semicolon ? ";" : scanner.word());
  return words;
}

TEST(SourceScannerTest, SkipsCommentsParenthesesAndStrings) {
  using V = std::vector<std::string>;
  EXPECT_EQ(words_of("with A; -- with B;\r\nuse A;"), (V{"with", "A", ";", "use", "A", ";"}));
  // The parentheses nest, and nothing inside either pair comes out as a word. This lets the stub
  // search reach "separate" past a parameter list.
  EXPECT_EQ(words_of("procedure P (X : in Integer; Y : T (1 .. 2)) is separate;"),
            (V{"procedure", "P", "is", "separate", ";"}));
  // The dashes stand inside a string and open no comment; otherwise the clause for C would be
  // lost.
  EXPECT_EQ(words_of("with A; S : String := \"-- with B\"; with C;"),
            (V{"with", "A", ";", "S", "String", ";", "with", "C", ";"}));
  // The quote in a character literal opens no string, so Y is still read.
  EXPECT_EQ(words_of("X := '\"'; Y"), (V{"X", ";", "Y"}));
  EXPECT_EQ(words_of("E := \"\"; procedure Q is separate;"), (V{"E", ";", "procedure", "Q", "is", "separate", ";"}));
  // A single minus sign is dropped, joining what stands around it.
  EXPECT_EQ(words_of("A-B Text_IO.Put_Line x2"), (V{"AB", "Text_IO.Put_Line", "x2"}));
  // A dotted name is one name; a dot not followed by a name ends it.
  EXPECT_EQ(words_of("with Ada.Text_IO, Shapes.Circles;"), (V{"with", "Ada.Text_IO", "Shapes.Circles", ";"}));
  EXPECT_EQ(words_of("X. Y;Z.\r\nW"), (V{"X", "Y", ";", "Z", "W"}));
  EXPECT_EQ(words_of("F (a,\r\n b) G"), (V{"F", "G"}));
  // An open parenthesis runs to the end of the source, and the scanner still ends.
  EXPECT_EQ(words_of("with A (unclosed"), (V{"with", "A"}));
  // An open string ends with its line, its last letter coming out as a word; B on the next line is
  // read as usual.
  EXPECT_EQ(words_of("with \"unclosed\r\nB"), (V{"with", "d", "B"}));
}

struct Fixture {
  ShellState state;
  dos::FakeFileSystem fs;
  testing::RecordingTty tty;
  TreeBuilder builder{fs, tty, state};
  Fixture() {
    // Set by hand since no configuration is read; source_name appends them to the file names.
    state.config.spec_ext = ".ADS";
    state.config.body_ext = ".ADB";
  }
  UnitNode& unit(const std::string& name) { return testing::add_unit(state, name); }
  std::vector<std::string> names(const std::vector<WithLink>& links) {
    std::vector<std::string> v;
    // "/" marks a unit named by bodies alone, "#" one that a spec names.
    for (const auto& l : links) v.push_back(l.unit->name + (l.from_body ? "/" : "#"));
    return v;
  }
  std::vector<std::string> names(const std::deque<UnitNode*>& units) {
    std::vector<std::string> v;
    for (const auto* u : units) v.push_back(u->name);
    return v;
  }
};

using Names = std::vector<std::string>;

TEST(RebuildTest, WithClausesOfAProcedureBody) {
  Fixture f;
  // With no unit known yet, reconstruct takes the table's first unit as root, so MAIN is added
  // before any other.
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADB", dos_text({"-- the main program", "with TEXT_IO, My_Pkg;", "use TEXT_IO;", "procedure MAIN is",
                                 "begin", "   null;", "end MAIN;"}));
  f.builder.reconstruct();
  EXPECT_EQ(f.names(main.withs.links()), (Names{"TEXT_IO/", "My_Pkg/"}));
  // MAIN.ADS and the sources of both withed units do not exist, and a missing source writes
  // nothing. The use clause adds no name either.
  EXPECT_EQ(f.tty.output,
            " reconstruct KEL tree from Ada source code\r\n"
            " reading MAIN.ADB (check subunits)\r\n"
            "  TEXT_IO\r\n"
            "  My_Pkg\r\n");
  EXPECT_EQ(main.cell(kBodyEdit), Status::done);  // the body exists
  ASSERT_EQ(f.state.units.size(), 3u);  // units found in sources join the table
  EXPECT_EQ(f.state.units.at(2)->spec_file, "My_Pkg");
}

TEST(RebuildTest, PartsWithoutSourceAndPredefinedUnitsAreNotApplicable) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADB", dos_text({"with Ada.Text_IO, Text_IO, Greetings, Shapes.Circles, Missing;",
                                 "procedure Main is begin null; end;"}));
  f.fs.put("Greetings.ADS", "package Greetings is end;");
  f.fs.put("shapes-circles.ads", "package Shapes.Circles is end;");
  f.fs.put("shapes-circles.adb", "package body Shapes.Circles is end;");
  main.cell(kSpecCompile) = Status::done;  // a status already known stays
  f.builder.reconstruct();
  EXPECT_EQ(f.names(main.withs.links()), (Names{"Ada.Text_IO/", "Text_IO/", "Greetings/", "Shapes.Circles/", "Missing/"}));
  // The body stands without a spec: nothing to edit or compile there.
  EXPECT_EQ(main.cell(kSpecEdit), Status::na);
  EXPECT_EQ(main.cell(kSpecCompile), Status::done);
  EXPECT_EQ(main.cell(kBodyCompile), Status::none);
  auto cells = [&](const std::string& name) {
    const UnitNode* u = f.state.units.find_unit(name);
    std::string s;
    // One digit for each column's status: 0 is none, 1 done and 3 not applicable.
    for (int c = 1; c <= kColumns; ++c) s += "0123"[static_cast<int>(u->cell(c))];
    return s;
  };
  EXPECT_EQ(cells("Ada.Text_IO"), "3333333333");
  // The lookup ignores case: the source spells it Text_IO. It is a unit apart from Ada.Text_IO.
  EXPECT_EQ(cells("text_io"), "3333333333");
  EXPECT_EQ(cells("Greetings"), "1003330000");  // whole name, no 8-character cut
  // Both sources exist, so the two edit cells, columns 1 and 4, are done and the rest stay open.
  EXPECT_EQ(cells("Shapes.Circles"), "1001000000");
  EXPECT_EQ(cells("Missing"), "0000000000");  // a unit of the program not written yet
  // The dot becomes a hyphen in the file name, which is how the two shapes-circles sources were
  // found.
  EXPECT_EQ(f.state.units.find_unit("Shapes.Circles")->body_file, "Shapes-Circles");
}

TEST(RebuildTest, StubsOfBodies) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  // T is no stub, as a lone "body" starts no declaration. Local is none either: its words run into
  // a semicolon before any "separate".
  f.fs.put("MAIN.ADB", dos_text({"with A;", "procedure Main is", "   procedure P (X : Integer) is separate;",
                                 "   task body T is separate;", "   package body Pkg is separate;",
                                 "   function F return Boolean is separate;", "   procedure Local is begin null; end;",
                                 "begin null; end Main;"}));
  // The context scan passes over "separate (Main)" and goes on to the with clause, since it stops
  // at the first unit keyword.
  f.fs.put("P.ADB", dos_text({"separate (Main)", "with B;", "procedure P (X : Integer) is begin null; end P;"}));
  // The context scan stops at "package" and the stub scan starts on the word after it. It skips
  // "body" and Pkg, then finds Inner.
  f.fs.put("PKG.ADB", dos_text({"package body Pkg is", "   procedure Inner is separate;", "end Pkg;"}));
  f.builder.reconstruct();
  EXPECT_EQ(f.names(main.subunits), (Names{"F", "Pkg", "P"}));  // reverse order of the body
  UnitNode& pkg = *main.subunits[1];
  EXPECT_EQ(f.names(pkg.subunits), (Names{"Inner"}));  // never its own subunit
  UnitNode& p = *main.subunits[2];
  EXPECT_EQ(f.names(p.withs.links()), (Names{"B/"}));
  EXPECT_NE(f.tty.output.find("  subunit: P\r\n"), std::string::npos);
  // The depth-first order: a unit, its subunits' subtrees, then its withs.
  Names known;
  for (UnitNode* u : f.state.known.units()) known.push_back(u->name);
  // A comes last although MAIN.ADB names it first: withs wait until the subunits and what hangs
  // below them are done, so even B, withed by P, is entered earlier.
  EXPECT_EQ(known, (Names{"MAIN", "F", "Pkg", "Inner", "P", "B", "A"}));
}

TEST(RebuildTest, SpecAndBodyWithsCombine) {
  Fixture f;
  UnitNode& u = f.unit("U");
  f.fs.put("U.ADS", dos_text({"with X, Y;", "package U is end U;"}));
  f.fs.put("U.ADB", dos_text({"with Z, x;", "package body U is end U;"}));
  f.builder.reconstruct();
  // X is named by both sources but keeps one link in its first place. The spec came first, so the
  // link stays "#", and the name shows the spelling read last.
  EXPECT_EQ(f.names(u.withs.links()), (Names{"x#", "Y#", "Z/"}));
  EXPECT_EQ(u.cell(kSpecEdit), Status::done);
  EXPECT_EQ(u.cell(kBodyEdit), Status::done);
}

TEST(RebuildTest, SubunitCheckOffKeepsTheSubunitsFound) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADB", dos_text({"procedure Main is procedure S is separate; begin null; end;"}));
  f.builder.reconstruct();
  ASSERT_EQ(main.subunits.size(), 1u);
  main.check_subunits = false;
  // The stub is gone from the source, yet S must stay: with the check off the stub scan, which
  // would clear the list, does not run.
  f.fs.put("MAIN.ADB", dos_text({"procedure Main is begin null; end;"}));
  f.tty.output.clear();
  f.builder.reconstruct();
  EXPECT_EQ(f.names(main.subunits), (Names{"S"}));
  // Covers both the "(check subunits)" note and the lines that announce a stub, in the second run
  // alone.
  EXPECT_EQ(f.tty.output.find("subunit"), std::string::npos);
  EXPECT_NE(f.tty.output.find(" reading MAIN.ADB\r\n"), std::string::npos);
}

TEST(RebuildTest, RebuildingAgainGivesTheSameTree) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADB", dos_text({"with A, B; procedure Main is procedure S is separate; begin null; end;"}));
  f.fs.put("A.ADS", dos_text({"with B; package A is end;"}));
  // Entering a unit that is already known does nothing, which is what ends the cycle.
  f.fs.put("B.ADS", dos_text({"with A; package B is end;"}));  // a cycle of withs
  f.builder.reconstruct();
  std::string first = f.tty.output;
  // Holds node pointers, so the later comparison asks for the same nodes in the same order, not
  // just equal names.
  std::vector<UnitNode*> known = f.state.known.units();
  f.tty.output.clear();
  f.builder.reconstruct();
  EXPECT_EQ(f.tty.output, first);  // each source scanned once again
  EXPECT_EQ(f.state.known.units(), known);
  EXPECT_EQ(f.state.units.size(), known.size());
  EXPECT_EQ(f.names(main.withs.links()), (Names{"A/", "B/"}));
}

// Sources whose with clauses make a chain 50,000 units deep are rebuilt
// into the tree with a small stack.
TEST(RebuildTest, DeepChainOfSources) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADB", "with U1; procedure MAIN is begin null; end;\r\n");
  // The last unit gets no source. With a depth of 3, MAIN leads to U1, U2 and U3 while files exist
  // for U1 and U2: 3 links and 4 known units.
  for (size_t i = 1; i < testing::kDeepTree; ++i)
    f.fs.put("U" + std::to_string(i) + ".ADS", "with U" + std::to_string(i + 1) + "; package P is end;\r\n");
  // A rebuild that called itself for each unit would run out of stack here; the list of open
  // visits grows on the heap instead.
  dos::testing::run_on_small_stack([&] { f.builder.reconstruct(); });
  EXPECT_EQ(f.state.known.size(), testing::kDeepTree + 1);
  UnitNode* unit = &main;
  size_t depth = 0;
  while (!unit->withs.empty()) {
    unit = unit->withs.links().front().unit;
    ++depth;
  }
  EXPECT_EQ(depth, testing::kDeepTree);
}

TEST(RebuildTest, UnreadableSourceIsReportedAndPassedOver) {
  Fixture f;
  UnitNode& main = f.unit("MAIN");
  f.fs.put("MAIN.ADS", "package Main is end;");
  f.fs.put("MAIN.ADB", dos_text({"with A; procedure Main is begin null; end;"}));
  // The spec is scanned before the body, so the first open is that of MAIN.ADS.
  f.fs.fail_nth(dos::FakeFileSystem::Operation::open, 1, dos::DosError::access_denied);
  f.builder.reconstruct();
  EXPECT_NE(f.tty.output.find(" cannot read MAIN.ADS: "), std::string::npos);
  // An unreadable source counts as existing: its edit cell is not set done, nor are the spec cells
  // marked not applicable.
  EXPECT_EQ(main.cell(kSpecEdit), Status::none);
  EXPECT_EQ(f.names(main.withs.links()), (Names{"A/"}));
}

}  // namespace
}  // namespace kel
