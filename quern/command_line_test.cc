/*
 * Checks how argument words end up in settings, option tables, the make list and the saved
 * arguments. Each command line test fills a fake file system if it needs one, calls parse and then
 * looks at the Parsed it handed in. Messages are compared as text, so their wording and order
 * count too.
 */
#include "quern/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/files.h"
#include "quern/option_scanner.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

// Collects all that one run leaves behind. exit_code stays empty unless the run was ended by
// QuernExit.
struct Parsed {
  Settings settings;
  OptionTables tables;
  std::ostringstream out;
  std::optional<int> exit_code;
};

// Fills the caller's Parsed in place, so what was set before an early exit can still be checked.
void parse(Parsed& p, const Words& arguments, dos::FileSystem& fs, const std::string& input = "") {
  Messages messages(p.out);
  std::istringstream in(input);
  try {
    get_options(arguments, fs, p.settings, p.tables, messages, in);
  } catch (const QuernExit& exit) {
    p.exit_code = exit.code;
  }
}

TEST(OptionScanner, RejectsBadOptionLetters) {
  EXPECT_FALSE(OptionScanner::create("a-b", {}));
  EXPECT_FALSE(OptionScanner::create("::", {}));
  EXPECT_FALSE(OptionScanner::create("a\x7f", {}));
  auto scanner = OptionScanner::create("a:bc", {});
  // The scanner is dereferenced below, so a missing one must stop the test here.
  ASSERT_TRUE(scanner);
  EXPECT_TRUE(scanner->takes_argument('a'));
  EXPECT_FALSE(scanner->takes_argument('b'));
}

TEST(CommandLine, OptionsFillSettingsTablesAndSavedArguments) {
  dos::FakeFileSystem fs;
  Parsed p;
  // "-nqs" is three options in one word. The final "-f" has no text after it and must leave no
  // trace in the tables or the saved words.
  parse(p, {"-nqs", "-L", "mylib", "-c", "C:\\X\\ada.exe", "-fD", "-M", "mk", "-v", "zd", "-O",
            "main", "-f"},
        fs);
  EXPECT_FALSE(p.exit_code);
  EXPECT_EQ(p.out.str(), "");
  EXPECT_TRUE(p.settings.no_link && p.settings.silent && p.settings.one_step);
  EXPECT_EQ(p.settings.library_name, "mylib");
  EXPECT_EQ(p.settings.compiler_path, "C:\\X\\ada.exe");
  EXPECT_EQ(p.settings.makefile_name, "mk");
  EXPECT_EQ(p.settings.zondefs_path, "zd");
  EXPECT_EQ(p.settings.make_list, Words{"main"});
  // -O sets one_step but is not among the saved words. The grouped letters are saved one by one.
  EXPECT_EQ(p.settings.arg_list, (Words{"-n", "-q", "-s", "-L", "mylib", "-c", "C:\\X\\ada.exe",
                                        "-fD", "-M", "mk", "-v", "zd", "main"}));
  // The entries for all files come first, in the order given, and the file's own name comes last.
  // -f reaches only the compile table and -c only the link table.
  EXPECT_EQ(p.tables.options(Table::compile, "x.ada"), (Words{"-q", "-L", "mylib", "-fD", "x.ada"}));
  EXPECT_EQ(p.tables.options(Table::link, "main"),
            (Words{"-q", "-L", "mylib", "-c", "C:\\X\\ada.exe", "main"}));
}

TEST(CommandLine, MissingArgumentsOfRequiredOptionsEndTheRun) {
  struct Case {
    const char* option;
    const char* message;
  };
  for (const Case& c : {Case{"-L", "-L expects program library argument"},
                        Case{"-c", "-c expects compiler path name argument"},
                        Case{"-M", "-M expects makefile name"},
                        Case{"-v", "-v expects zon definitions file name argument"}}) {
    dos::FakeFileSystem fs;
    Parsed p;
    parse(p, {c.option}, fs);
    EXPECT_EQ(p.exit_code, 1) << c.option;
    EXPECT_EQ(p.out.str(), std::string("quern: ") + c.message + "\n");
  }
  // -a without a file only reports.
  dos::FakeFileSystem fs;
  Parsed p;
  // -a is the last word, so no file name is left for it. The name before it is still kept.
  parse(p, {"main", "-a"}, fs);
  EXPECT_FALSE(p.exit_code);
  EXPECT_EQ(p.out.str(), "quern: -a expects argument file name\n");
  EXPECT_EQ(p.settings.make_list, Words{"main"});
}

TEST(CommandLine, OptionTakesTheNextWordEvenWhenItLooksLikeAnOption) {
  dos::FakeFileSystem fs;
  Parsed p;
  // In "-nL" the n stands alone and L takes the whole next word, so "-lib" is not scanned as
  // options. "-x" is reported, and main after it is still a name.
  parse(p, {"-nL", "-lib", "-x", "main"}, fs);
  EXPECT_EQ(p.settings.library_name, "-lib");
  EXPECT_TRUE(p.settings.no_link);
  EXPECT_EQ(p.out.str(), "quern: unrecognized option '-x' (ignored)\n");
  EXPECT_EQ(p.settings.make_list, Words{"main"});
}

TEST(CommandLine, DoubleDashEndsOptionsAndLoneDashIsAName) {
  dos::FakeFileSystem fs;
  Parsed p;
  // The first "-" is a name even while options are still accepted. After "--", "-n" is a name too,
  // so no_link stays false.
  parse(p, {"-", "--", "-odd", "-n"}, fs);
  EXPECT_EQ(p.settings.make_list, (Words{"-", "-odd", "-n"}));
  EXPECT_FALSE(p.settings.no_link);
  EXPECT_EQ(p.out.str(), "");
}

TEST(CommandLine, WordsAfterPlusAreSavedButNotMade) {
  dos::FakeFileSystem fs;
  Parsed p;
  // The second "+" has no effect of its own; it is saved like any other word.
  parse(p, {"main", "+", "other", "+"}, fs);
  EXPECT_EQ(p.settings.make_list, Words{"main"});
  EXPECT_EQ(p.settings.arg_list, (Words{"main", "+", "other", "+"}));
}

TEST(CommandLine, ArgumentFilesAreQueuedInOrderAndTakenOnce) {
  dos::FakeFileSystem fs;
  // The lines end in CR LF here and in a bare LF in the next file, whose last line has no end at
  // all. The check on mylib would fail if the CR stayed in the word.
  fs.put("first", "-L\r\nmylib\r\n-a\r\nthird\r\nmain\r\n");
  fs.put("second", "two words\n\nlast");
  fs.put("third", "from-third\n");
  Parsed p;
  // Queued words are used up before the command line goes on. So second is opened only after the
  // words of first and third are done, and tail comes last.
  parse(p, {"-a", "first", "-a", "second", "tail", "-a", "missing"}, fs);
  EXPECT_EQ(p.settings.library_name, "mylib");
  // third's words come behind the rest of first; the empty line is an
  // empty word; a missing file is ignored silently.
  EXPECT_EQ(p.settings.make_list, (Words{"main", "from-third", "two words", "", "last", "tail"}));
  EXPECT_EQ(p.out.str(), "");
}

TEST(CommandLine, ArgumentFileNamingItselfStops) {
  dos::FakeFileSystem fs;
  fs.put("loop", "-a\nloop\nx\n");
  Parsed p;
  parse(p, {"-a", "loop"}, fs);
  // Each reading of loop adds one x. The limit allows 1000 readings, and the next -a is refused
  // with the message checked below.
  EXPECT_EQ(p.settings.make_list.size(), 1000u);
  EXPECT_NE(p.out.str().find("quern: too many argument files; 'loop' ignored\n"), std::string::npos);
}

TEST(CommandLine, DoubleDashInsideAnArgumentFileMakesTheRestNames) {
  dos::FakeFileSystem fs;
  fs.put("args", "--\n-n\n");
  Parsed p;
  parse(p, {"-a", "args"}, fs);
  EXPECT_EQ(p.settings.make_list, Words{"-n"});
  EXPECT_FALSE(p.settings.no_link);
}

TEST(CommandLine, ZOptionGoesToBothTablesAndSavedArguments) {
  dos::FakeFileSystem fs;
  Parsed p;
  // "-Zask" reads the line from the input. "-Zfoo" is reported and the bare "-Z" is passed over,
  // so neither is stored.
  parse(p, {"-Zask", "-Zfoo", "-Z", "main"}, fs, "don't panic\n");
  // The prompt ends without a line break, so the next message follows on the same line.
  EXPECT_EQ(p.out.str(), "comments? quern: unknown -Z option 'foo' (ignored)\n");
  // The stored text holds a backslash before the apostrophe, because the comment itself is
  // enclosed in apostrophes.
  const std::string z = "-Zcomment='don\\'t panic'";
  EXPECT_EQ(p.settings.arg_list, (Words{z, "main"}));
  EXPECT_EQ(p.tables.options(Table::compile, "m.ada"), (Words{z, "m.ada"}));
  EXPECT_EQ(p.tables.options(Table::link, "main"), (Words{z, "main"}));
}

}  // namespace
}  // namespace quern
