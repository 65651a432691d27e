/*
 * Tests the replacement and the name building directly, then drives run_trell against a fake file
 * system. Each of those later tests sets up its files, passes arguments through run, and checks
 * the exit code and the exact text printed. Where files are involved, it also looks at what the
 * fake system holds afterwards, since a correct message alone would not show that a failed copy
 * left the old file in place.
 */
#include "install/trell.h"

#include <gtest/gtest.h>

#include <sstream>

namespace install {
namespace {

TEST(TrellReplace, ReplacesEveryOccurrenceAndResumesAfterTheInsertedText) {
  struct Case {
    const char* line;
    const char* old_text;
    const char* new_text;
    const char* expected;
  };
  // The "aaaa" row shows that inserted text is not searched again: the first "aa" becomes "a", the
  // search goes on at position 1, the second pair becomes "a", and the "aa" now in the line stays.
  const Case cases[] = {
      {"copy A:\\kel.exe A:\\bin", "A:\\", "C:\\ADA\\", "copy C:\\ADA\\kel.exe C:\\ADA\\bin"},
      {"AAA", "A", "A1", "A1A1A1"},  // the new text holds the old one
      {"abcabc", "abc", "", ""},
      {"aaaa", "aa", "a", "aa"},
      {"no match", "X", "Y", "no match"},
      {"case", "CASE", "x", "case"},
      {"same", "a", "a", "same"},
      {"empty old", "", "x", "empty old"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_all(c.line, c.old_text, c.new_text), c.expected) << c.line;
}

// A drive prefix counts as a directory even without a separator, so "a:x.bat" loses its "a:".
TEST(TrellReplace, NewNameDropsTheSourceDirectory) {
  EXPECT_EQ(name_in_directory("C:\\ADA\\", "A:\\BAT\\x.bat"), "C:\\ADA\\x.bat");
  EXPECT_EQ(name_in_directory("C:\\ADA\\", "a:x.bat"), "C:\\ADA\\x.bat");
  EXPECT_EQ(name_in_directory("C:\\ADA\\", "dir/sub/x.bat"), "C:\\ADA\\x.bat");
  EXPECT_EQ(name_in_directory("C:\\ADA\\", "x.bat"), "C:\\ADA\\x.bat");
}

struct Outcome {
  int code;
  std::string out;
};

Outcome run(dos::FakeFileSystem& fs, std::vector<std::string> args) {
  std::ostringstream out;
  int code = run_trell(args, fs, out);
  return {code, out.str()};
}

// Three arguments supply the directory and both strings but no file, one short of the four
// run_trell requires.
TEST(Trell, TooFewArgumentsPrintTheUsage) {
  dos::FakeFileSystem fs;
  Outcome r = run(fs, {"C:\\ADA", "A:\\", "C:\\"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "usage: trell new_dir old_string new_string [files ...] \n");
}

TEST(Trell, CopiesEachFileIntoTheDirectoryWithTheReplacement) {
  dos::FakeFileSystem fs;
  fs.make_directory("C:\\ADA");
  // The closing \x1a ends the text when read and is not carried into the copy, while the source
  // keeps it.
  fs.put("A:\\BAT\\x.bat", "path A:\\;A:\\BIN\r\nrem none\r\n\x1a");
  fs.put("A:\\y.bat", "A:\\y\n");  // LF lines stay LF lines
  Outcome r = run(fs, {"C:\\ADA", "A:\\", "C:\\ADA\\", "A:\\BAT\\x.bat", "A:\\y.bat"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "new name = C:\\ADA\\x.bat\nnew name = C:\\ADA\\y.bat\n");
  EXPECT_EQ(fs.contents("C:\\ADA\\x.bat"), "path C:\\ADA\\;C:\\ADA\\BIN\r\nrem none\r\n");
  EXPECT_EQ(fs.contents("C:\\ADA\\y.bat"), "C:\\ADA\\y\n");
  EXPECT_EQ(fs.contents("A:\\BAT\\x.bat"), "path A:\\;A:\\BIN\r\nrem none\r\n\x1a");
}

TEST(Trell, RewritingAFileInItsOwnDirectoryKeepsItUntilTheCopyIsComplete) {
  dos::FakeFileSystem fs;
  fs.put("C:\\ADA\\x.bat", "A:\\ one\r\nA:\\ two\r\n");
  // The directory differs from the stored name only in case and already ends in a separator, so
  // the output is the input file itself.
  Outcome r = run(fs, {"c:\\ada\\", "A:\\", "C:\\ADA\\", "C:\\ADA\\x.bat"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(fs.contents("C:\\ADA\\x.bat"), "C:\\ADA\\ one\r\nC:\\ADA\\ two\r\n");

  // The second run starts from the first run's result. Its "new name" line is still printed,
  // because that comes before the copy is attempted.
  fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  r = run(fs, {"C:\\ADA", "ADA", "KX", "C:\\ADA\\x.bat"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "new name = C:\\ADA\\x.bat\nC:\\ADA\\x.bat: cannot write\n");
  EXPECT_EQ(fs.contents("C:\\ADA\\x.bat"), "C:\\ADA\\ one\r\nC:\\ADA\\ two\r\n");
  EXPECT_EQ(fs.names().size(), 1u);  // no temporary left beside it
}

TEST(Trell, StopsAtTheFirstFileThatIsMissingOrCannotBeCreated) {
  dos::FakeFileSystem fs;
  fs.make_directory("C:\\ADA");
  fs.put("a.bat", "a\r\n");
  fs.put("b.bat", "b\r\n");
  // The source is opened before its "new name" line is printed, so the missing file yields only
  // the error, and b.bat is not reached.
  Outcome missing = run(fs, {"C:\\ADA", "x", "y", "a.bat", "nothere.bat", "b.bat"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "new name = C:\\ADA\\a.bat\nnothere.bat: file not found\n");
  EXPECT_TRUE(fs.exists("C:\\ADA\\a.bat"));  // written before the error: stays
  EXPECT_FALSE(fs.exists("C:\\ADA\\b.bat"));

  Outcome no_directory = run(fs, {"D:\\NONE", "x", "y", "b.bat"});
  EXPECT_EQ(no_directory.code, 1);
  EXPECT_EQ(no_directory.out, "new name = D:\\NONE\\b.bat\nD:\\NONE\\b.bat: cannot create\n");
}

}  // namespace
}  // namespace install
