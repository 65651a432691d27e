// The built program on real files.
#include <gtest/gtest.h>

#include "dos/testing.h"
#include "sorel/test_support.h"

namespace sorel {
namespace {

using dos::testing::program_path;
using dos::testing::RunOptions;
using dos::testing::TempDir;

// gtest builds a new fixture object for each test, so each starts with its own kit and work
// directories and may change options_.env without touching the others.
class SorelEndToEndTest : public ::testing::Test {
 protected:
  SorelEndToEndTest() {
    dir_.make_directory("kit");
    dir_.write("kit/sorel.cnf", testing::dist_configuration_text());
    dir_.make_directory("work");
    options_.directory = dir_.file("work");
    options_.env["KEL"] = dir_.file("kit") + "/";
    // SOREL gets no value, so KEL is what leads to the kit's configuration; once
    // ErrorsEndWithStatusOne takes KEL away too, none is found.
    options_.env["SOREL"] = std::nullopt;
  }

  TempDir dir_;
  RunOptions options_;
};

TEST_F(SorelEndToEndTest, FormatsAUnixSourceInPlaceWithTheKitsConfiguration) {
  const std::string source = "WITH text_io;\nPROCEDURE main IS\nBEGIN\ntext_io.put (\"x\");\nEND;\n";
  const std::string formatted =
      "with Text_Io;\nprocedure Main is\nbegin\n   Text_Io.Put (\"x\");\nend;\n";
  dir_.write("work/main.ada", source);
  // The argument has no extension, yet main.ada is found, and its name is shown in capitals.
  const auto result = dos::testing::run(program_path("sorel"), {"main"}, options_);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, "\n  Formatting MAIN.ADA\n" + formatted);
  EXPECT_EQ(dir_.read("work/main.ada"), formatted);
  EXPECT_EQ(dir_.read("work/main.bak"), source);
  EXPECT_FALSE(dir_.exists("work/main.000"));
}

TEST_F(SorelEndToEndTest, DosTextKeepsItsLineEndsButGetsNoEndByte) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"^Z after the last line", "begin\r\nnull;\r\nend;\r\n\x1a", "begin\r\n   null;\r\nend;\r\n"},
      {"no line end after the last line", "begin\r\nnull;\r\nend;", "begin\r\n   null;\r\nend;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("work/p.adb", c.in);
    const auto result = dos::testing::run(program_path("sorel"), {"p.adb"}, options_);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(dir_.read("work/p.adb"), c.out);
    // The backup holds the source byte for byte, ^Z included, so the end byte is dropped from the
    // formatted text alone. In the second round p.bak already exists from the first and has to be
    // replaced.
    EXPECT_EQ(dir_.read("work/p.bak"), c.in);
  }
}

TEST_F(SorelEndToEndTest, ErrorsEndWithStatusOne) {
  dir_.write("work/open.ada", "package P is\nX : Integer;\n");
  auto result = dos::testing::run(program_path("sorel"), {"open.ada"}, options_);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("\n\n ERROR in block structure detected\n"), std::string::npos);
  // A block left open does not hold back the result: the formatted text still replaces the source,
  // and the backup is kept.
  EXPECT_EQ(dir_.read("work/open.ada"), "package P is\n   X : Integer;\n");
  EXPECT_EQ(dir_.read("work/open.bak"), "package P is\nX : Integer;\n");

  options_.env["KEL"] = std::nullopt;
  result = dos::testing::run(program_path("sorel"), {"open.ada"}, options_);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, " Configuration file SOREL.CNF not found\n");
}

TEST_F(SorelEndToEndTest, AsksForTheFileInATerminal) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux not available";
  // The session is not given options_, so the configuration has to lie in the directory the
  // program starts in.
  dir_.write("work/sorel.cnf", testing::dist_configuration_text());
  dir_.write("work/t.ada", "begin\nnull;\nend;\n");
  dos::testing::TmuxSession session(program_path("sorel"), 80, 25, dir_.file("work"));
  ASSERT_TRUE(session.wait_for("input file:")) << session.capture();
  EXPECT_NE(session.capture().find("SOREL ver 4.2 for Korvex Ada 95"), std::string::npos);
  // In tmux, -l sends the text literally. Enter needs a call without it, or the five letters would
  // be typed instead of the key.
  session.send_keys({"-l", "t"});
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for("Formatting T.ADA")) << session.capture();
  ASSERT_TRUE(session.wait_for("   null;")) << session.capture();
  EXPECT_EQ(dir_.read("work/t.ada"), "begin\n   null;\nend;\n");
}

}  // namespace
}  // namespace sorel
