/*
 * Checks how option tables assemble the arguments of one command and how makefile lines fill them.
 * Each makefile test puts a text in a fake file system, reads it through the Read fixture, then
 * compares the collected messages or the argument lists that options() returns.
 */
#include "quern/option_tables.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/files.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

TEST(OptionTables, NamesAreMatchedExactly) {
  OptionTables tables;
  tables.enter(Table::compile, "").options.push_back("-0");
  // An empty name is a key like any other: its own option comes first, then the name itself as an
  // empty last argument.
  EXPECT_EQ(tables.options(Table::compile, ""), (Words{"-0", ""}));
  tables.enter(Table::compile, "ab").options.push_back("-1");
  // "ab" and "ba" hold the same letters, so a lookup that ignored their order would mix up their
  // options.
  tables.enter(Table::compile, "ba").options.push_back("-2");
  EXPECT_EQ(tables.options(Table::compile, "ab"), (Words{"-1", "ab"}));
  EXPECT_EQ(tables.options(Table::compile, "ba"), (Words{"-2", "ba"}));
  // The tables are separate: entering "ab" for compile must not create it for link.
  EXPECT_EQ(tables.lookup(Table::link, "ab"), nullptr);
}

// A new Read starts with fresh tables, so options can't carry over from another test.
struct Read {
  dos::FakeFileSystem fs;
  OptionTables tables;
  std::ostringstream out;
  void read(const std::string& name = kDefaultMakefileName) {
    Messages messages(out);
    read_makefile(fs, name, tables, messages);
  }
};

TEST(Makefile, ExampleMakefileGivesTheStatedCommands) {
  Read r;
  // Options put in "all" before the makefile is read stay in front: "-L lib" precedes "-o prog" in
  // the link command.
  r.tables.add_to_all(Table::link, "-L");
  r.tables.add_to_all(Table::link, "lib");
  r.fs.put("QUERN",
           "-- options for every compilation\r\n"
           "compile all -q\r\n"
           "compile others -fS\r\n"
           "compile src\\main.ada -fD\r\n"
           "-- link options for the program main\r\n"
           "link main -o prog\r\n");
  r.read();
  EXPECT_EQ(r.out.str(), "");
  EXPECT_EQ(r.tables.options(Table::compile, "src\\main.ada"), (Words{"-q", "-fD", "src\\main.ada"}));
  // Having no entry of its own, other.ada takes "-fS" from "others"; src\main.ada has "-fD" and so
  // doesn't get "-fS".
  EXPECT_EQ(r.tables.options(Table::compile, "other.ada"), (Words{"-q", "-fS", "other.ada"}));
  EXPECT_EQ(r.tables.options(Table::link, "main"), (Words{"-L", "lib", "-o", "prog", "main"}));
  // Names match exactly.
  EXPECT_EQ(r.tables.options(Table::compile, "SRC\\MAIN.ADA"), (Words{"-q", "-fS", "SRC\\MAIN.ADA"}));
}

TEST(Makefile, CommentsKeywordsAndWordSplitting) {
  Read r;
  r.fs.put("mk",
           "# comment\n"
           "rem compile x.ada -r\n"
           "remark compile x.ada -r\n"
           "   # indented comment\n"
           "\t-- indented dashes\n"
           "Compile x.ada -C\n"
           "compile\n"
           "link\n"
           "\n"
           "compile\tx.ada\t-a   -b\n"
           "compile x.ada -c\n"
           "lnk main -o x\n");
  r.read("mk");
  EXPECT_EQ(r.out.str(),
            "\"mk\", line 6: unrecognized keyword \"Compile\" (ignored)\n"
            "\"mk\", line 12: unrecognized keyword \"lnk\" (ignored)\n");
  // Options add up over both lines for x.ada, and tabs or runs of spaces separate words. No "-r"
  // appears, so the "rem" and "remark" lines were skipped without a message.
  EXPECT_EQ(r.tables.options(Table::compile, "x.ada"), (Words{"-a", "-b", "-c", "x.ada"}));
  EXPECT_EQ(r.tables.options(Table::link, "main"), (Words{"main"}));
}

TEST(Makefile, LongLinesKeepTheirFirst255Characters) {
  Read r;
  // "compile x.ada " takes 14 characters, leaving 241 of the 250 o's within the limit of 255; "
  // tail" is lost, so one option and the name remain.
  std::string line = "compile x.ada " + std::string(250, 'o') + " tail";
  r.fs.put("QUERN", line + "\n");
  r.read();
  Words options = r.tables.options(Table::compile, "x.ada");
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0], std::string(255 - 14, 'o'));
}

TEST(Makefile, MissingFiles) {
  Read named;
  named.read("nosuch.mk");
  EXPECT_EQ(named.out.str(), "quern: can't open 'nosuch.mk'\n");
}

}  // namespace
}  // namespace quern
