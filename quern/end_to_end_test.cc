// The built quern with the stand-in compiler and binder on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dos/files.h"
#include "dos/testing.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;
using dos::testing::RunOutput;
using dos::testing::TempDir;

// Kept in compile order, since first_build() passes the names as they stand and Ada needs a
// specification in the library before its body.
const char* const kSampleFiles[] = {"greetings.ads", "greetings.adb", "counters.ads",
                                    "counters.adb",  "counters-report.adb", "hello.adb"};

// Cuts the path before its last slash: "/x/bin/ada" gives "/x/bin".
std::string bin_directory() {
  std::string ada = program_path("ada");
  return ada.substr(0, ada.rfind('/'));
}

// Each test works on its own copy of the sample sources, so edits and built files never reach the
// examples directory.
struct Sample {
  TempDir dir;
  Sample() {
    for (const char* file : kSampleFiles) {
      auto text = dos::read_file(dos::host_file_system(), std::string(QUERN_EXAMPLES_DIR "/") + file);
      // An example that can't be read becomes an empty file, so the trouble shows up in the build
      // and not here.
      dir.write(file, text ? *text : std::string());
    }
  }
  RunOutput quern(std::vector<std::string> arguments, const std::string& input = "") {
    dos::testing::RunOptions options;
    options.directory = dir.path();
    // The tools' directory comes first, so that runs without -c find the compiler by searching the
    // path.
    options.env["PATH"] = bin_directory() + ":/usr/bin:/bin";
    options.input = input;
    return run(program_path("quern"), arguments, options);
  }
  std::vector<std::string> first_build() {
    std::vector<std::string> arguments{"-c", program_path("ada")};
    arguments.insert(arguments.end(), std::begin(kSampleFiles), std::end(kSampleFiles));
    return arguments;
  }
};

TEST(QuernEndToEnd, BuildsTheSampleAndRebuildsOnlyATouchedBody) {
  Sample s;
  RunOutput first = s.quern(s.first_build());
  ASSERT_EQ(first.exit_code, 2) << first.out;
  EXPECT_NE(first.out.find("ada hello.adb\n"), std::string::npos) << first.out;
  // The -c option given to quern is passed on to the binder; the later run without it shows a
  // plain command.
  EXPECT_NE(first.out.find("drem.exe -c " + program_path("ada") + " hello\n"), std::string::npos) << first.out;
  EXPECT_TRUE(s.dir.exists("hello.exe"));

  RunOutput again = s.quern({});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_EQ(again.out, "'hello' is up-to-date\n");

  // Source dates have a two-second grain.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  // Only a comment is added, but the later date is enough. A changed body makes no other unit
  // obsolete, so one compile and the link are expected.
  s.dir.write("greetings.adb", *s.dir.read("greetings.adb") + "-- edited\n");
  RunOutput touched = s.quern({});
  EXPECT_EQ(touched.exit_code, 2) << touched.out;
  EXPECT_EQ(touched.out, "        " + bin_directory() + "/ada greetings.adb\n        " + bin_directory() +
                             "\\drem.exe hello\n");
}

TEST(QuernEndToEnd, FailuresOfTheCompilerAndTheBinder) {
  Sample s;
  // -s hides the commands but not the messages: the first line comes from the compiler, the other
  // two from quern.
  RunOutput missing = s.quern({"-s", "-c", program_path("ada"), "nosuch.adb"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out,
            "ada: can't read source file 'nosuch.adb'\n"
            "quern: error occurred compiling 'nosuch.adb'\n"
            "quern: can't compile 'nosuch.adb'\n");
  ASSERT_EQ(s.quern(s.first_build()).exit_code, 2);
  dos::host_file_system().remove(s.dir.file("counters.obj"));
  // With the executable gone a link is due, and the binder then misses the object removed above.
  dos::host_file_system().remove(s.dir.file("hello.exe"));
  RunOutput link = s.quern({"-s"});
  EXPECT_EQ(link.exit_code, 1);
  EXPECT_EQ(link.out,
            "drem: object file 'counters.obj' is missing\n"
            "quern: error occurred linking 'hello'\n");
}

TEST(QuernEndToEnd, OneStepModeWritesTheBatchFileForTheNextStep) {
  Sample s;
  RunOutput step = s.quern({"-O", "-s", "-c", program_path("ada"), "greetings.ads", "hello"});
  EXPECT_EQ(step.exit_code, 0) << step.out;
  EXPECT_EQ(s.dir.read("QUERNTMP.BAT"),
            program_path("ada") + " greetings.ads \r\nIF ERRORLEVEL 1 GOTO END\r\nQUERN -a QUERNTMP.ARG\r\n:END\r\n");
  // The source file is dropped because the batch compiles it, and -O is dropped too. The option -c
  // and its value take a line each.
  EXPECT_EQ(s.dir.read("QUERNTMP.ARG"), "-s\r\n-c\r\n" + program_path("ada") + "\r\nhello\r\n");
  EXPECT_FALSE(s.dir.exists("ada.lib"));  // nothing was compiled yet
}

TEST(QuernEndToEnd, CommentPromptInATerminal) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "no tmux";
  Sample s;
  // The name null makes nothing, so the prompt is all that runs; the echo puts the exit code on
  // the screen, where the test can wait for it.
  dos::testing::TmuxSession session(program_path("quern") + " -Zask null; echo exit=$?", 80, 25, s.dir.path());
  ASSERT_TRUE(session.wait_for("comments?")) << session.capture();
  // -l makes tmux type the text literally, so Enter has to be sent by a separate call to be taken
  // as a key.
  session.send_keys({"-l", "say \"hi\""});
  session.send_keys({"Enter"});
  // An answer with double quotes is refused and asked for again; the next one has none and ends
  // the run.
  ASSERT_TRUE(session.wait_for("Use '' quotes instead."));
  session.send_keys({"-l", "fine"});
  session.send_keys({"Enter"});
  EXPECT_TRUE(session.wait_for("exit=2"));
}

}  // namespace
