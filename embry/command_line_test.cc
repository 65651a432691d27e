/*
 * Tests the command line scan alone, without a library or file system: each test passes a list of
 * arguments and checks the command, the reports or the fatal message that comes back.
 */
#include "embry/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace embry {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(EmbryCommandLine, FirstPlainArgumentEndsTheOptions) {
  // The group -aL sets the position and takes My.Lib as its value, with its case kept. MyLib then
  // ends the options, so the later -b is an item and does not clash with -a.
  ScanResult r = scan_command_line({"-", "-aL", "My.Lib", "MyLib", "-b", "X.obj"});
  EXPECT_EQ(r.fatal, "");
  EXPECT_THAT(r.reports, IsEmpty());
  EXPECT_EQ(r.command.current_library, "My.Lib");
  EXPECT_EQ(r.command.position, Position::after);
  EXPECT_EQ(r.command.unit_name, "mylib");
  EXPECT_THAT(r.command.items, ElementsAre("-b", "X.obj"));
}

TEST(EmbryCommandLine, PositionsAndRemoval) {
  EXPECT_EQ(scan_command_line({"mylib", "x.obj"}).command.position, Position::before);
  EXPECT_EQ(scan_command_line({"-b", "mylib", "x.obj"}).command.position, Position::before);
  EXPECT_EQ(scan_command_line({"-e", "ALL", "graph.lib"}).command.position, Position::end);
  EXPECT_EQ(scan_command_line({"-e", "ALL", "graph.lib"}).command.unit_name, "all");
  // Removal is the one form that is complete without items.
  ScanResult r = scan_command_line({"-r", "all"});
  EXPECT_EQ(r.fatal, "");
  EXPECT_TRUE(r.command.remove);
  // "d" is accepted, unknown letters are ignored, "-bb" is one position.
  EXPECT_EQ(scan_command_line({"-dxbb", "mylib", "z"}).fatal, "");
}

TEST(EmbryCommandLine, RefusedCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string fatal;
  };
  // Each row breaks a rule that gives its own message. In the second row the lone dash is skipped,
  // not taken as the unit; in the last, -c ends the scan at once, so the missing unit is not what
  // gets reported.
  for (const Case& c : std::vector<Case>{
           {{}, "missing library unit"},
           {{"-a", "-"}, "missing library unit"},
           {{"-ab", "mylib", "z"}, "may only specify one of -a -b or -e"},
           {{"-a", "-e", "all", "z"}, "may only specify one of -a -b or -e"},
           {{"-rb", "mylib"}, "may not specify -a -b or -e with -r"},
           {{"-rd", "mylib"}, "may not specify -c or -d with -r"},
           {{"-e", "mylib", "z"}, "may only specify -e with \"all\""},
           {{"-r", "mylib", "z"}, "may not specify arguments with -r"},
           {{"mylib"}, "must specify arguments"},
           {{"mylib", "ok.obj", std::string(256, 'x')},
            "item longer than 255 characters \"" + std::string(256, 'x') + "\""},
           {{"-c", "mylib", "z"}, "-c flag unimplemented"},
           {{"-bc"}, "-c flag unimplemented"},
       }) {
    EXPECT_EQ(scan_command_line(c.args).fatal, c.fatal) << c.fatal;
  }
  // The longest item accepted; the table above refuses one character more.
  EXPECT_EQ(scan_command_line({"mylib", std::string(255, 'x')}).fatal, "");
}

TEST(EmbryCommandLine, MissingLibraryValueIsReportedAndScanningGoesOn) {
  // Nothing follows -L, so no unit can be found either: the report and the fatal message both come
  // back from one scan.
  ScanResult r = scan_command_line({"-L"});
  EXPECT_THAT(r.reports, ElementsAre("Missing library file argument"));
  EXPECT_EQ(r.fatal, "missing library unit");
}

}  // namespace
}  // namespace embry
