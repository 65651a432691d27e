/*
 * Feeds parse_ali and stamp_seconds short texts held in memory, so no compiler or file is needed.
 * The long sample has two unit sections, and the expected indices follow its line order: a line
 * put in the middle shifts them.
 */
#include "gnat/ali.h"

#include <gtest/gtest.h>

namespace gnat {
namespace {

// What GNAT writes for a package body with a subunit, trimmed.
constexpr const char* kBodyAli =
    "V \"GNAT Lib v12\"\n"
    "P ZX\n"
    "\n"
    "U p%b\t\t\tp.adb\t\t\tfefb9f63 NE OO PK\n"
    "W ada.text_io%s\t\ta-textio.adb\t\ta-textio.ali\n"
    "W q%s\t\t\tq.ads\t\t\tq.ali\n"
    "Y r%s\t\t\tr.ads\t\t\tr.ali\n"
    "Z system.tasking%s\ts-taskin.adb\t\ts-taskin.ali\n"
    "\n"
    "U p%s\t\t\tp.ads\t\t\t9dbed91a EE NE OO PK\n"
    "W g%s\t\t\tg.adb\t\t\tg.ali\n"
    "\n"
    "D p.ads\t\t\t20261221144336 9dbed91a p%s\r\n"
    "D p.adb\t\t\t20261221144336 62109f18 p%b\n"
    "D p-run.adb\t\t20261221144336 7c18c10c p.run\n"
    "D g.adb\t\t\t20261221144336 00000000 g%b\n"
    "X 1 p.ads\n";

TEST(Ali, ReadsSectionsWithsAndSources) {
  auto ali = parse_ali(kBodyAli);
  ASSERT_TRUE(ali);
  ASSERT_EQ(ali->units.size(), 2u);
  const AliUnit* body = ali->unit(Part::body);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->name, "p");
  EXPECT_EQ(body->source_file, "p.adb");
  EXPECT_TRUE(body->has_flag("NE"));
  EXPECT_TRUE(body->has_flag("PK"));
  EXPECT_FALSE(body->is_subprogram());
  // W, Y and Z lines share one list, in line order.
  ASSERT_EQ(body->withs.size(), 4u);
  EXPECT_EQ(body->withs[1].unit, "q");
  EXPECT_EQ(body->withs[1].source_file, "q.ads");
  EXPECT_EQ(body->withs[2].kind, WithKind::limited);
  EXPECT_EQ(body->withs[3].kind, WithKind::implicit);
  const AliUnit* spec = ali->unit(Part::spec);
  ASSERT_TRUE(spec);
  // The second U line starts a list of its own, so g is not among the body's withs.
  ASSERT_EQ(spec->withs.size(), 1u);
  EXPECT_EQ(spec->withs[0].unit, "g");

  ASSERT_EQ(ali->sources.size(), 4u);
  EXPECT_EQ(ali->sources[0].stamp, "20261221144336");
  EXPECT_EQ(ali->sources[2].unit, "p.run");
  EXPECT_EQ(ali->sources[2].part, Part::none);
  // A D line with g%b is what counts; q is withed but has no D line.
  EXPECT_TRUE(ali->read_body_of("g"));
  EXPECT_FALSE(ali->read_body_of("q"));
  EXPECT_FALSE(ali->main_program);
}

TEST(Ali, MainProgramLineAndUpperCaseNames) {
  auto ali = parse_ali("V \"GNAT Lib v12\"\nM P W=b\nU Main%b  main.adb  1 SU\n");
  ASSERT_TRUE(ali);
  EXPECT_TRUE(ali->main_program);
  EXPECT_EQ(ali->units[0].name, "main");
  EXPECT_TRUE(ali->units[0].is_subprogram());
}

TEST(Ali, RejectsWhatIsNotAnAliFile) {
  // In turn: no text, no V line first, no unit, a unit name without its part, and a U line too
  // short to read.
  for (const char* text : {"", "U p%b p.adb 1 PK\n", "V x\n", "V x\nU p p.adb 1\n", "V x\nU\n"})
    EXPECT_FALSE(parse_ali(text)) << text;
}

TEST(Ali, StampSeconds) {
  EXPECT_EQ(stamp_seconds("19700101000000"), 0);
  // That is 11017 days of 86400 seconds, plus 43200 for noon.
  EXPECT_EQ(stamp_seconds("20000301120000"), 951912000);
  // In turn: empty, 13 digits, a letter at the end, month 13 and hour 25.
  for (const char* bad : {"", "2026122114433", "2026122114433x", "20261321144336", "20261221254336"})
    EXPECT_FALSE(stamp_seconds(bad)) << bad;
}

}  // namespace
}  // namespace gnat
