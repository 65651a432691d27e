/*
 * Runs the formatter end to end against an in-memory file system and checks the exit status, the
 * exact screen text and the files left behind. The fixture installs a good configuration and
 * x.ada, and its run() feeds typed keys in and captures the screen. A file system subclass adds
 * faults in open, read and rename, so that the tests can stop a run at a chosen step and look at
 * where the original text is then. The last test calls the name splitting directly.
 */
#include "sorel/run.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "sorel/test_support.h"

namespace sorel {
namespace {

using Op = dos::FakeFileSystem::Operation;

// The two texts differ only in the three blanks before "null;", so comparing a file with them
// tells whether it holds the original or the result.
const std::string kSource = "procedure P is\nbegin\nnull;\nend P;\n";
const std::string kFormatted = "procedure P is\nbegin\n   null;\nend P;\n";

// A file whose reads fail after the first block.
class FailingReads : public dos::File {
 public:
  explicit FailingReads(std::unique_ptr<dos::File> file) : file_(std::move(file)) {}
  dos::Result<size_t> read(void* buffer, size_t count) override {
    // The first read hands out at most 20 bytes of the 34 in kSource, so the reader has to come
    // back for more and the fault strikes with part of the text already read.
    if (reads_++ > 0) return dos::DosError::read_fault;
    return file_->read(buffer, std::min<size_t>(count, 20));
  }
  dos::DosError write(const void* buffer, size_t count) override {
    return file_->write(buffer, count);
  }
  dos::Result<int64_t> seek(int64_t offset, dos::Whence whence) override {
    return file_->seek(offset, whence);
  }
  dos::Result<int64_t> size() override { return file_->size(); }
  dos::DosError truncate(int64_t length) override { return file_->truncate(length); }
  dos::DosError reserve(int64_t length) override { return file_->reserve(length); }
  dos::Result<dos::DosDateTime> date_time() override { return file_->date_time(); }
  dos::DosError set_date_time(dos::DosDateTime when) override {
    return file_->set_date_time(when);
  }
  dos::DosError close() override { return file_->close(); }

 private:
  std::unique_ptr<dos::File> file_;
  int reads_ = 0;
};

// The fake file system with the faults it cannot inject by itself.
class FaultyFileSystem : public dos::FakeFileSystem {
 public:
  // 0 lets every rename through, because the counter is raised before the comparison and so starts
  // at 1.
  int fail_rename = 0;     // this rename (1-based) fails
  bool fail_reads = false;  // reading the source fails
  bool throw_on_open = false;

  dos::DosError rename(const std::string& from, const std::string& to) override {
    // A failing rename returns before the base class is called, so both names stay as they were.
    // It still counts as one of the renames.
    if (++renames_ == fail_rename) return dos::DosError::access_denied;
    return FakeFileSystem::rename(from, to);
  }
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& name, dos::Access access,
                                               dos::Sharing sharing) override {
    // Thrown instead of returned as a DosError, to reach the handling of exceptions that escape
    // the run.
    if (throw_on_open) throw std::bad_alloc();
    auto file = FakeFileSystem::open(name, access, sharing);
    // A failed open is passed on as it is, and the configuration stays readable under this exact
    // name, so that fail_reads hits the source and not the step before it.
    if (!file || !fail_reads || name == "sorel.cnf") return file;
    return std::unique_ptr<dos::File>(std::make_unique<FailingReads>(std::move(*file)));
  }

 private:
  int renames_ = 0;
};

// Each test starts with a fresh file system holding the configuration and an unformatted x.ada.
// Within a test the files persist from one run() to the next.
class SorelRunTest : public ::testing::Test {
 protected:
  SorelRunTest() {
    fs_.put("sorel.cnf", testing::dist_configuration_text());
    fs_.put("x.ada", kSource);
  }

  // Goes through sorel_main, so escaped exceptions become screen text too. With `keys` empty the
  // keyboard is at its end from the start. screen_ is replaced by each run, never appended to.
  int run(const std::vector<std::string>& args, const std::string& keys = "") {
    std::istringstream keyboard(keys);
    std::ostringstream screen;
    const int status = sorel_main(args, fs_, env_, {keyboard, screen});
    screen_ = screen.str();
    return status;
  }

  FaultyFileSystem fs_;
  dos::FakeEnvironment env_;
  std::string screen_;
};

TEST_F(SorelRunTest, FormatsInPlaceAndKeepsTheOriginalAsBackup) {
  // A backup that is already there must not block the run: it gives way to the text just
  // formatted.
  fs_.put("x.bak", "an older backup");
  EXPECT_EQ(run({"x.ada"}), 0);
  EXPECT_EQ(fs_.contents("x.ada"), kFormatted);
  EXPECT_EQ(fs_.contents("x.bak"), kSource);
  EXPECT_FALSE(fs_.exists("x.000"));
  EXPECT_EQ(screen_, "\n  Formatting X.ADA\n" + kFormatted);
}

TEST_F(SorelRunTest, TheDefaultExtensionApplies) {
  EXPECT_EQ(run({"x"}), 0);
  EXPECT_EQ(fs_.contents("x.ada"), kFormatted);
}

// Names are found whatever their case and shown in capitals, but the files keep the spelling found
// on disk: typing MIXED.ADA yields Mixed.bak, not MIXED.BAK.
TEST_F(SorelRunTest, FileNamesKeepTheirSpelling) {
  fs_.put("src\\Mixed.Ada", kSource);
  EXPECT_EQ(run({"src\\MIXED.ADA"}), 0);
  EXPECT_NE(screen_.find("  Formatting SRC\\MIXED.ADA\n"), std::string::npos);
  std::vector<std::string> names = fs_.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"sorel.cnf", "src\\Mixed.Ada", "src\\Mixed.bak",
                                             "x.ada"}));
  EXPECT_EQ(fs_.contents("src\\Mixed.Ada"), kFormatted);
}

// A name that is not found leads to a second prompt. Typed keys are not echoed into the screen
// stream, so the two prompts stand side by side.
TEST_F(SorelRunTest, WithoutANameTheBannerIsShownAndTheNameAsked) {
  EXPECT_EQ(run({}, "missing\nx\n"), 0);
  EXPECT_EQ(screen_,
            "\n SOREL ver 4.2 for Korvex Ada 95  \n by the Korvex tools team\n\n"
            "input file: input file: \n  Formatting X.ADA\n" +
                kFormatted);
  // Two arguments are treated like none: the banner appears and the name is asked for. The name
  // typed here ends in CR LF, and the CR must not become part of it.
  EXPECT_EQ(run({"a", "b"}, "x.ada\r\n"), 0);
  EXPECT_EQ(screen_.substr(0, 15), "\n SOREL ver 4.2");
}

// With one argument no banner is shown, even when the name then has to be asked for. When the
// keyboard has no more input, the prompt loop ends with an error and status 1.
TEST_F(SorelRunTest, AMissingFileFromTheCommandLineIsAskedFor) {
  EXPECT_EQ(run({"nothere.ada"}, "x\n"), 0);
  EXPECT_EQ(screen_, "input file: \n  Formatting X.ADA\n" + kFormatted);
  EXPECT_EQ(run({"nothere.ada"}, ""), 1);
  EXPECT_EQ(screen_, "input file: \n No input file given\n");
}

TEST_F(SorelRunTest, NamesOfAnyLengthAreFormatted) {
  // GNAT names a child unit's file after the whole unit name.
  const std::string name = "units\\anet-sockets-thin-netdev-requests-and-replies";
  fs_.put(name + ".ads", kSource);
  EXPECT_EQ(run({name + ".ads"}), 0);
  EXPECT_EQ(fs_.contents(name + ".ads"), kFormatted);
  EXPECT_EQ(fs_.contents(name + ".bak"), kSource);

  fs_.put(name + ".ada", kSource);
  EXPECT_EQ(run({}, name + "\n"), 0);  // typed, with the default extension
  EXPECT_EQ(fs_.contents(name + ".ada"), kFormatted);
}

// The line is 311 characters long. It is indented by three blanks like any other statement,
// neither cut nor wrapped, and its length alone does not raise the status.
TEST_F(SorelRunTest, LongLinesEndTheRunNormally) {
  const std::string line = "X := F (A" + std::string(300, 'a') + ");";
  fs_.put("x.ada", "begin\n" + line + "\nend;\n");
  EXPECT_EQ(run({"x.ada"}), 0);
  const std::string formatted = "begin\n   " + line + "\nend;\n";
  EXPECT_EQ(fs_.contents("x.ada"), formatted);
  EXPECT_EQ(screen_, "\n  Formatting X.ADA\n" + formatted);
}

TEST_F(SorelRunTest, ConfigurationErrorsEndTheRunBeforeTheInputIsTouched) {
  std::string improper = testing::dist_configuration_text();
  // Replaces CR, LF and the digit 4 with CR, LF and 5, leaving the rest of the line alone. If the
  // configuration no longer has this line, find returns npos and replace throws, so the test
  // cannot pass on an unmodified text.
  improper.replace(improper.find("\r\n4        identifiers"), 3, "\r\n5");
  struct Case {
    const char* what;
    std::optional<std::string> cnf;
    std::vector<std::string> args;
    std::string screen;
  } cases[] = {
      {"not found", std::nullopt, {"x.ada"}, " Configuration file SOREL.CNF not found\n"},
      {"not found after the banner", std::nullopt, {},
       "\n SOREL ver 4.2\n Configuration file SOREL.CNF not found\n"},
      {"improper", improper, {"x.ada"}, " Improper SOREL.CNF file\n"},
      {"unreadable", "a\r\nb\r\ntitle\r\n.ada\r\nthree\r\n", {"x.ada"},
       " Unhandled exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first lets a case without a value run with no configuration at all, and
    // keeps the previous case's text from being used.
    fs_.remove("sorel.cnf");
    if (c.cnf) fs_.put("sorel.cnf", *c.cnf);
    // The key input would name a valid file, so a run that went on to the prompt would format
    // x.ada and fail the checks below.
    EXPECT_EQ(run(c.args, "x\n"), 1);
    EXPECT_EQ(screen_, c.screen);
    EXPECT_EQ(fs_.contents("x.ada"), kSource);
    EXPECT_FALSE(fs_.exists("x.000"));
  }
}

TEST_F(SorelRunTest, TheConfigurationIsFoundThroughKel) {
  // Without this the copy in the current directory could satisfy the run and KEL would not be
  // tested.
  fs_.remove("sorel.cnf");
  fs_.put("kit\\sorel.cnf", testing::dist_configuration_text());
  env_.set("KEL", "kit\\");
  EXPECT_EQ(run({"x"}), 0);
  EXPECT_EQ(fs_.contents("x.ada"), kFormatted);
}

// An unclosed block is no reason to keep the old file: the result is swapped in, the original goes
// to the backup, and only then is status 1 returned with the message.
TEST_F(SorelRunTest, LayoutErrorsAreReportedAfterTheFileWasReplaced) {
  struct Case {
    const char* what;
    std::string source, message;
  } cases[] = {
      {"last block not closed", "begin\nnull;\n", "\n ERROR in block structure detected\n"},
      {"a long line changes nothing", "begin\n" + std::string(130, '1') + "\n",
       "\n ERROR in block structure detected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_.put("x.ada", c.source);
    // The backup of the previous case must be gone, so that the one checked below was made by this
    // run.
    fs_.remove("x.bak");
    EXPECT_EQ(run({"x.ada"}), 1);
    EXPECT_EQ(fs_.contents("x.bak"), c.source);
    EXPECT_TRUE(fs_.exists("x.ada"));
    EXPECT_FALSE(fs_.exists("x.000"));
    // Only the end of the screen is compared, since other output comes before the message. Without
    // this check a shorter screen would make the unsigned subtraction wrap and substr throw.
    ASSERT_GE(screen_.size(), c.message.size());
    EXPECT_EQ(screen_.substr(screen_.size() - c.message.size()), c.message);
  }
}

// These names would collide with the work file and the backup of the same run, so they are refused
// before anything is written. The comparison ignores case, as x.BAK shows.
TEST_F(SorelRunTest, TheFormattersOwnExtensionsAreRefused) {
  for (const char* name : {"x.bak", "x.000", "x.BAK"}) {
    SCOPED_TRACE(name);
    fs_.put(name, kSource);
    EXPECT_EQ(run({name}), 1);
    EXPECT_EQ(fs_.contents(name), kSource);
    EXPECT_NE(screen_.find(" Cannot format X."), std::string::npos) << screen_;
  }
}

// Whatever fails, the original text survives in the source or its backup,
// and the message says what happened.
TEST_F(SorelRunTest, FailuresNeverLoseTheOriginal) {
  // The cases follow the order of a run. Up to the first rename the source is untouched; after it
  // the original is in the backup, which is why the second rename's failure expects x.bak. A limit
  // of 20 bytes is too small for the 37 of kFormatted, and a directory named x.bak blocks the
  // first rename.
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    std::string message;
    const char* original_in;   // the file holding the original text
    bool formatted_in_000;     // the formatted text waits in x.000
  } cases[] = {
      {"output cannot be created", [](auto& fs) { fs.fail_nth(Op::create, 1); },
       " Cannot create X.000: write fault; X.ADA is unchanged\n", "x.ada", false},
      {"a write fails", [](auto& fs) { fs.fail_nth(Op::write, 1); },
       " Cannot write X.000: write fault; X.ADA is unchanged\n", "x.ada", false},
      {"the disk fills", [](auto& fs) { fs.set_free_space(20); },
       " Cannot write X.000: write fault; X.ADA is unchanged\n", "x.ada", false},
      {"closing the output fails", [](auto& fs) { fs.fail_nth(Op::close, 2); },
       " Cannot write X.000: write fault; X.ADA is unchanged\n", "x.ada", false},
      {"reading the source fails", [](auto& fs) { fs.fail_reads = true; },
       " Cannot read X.ADA: read fault; X.ADA is unchanged\n", "x.ada", false},
      {"the backup cannot be made", [](auto& fs) { fs.make_directory("x.bak"); },
       " Cannot rename X.ADA to X.BAK: access denied; X.ADA is unchanged, the formatted text "
       "is in X.000\n",
       "x.ada", true},
      {"the result cannot take the name", [](auto& fs) { fs.fail_rename = 2; },
       " Cannot rename X.000 to X.ADA: access denied; the original text is in X.BAK, the "
       "formatted text in X.000\n",
       "x.bak", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file system of its own for each case, so that neither fault settings and counters nor
    // leftover files reach the next one.
    FaultyFileSystem fs;
    fs.put("sorel.cnf", testing::dist_configuration_text());
    fs.put("x.ada", kSource);
    c.fault(fs);
    std::istringstream keyboard;
    std::ostringstream screen;
    EXPECT_EQ(sorel_main({"x.ada"}, fs, env_, {keyboard, screen}), 1);
    EXPECT_EQ(fs.contents(c.original_in), kSource);
    // The work file must be gone after a failure in reading or writing, but must stay after a
    // failed rename, because the message then sends the user to it.
    EXPECT_EQ(fs.contents("x.000").has_value(), c.formatted_in_000);
    if (c.formatted_in_000) {
      EXPECT_EQ(fs.contents("x.000"), kFormatted);
    }
    const std::string shown = screen.str();
    ASSERT_GE(shown.size(), c.message.size());
    EXPECT_EQ(shown.substr(shown.size() - c.message.size()), c.message);
  }
}

// std::bad_alloc is reported under the name STORAGE_ERROR. Since every open throws, the run ends
// before the "Formatting" line.
TEST_F(SorelRunTest, AnErrorNoHandlerCatchesIsNamed) {
  fs_.throw_on_open = true;
  EXPECT_EQ(run({"x.ada"}), 1);
  EXPECT_EQ(screen_, "\nException never handled: STORAGE_ERROR\n");
}

// An extension keeps at most eight characters with its '.', so ".abcdefghij" becomes ".abcdefg",
// and it stops at a blank. A lone '.' counts as an extension and suppresses the default. Dots in
// folder names are ignored.
TEST(SorelInputNameTest, TheExtensionComesFromTheLastComponent) {
  struct Case {
    const char* typed;
    const char* name;
    const char* extension;
  } cases[] = {
      {"x", "x", ".ada"},
      {"x.adb", "x", ".adb"},
      {"x.", "x", "."},
      {"x.abcdefghij", "x", ".abcdefg"},
      {"x.ad b", "x", ".ad"},
      {"x y", "x y", ".ada"},
      {"..\\src\\x.ads", "..\\src\\x", ".ads"},
      {"./d.dir/x", "./d.dir/x", ".ada"},
      {"a:x.ada", "a:x", ".ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The default comes padded with blanks to eight characters, and the padding must not show up
    // in the result.
    const InputName split = split_input_name(c.typed, ".ada    ");
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(split.extension, c.extension);
  }
}

}  // namespace
}  // namespace sorel
