/*
 * Drives run_install against a fake file system and checks the exit code, the exact message text
 * and which directories exist afterwards. The cases go from refused command lines through a
 * successful run to failures while directories are being made. Where an error comes partway, the
 * expected text also covers the directories created before it.
 */
#include "install/install_dirs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace install {
namespace {

const char* const kUsage =
    "Incorrect use of INSTALL.\n"
    "Type something like:   A:INSTALL C:\\ADA\n"
    "\n"
    "You may substitute drives B: through Z: for C:.\n"
    "You may substitute another directory for \\ADA.\n";

struct Outcome {
  int code;
  std::string out;
};

Outcome run(dos::FakeFileSystem& fs, std::vector<std::string> args) {
  std::ostringstream out;
  int code = run_install(args, fs, out);
  return {code, out.str()};
}

TEST(Install, BadCommandLinesPrintTheUsage) {
  // In order: no name, two names, drive A:, a digit as drive, a drive alone, no colon in second
  // place, and '@', the character just before 'A' in ASCII.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"C:\\ADA", "D:\\ADA"}, {"A:\\ADA"}, {"1:\\ADA"}, {"C:"}, {"CC\\ADA"}, {"@:\\ADA"}};
  for (const auto& args : cases) {
    dos::FakeFileSystem fs;
    Outcome r = run(fs, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kUsage) << (args.empty() ? "(none)" : args[0]);
    EXPECT_TRUE(fs.names().empty());
  }
}

TEST(Install, NameWithoutBackslashAfterTheDrive) {
  dos::FakeFileSystem fs;
  Outcome r = run(fs, {"c:ADA"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Incorrect use of INSTALL.\n"
            "The installation directory name must begin with \"\\\"\n"
            "Example:   A:INSTALL C:\\ADA\n");
}

TEST(Install, CreatesEveryMissingDirectoryThenIsSilentWhenTheyExist) {
  dos::FakeFileSystem fs;
  // Only the two levels below D:\TOOLS are reported, since this one already exists; messages keep
  // the drive letter as typed.
  ASSERT_EQ(fs.make_directory("D:\\TOOLS"), dos::DosError::none);
  Outcome first = run(fs, {"d:\\TOOLS\\ADA\\LIB"});
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.out, "created \"d:\\TOOLS\\ADA\"\ncreated \"d:\\TOOLS\\ADA\\LIB\"\n");
  EXPECT_TRUE(fs.is_directory("D:\\TOOLS\\ADA\\LIB"));

  Outcome again = run(fs, {"d:\\TOOLS\\ADA\\LIB"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, "");
}

const char* const kPleaseCheck = "Please make sure that you have specified a correct directory pathname.\n";

TEST(Install, TrailingBackslashIsAnInstallationErrorAfterTheDirectoryIsMade) {
  dos::FakeFileSystem fs;
  Outcome r = run(fs, {"C:\\ADA\\"});
  EXPECT_EQ(r.code, 1);
  // C:\ADA is made first, then the full name with its backslash fails as a further step.
  EXPECT_EQ(r.out, std::string("created \"C:\\ADA\"\n") +
                       "Installation error: cannot create sub-directory\"C:\\ADA\\\"\n" + kPleaseCheck);
  EXPECT_TRUE(fs.is_directory("C:\\ADA"));
}

TEST(Install, AFileInTheWayIsNoInstallationDirectory) {
  dos::FakeFileSystem fs;
  fs.put("C:\\ADA", "not a directory");
  Outcome r = run(fs, {"C:\\ADA\\BIN"});
  EXPECT_EQ(r.code, 1);
  // The message names the level that failed, C:\ADA, not the full argument.
  EXPECT_EQ(r.out, std::string("Installation error: cannot create sub-directory\"C:\\ADA\"\n") + kPleaseCheck);
}

}  // namespace
}  // namespace install
