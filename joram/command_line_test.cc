/*
 * Feeds argument lists to scan_command_line and checks the command, the messages and the stop flag
 * together. The cases separate errors after which scanning goes on from relink errors that end it,
 * and pin down which arguments are taken as values rather than scanned.
 */
#include "joram/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace joram {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(JoramCommandLine, LinkNamesAreLowerCasedAndKeptOnceInOrder) {
  // The fourth argument matches the first once lower-cased and is dropped, the lone dash is
  // skipped, and the empty argument is kept as a link name.
  ScanResult r = scan_command_line({"..\\LIB1\\Ada.Lib", "-", "b.lib", "..\\lib1\\ada.lib", ""});
  EXPECT_THAT(r.command.link_names, ElementsAre("..\\lib1\\ada.lib", "b.lib", ""));
  EXPECT_THAT(r.reports, IsEmpty());
  EXPECT_FALSE(r.stop);
  EXPECT_FALSE(r.command.relink_mode);
}

TEST(JoramCommandLine, LibraryOptionTakesTheNextArgumentAsTyped) {
  ScanResult r = scan_command_line({"-L", "My.Lib", "x"});
  EXPECT_EQ(r.command.current_library, "My.Lib");
  EXPECT_THAT(r.command.link_names, ElementsAre("x"));

  // A letter that takes a value takes the next argument even inside a group.
  r = scan_command_line({"-Lq", "cur.lib", "x"});
  EXPECT_EQ(r.command.current_library, "cur.lib");
  EXPECT_THAT(r.reports, ElementsAre("illegal option \"q\""));
  EXPECT_THAT(r.command.link_names, ElementsAre("x"));
}

TEST(JoramCommandLine, ReportsThatGoOn) {
  // L is the last letter of the last argument, so no value is left for it; both messages come out
  // in letter order.
  ScanResult r = scan_command_line({"x", "-zL"});
  EXPECT_THAT(r.reports, ElementsAre("illegal option \"z\"", "Missing library file argument"));
  EXPECT_FALSE(r.stop);
  EXPECT_THAT(r.command.link_names, ElementsAre("x"));
}

TEST(JoramCommandLine, RelinkTakesOldAndOptionalNewName) {
  // With nothing after the old name, the new name stays empty, which requests removal of the link.
  ScanResult r = scan_command_line({"-L", "c.lib", "-r", "..\\LIB1\\ada.lib"});
  EXPECT_TRUE(r.command.relink_mode);
  EXPECT_EQ(r.command.old_link_name, "..\\lib1\\ada.lib");
  EXPECT_EQ(r.command.new_link_name, "");
  EXPECT_FALSE(r.stop);

  r = scan_command_line({"-r", "Old.lib", "NEW.lib"});
  EXPECT_EQ(r.command.old_link_name, "old.lib");
  EXPECT_EQ(r.command.new_link_name, "new.lib");
  EXPECT_THAT(r.reports, IsEmpty());
}

TEST(JoramCommandLine, RelinkErrorsEndTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> reports;
  };
  // An illegal option does not stop the scan by itself, so in the second case its message comes
  // before the one that does. In the last case "-L" becomes the new link name and "c.lib" is the
  // argument too many.
  for (const Case& c : std::vector<Case>{
           {{"-r"}, {"Missing link name"}},
           {{"-x", "-r"}, {"illegal option \"x\"", "Missing link name"}},
           {{"-r", "a", "b", "c"}, {"Too many arguments for -r"}},
           // The relink names are taken whatever they look like.
           {{"-r", "a", "-L", "c.lib"}, {"Too many arguments for -r"}},
       }) {
    ScanResult r = scan_command_line(c.args);
    EXPECT_EQ(r.reports, c.reports) << c.args.size();
    EXPECT_TRUE(r.stop);
  }
}

}  // namespace
}  // namespace joram
