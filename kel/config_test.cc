/*
 * Checks the configuration parser on lists of lines and the loader on a fake file system. The
 * helper with_header puts the header, an empty option block and an empty label line in front, so a
 * test need only give its unit lines; tests of options and labels write those lines themselves. A
 * successful parse needs at least one unit line, and units add up in the table, so cases that
 * count them start with a fresh one.
 */
#include "kel/config.h"

#include <gtest/gtest.h>

#include "kel/fatal.h"
#include "kel/test_support.h"

namespace kel {
namespace {

using testing::dos_text;

// Two extensions, a third word that is read and dropped, and "*", which ends the option block.
const std::vector<std::string> kHeader = {".ADS", ".ADB", "ADA", "*"};

Configuration parse(std::vector<std::string> lines, UnitTable& table) {
  return parse_configuration(std::move(lines), table, 10);
}

std::vector<std::string> with_header(std::vector<std::string> rest) {
  std::vector<std::string> lines = kHeader;
  lines.push_back("");  // label line: no user tools
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

struct UnitLineCase {
  const char* line;
  const char* name;
  const char* spec_file;
  const char* body_file;
  const char* spec_dir;
  const char* body_dir;
  const char* extras[3];
};

TEST(ConfigurationTest, UnitLineFieldsAndDefaults) {
  const UnitLineCase cases[] = {
      {"A_VERY_LONG_NAME", "A_VERY_LONG_NAME", "A_VERY_LONG_NAME", "A_VERY_LONG_NAME", "", "", {"", "", ""}},
      {"Shapes.Circles", "Shapes.Circles", "Shapes-Circles", "Shapes-Circles", "", "", {"", "", ""}},
      {"MAIN # # SRC\\", "MAIN", "MAIN", "MAIN", "", "", {"", "", ""}},
      {"UNIT1 UNIT1S UNIT1B SRC\\ # X", "UNIT1", "UNIT1S", "UNIT1B", "SRC\\", "SRC\\", {"", "", ""}},
      {"P PS PB A\\ B\\ one #", "P", "PS", "PB", "A\\", "B\\", {"one", "one", "one"}},
      {"P PS PB A\\ B\\ x y z", "P", "PS", "PB", "A\\", "B\\", {"x", "y", "z"}},
      {"Q QS -- a comment", "Q", "QS", "QS", "", "", {"", "", ""}},
      {"R RS RB # -- rest", "R", "RS", "RB", "", "", {"", "", ""}},
      {"  T\tX   TS  ", "T\tX", "TS", "TS", "", "", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UnitTable table;
    parse(with_header({c.line}), table);
    ASSERT_EQ(table.size(), 1u);
    const UnitNode& u = *table.at(0);
    EXPECT_EQ(u.name, c.name);
    EXPECT_EQ(u.spec_file, c.spec_file);
    EXPECT_EQ(u.body_file, c.body_file);
    EXPECT_EQ(u.spec_dir, c.spec_dir);
    EXPECT_EQ(u.body_dir, c.body_dir);
    EXPECT_EQ(u.extra_1, c.extras[0]);
    EXPECT_EQ(u.extra_2, c.extras[1]);
    EXPECT_EQ(u.extra_3, c.extras[2]);
    EXPECT_TRUE(u.check_subunits);
    // Equals the visible row count that parse passes on.
    EXPECT_EQ(u.scroll_top, 10);
  }
}

TEST(ConfigurationTest, HeaderCommentsEmptyLinesAndUnitOrder) {
  UnitTable table;
  // A comment is skipped in favour of the next line, and the empty lines before the header and
  // between the units make no unit.
  Configuration config = parse({"", "", "-- extensions", ".SPC", ".BDY", "unused", "*", "LABEL",
                                "-- the main unit comes first", "MAIN", "", "OTHER", "-- trailing", ""},
                               table);
  EXPECT_EQ(config.spec_ext, ".SPC");
  EXPECT_EQ(config.body_ext, ".BDY");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(0)->name, "MAIN");
  EXPECT_EQ(table.at(1)->name, "OTHER");
}

TEST(ConfigurationTest, GlyphOptionLines) {
  UnitTable table;
  // The bare ">" and "#" lines leave the glyphs as they are.
  Configuration config = parse({".ADS", ".ADB", "X", "#43 45 46", ">", "#", "&y", "*", "", "M"}, table);
  EXPECT_EQ(config.glyphs['a'], 43);
  EXPECT_EQ(config.glyphs['b'], 45);
  EXPECT_EQ(config.glyphs['c'], 46);
  EXPECT_EQ(config.glyphs['d'], 217);  // untouched keys keep their defaults
  EXPECT_EQ(config.glyphs['l'], 250);
  EXPECT_EQ(config.glyphs['v'], 240);
  EXPECT_TRUE(config.yes_option);

  UnitTable table2;
  // Keys l to v are 11, so 12 and 13 are left over; the blanks before 7 are skipped.
  Configuration all = parse({".ADS", ".ADB", "X", ">1 2 3 4 5 6 7 8 9 10 11 12 13", "#  7", "*", "", "M"}, table2);
  EXPECT_EQ(all.glyphs['l'], 1);
  EXPECT_EQ(all.glyphs['v'], 11);  // numbers past the last key are not read
  EXPECT_EQ(all.glyphs['a'], 7);
  EXPECT_EQ(all.glyphs['b'], 191);
}

TEST(ConfigurationTest, LabelsAndColumnCount) {
  struct Case {
    const char* line;
    const char* labels;
    int columns;
  } cases[] = {
      {"", "               ", 7},
      {"LINT", " LINT          ", 8},
      {"LINTER XREF", " LINT XREF     ", 9},
      {"# # DOC", "           DOC ", 10},
      {"-- a comment line before", " MAIN          ", 8},  // the next line is the label line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UnitTable table;
    std::vector<std::string> lines = kHeader;
    lines.push_back(c.line);
    // When the case line is a comment, this line becomes the label line, and the second MAIN is
    // still there to name a unit.
    lines.push_back("MAIN");
    lines.push_back("MAIN");
    Configuration config = parse(lines, table);
    EXPECT_EQ(config.tool_labels, c.labels);
    EXPECT_EQ(config.column_count(), c.columns);
  }
}

TEST(ConfigurationTest, ManyUnitsAndLongNamesKeepWorking) {
  std::vector<std::string> lines = with_header({});
  // Each name is 106 to 108 characters long and has to come through uncut.
  for (int i = 0; i < 150; ++i) lines.push_back("UNIT_" + std::string(100, 'X') + std::to_string(i));
  UnitTable table;
  parse(lines, table);
  ASSERT_EQ(table.size(), 150u);
  EXPECT_EQ(table.at(149)->name, "UNIT_" + std::string(100, 'X') + "149");
}

TEST(ConfigurationTest, MissingOrEmptyFile) {
  dos::FakeFileSystem fs;
  testing::RecordingTty tty;
  UnitTable table;
  try {
    load_configuration(fs, tty, table, 10);
    FAIL() << "no error";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.lines, std::vector<std::string>{" ERROR  .KCF file not found"});
  }
  // The progress line is out before the missing file is noticed.
  EXPECT_EQ(tty.output, " processing KEL Configuration File (.KCF)\r\n");

  // The loader asks for "kcf.000"; the fake file system finds the upper-case name too, as DOS
  // would.
  fs.put("KCF.000", dos_text(kHeader));
  EXPECT_THROW(load_configuration(fs, tty, table, 10), Fatal);  // no units at all
  fs.put("KCF.000", dos_text(with_header({"MAIN"})));
  EXPECT_EQ(load_configuration(fs, tty, table, 10).spec_ext, ".ADS");
}

}  // namespace
}  // namespace kel
