/*
 * Runs the whole setup procedure on fakes for the file system, environment and process runner,
 * feeding the answers as one string. The Diskette fixture holds the template and a handler that
 * plays the copy step, so a run ends well only when that handler puts kel.bat where the procedure
 * then looks for it. Tests read back the batch file, the words of the copy command and the screen
 * text. The failure cases replace the handler, the template or the outcome of a file operation.
 */
#include "install/kelsetup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace install {
namespace {

const char* const kTemplate =
    "@echo off\r\n"
    "rem start\r\n"
    "set KXAD=C:\\KORVEX\\\r\n"
    "set KEL=C:\\KORVEX\\BIN\\\r\n"
    "set KXEDT=Quill\r\n"
    "set KXVB=\r\n"
    "set KXO=K\r\n"
    "%KEL%kel %1\r\n";

// The diskette's copy step as movekel does it, for the fake file system:
// a:kel.bat lands in the installation directory (movekel's third argument,
// after "/C a:movekel" when a command interpreter runs it).
dos::ExitStatus copy_batch_file(dos::FakeFileSystem& fs, const dos::RecordingProcessRunner::Call& call) {
  // Run directly, the arguments are drive, root, directory, so the directory is at 2; "/C" and
  // "a:movekel" in front move it to 4.
  const size_t directory = call.args.at(0) == "/C" ? 4 : 2;
  fs.put(call.args.at(directory) + "\\kel.bat", fs.contents("a:kel.bat").value_or(""));
  return {true, 0};
}

struct Diskette {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  Diskette() {
    fs.put("a:defkel.bat", kTemplate);
    fs.put("a:movekel", "");
    // The handler holds a pointer to this object, so a copied Diskette would still write to the
    // file system of the first.
    runner.handler = [this](const dos::RecordingProcessRunner::Call& call) { return copy_batch_file(fs, call); };
  }

  int code = -1;
  std::string out;
  // With a valid directory argument six answers are read: directory, editor, verbose, optimizer
  // and the two link questions. An empty line keeps the default, hence the six newlines in many
  // tests.
  int run(std::vector<std::string> args, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream os;
    code = run_kelsetup(args, fs, env, runner, in, os);
    out = os.str();
    return code;
  }
  std::string batch() { return fs.contents("a:kel.bat").value_or("(none)"); }
  // The copy step's words, joined by "|".
  std::string command() {
    // Calls add up over several runs of one Diskette; the last one is shown.
    if (runner.calls.empty()) return "(none)";
    std::string words = runner.calls.back().program;
    for (const std::string& arg : runner.calls.back().args) words += "|" + arg;
    return words;
  }
};

const char* const kClosing =
    " Be sure to include C:\\ADA\\BIN in the command PATH, plus\n"
    " DEVICE=<optional path>ANSI.SYS in CONFIG.SYS\n"
    "\n"
    " The manual also gives other details of how\n"
    " KEL may be tailored for your use  ... good luck\n";

TEST(KelSetupDirectory, NormalizesAndValidates) {
  EXPECT_EQ(normalize_directory("c:\\ada\\"), "C:\\ADA");
  // Only one trailing backslash goes, so a doubled one leaves one behind.
  EXPECT_EQ(normalize_directory("c:\\ada\\\\"), "C:\\ADA\\");
  EXPECT_TRUE(is_valid_directory("C:\\ADA"));
  EXPECT_FALSE(is_valid_directory("ADA"));
  EXPECT_FALSE(is_valid_directory("C:ADA"));
  // "C:\" becomes "C:", two characters long, and fails the minimum of three: a drive's root
  // directory is refused.
  EXPECT_FALSE(is_valid_directory(normalize_directory("C:\\")));
}

TEST(KelSetup, ArgumentAndEveryAnswerEmpty) {
  Diskette s;
  ASSERT_EQ(s.run({"c:\\ada"}, "\n\n\n\n\n\n"), 0);
  EXPECT_EQ(s.batch(),
            "@echo off\r\n"
            "rem start\r\n"
            "set KXAD=C:\\ADA\\\r\n"
            "set KEL=C:\\ADA\\BIN\\\r\n"
            "set KXEDT=Quill\r\n"
            "set KXVB=\r\n"
            "set KXO=K\r\n"
            "%KEL%kel %1\r\n");
  // The trailing X is there because the editor stayed "Quill"; the drive word is the first two
  // characters of the installation directory.
  EXPECT_EQ(s.command(), "a:movekel|C:|C:\\ADA|C:\\ADA\\BIN|X");
  EXPECT_EQ(s.runner.calls[0].kind, dos::RecordingProcessRunner::Kind::program);
  // The valid argument skips the root question, leaving just its newline. The marks come from the
  // template: "set KXVB=" does not end in v, so N; "set KXO=K" ends in K, so Y. The backspace puts
  // the cursor on the default letter.
  EXPECT_EQ(s.out, std::string("\n") +
                       " Directory where KEL should be installed (C:\\ADA\\BIN): \n"
                       " Program editor to be used (Quill): \n"
                       " Compile and link in verbose mode: N\b\n"
                       " Include calls to the Korvex Optimizer: Y\b\n"
                       " Include links to the Korvex DOS Environment: Y\b\n"
                       " Include links to the Korvex Ada Utilities: Y\b\n" +
                       kClosing);
}

TEST(KelSetup, InvalidDirectoriesRingTheBellAndAreAskedAgain) {
  Diskette s;
  s.fs.put("a:defkel.bat", "set KXAD=ADA\r\nset KEL=\r\nset KXEDT=z47\r\nset KXVB=v\r\nset KXO=\r\n");
  // The root is tried as "ADA" from the template, then "ada", then "d:\kx\"; the directory as
  // "kx", "e:kx", then "e:\kx\bin\". The five empty lines left answer the other questions.
  ASSERT_EQ(s.run({}, "ada\nd:\\kx\\\nkx\ne:kx\ne:\\kx\\bin\\\n\n\n\n\n\n"), 0);
  EXPECT_EQ(s.batch(), "set KXAD=D:\\KX\\\r\nset KEL=E:\\KX\\BIN\\\r\nset KXEDT=z47\r\nset KXVB=v\r\nset KXO=\r\n");
  EXPECT_EQ(s.command(), "a:movekel|E:|D:\\KX|E:\\KX\\BIN");
  const std::string root_question = "\a Korvex Compiler root directory (?): ";
  const std::string directory_question = " Directory where KEL should be installed (D:\\KX\\BIN): ";
  // Two bells, for the template's value and the first typed answer; the accepted one adds only the
  // newline.
  EXPECT_EQ(s.out.substr(0, 2 * root_question.size() + 1), root_question + root_question + "\n");
  EXPECT_NE(s.out.find(directory_question + "\a" + directory_question + "\a" + directory_question + "\n"),
            std::string::npos)
      << s.out;
}

TEST(KelSetup, AnswersChangeEditorAndMarks) {
  Diskette s;
  // "y" appends v after the first nine characters of its line, and the first "n" cuts the
  // optimizer line to eight, dropping the K. The last two answers are read but change nothing in
  // the batch file.
  ASSERT_EQ(s.run({"C:\\ADA\\"}, "\nvi\ny\nn\nn\nn\n"), 0);
  EXPECT_EQ(s.batch(),
            "@echo off\r\nrem start\r\nset KXAD=C:\\ADA\\\r\nset KEL=C:\\ADA\\BIN\\\r\n"
            "set KXEDT=vi\r\nset KXVB=v\r\nset KXO=\r\n%KEL%kel %1\r\n");
  EXPECT_EQ(s.command(), "a:movekel|C:|C:\\ADA|C:\\ADA\\BIN");
  EXPECT_NE(s.out.find(" Program editor to be used (Quill):  Consult the manual to be sure that this editor\n"
                       " fulfills the requirements to run under KEL\n\n"),
            std::string::npos)
      << s.out;
}

TEST(KelSetup, MissingTemplateOrUnwritableDiskette) {
  Diskette missing;
  missing.fs.remove("a:defkel.bat");
  EXPECT_EQ(missing.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  // Forty characters end just after the quoted name, leaving out the reason text that follows.
  EXPECT_EQ(missing.out.substr(0, 40), " Cannot read the template \"a:defkel.bat\"");
  EXPECT_NE(missing.out.find("\nException never handled: NAME_ERROR\n"), std::string::npos);
  EXPECT_FALSE(missing.fs.exists("a:kel.bat"));

  Diskette unwritable;
  unwritable.fs.fail_nth(dos::FakeFileSystem::Operation::create, 1, dos::DosError::access_denied);
  EXPECT_EQ(unwritable.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  // The error opens the output, which shows that the file is created before any question is asked.
  EXPECT_EQ(unwritable.out.substr(0, 28), " Cannot create \"a:kel.bat\": ");
  EXPECT_NE(unwritable.out.find("Exception never handled: USE_ERROR\n"), std::string::npos);
  EXPECT_TRUE(unwritable.runner.calls.empty());

  Diskette full;
  full.fs.put("a:kel.bat", "old\r\n");
  full.fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  EXPECT_EQ(full.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  // The new text goes to a separate file first, so a failed write leaves the old batch file as it
  // was.
  EXPECT_EQ(full.batch(), "old\r\n");
  EXPECT_EQ(full.fs.names().size(), 3u) << "a temporary file was left";  // with defkel.bat and movekel
  EXPECT_TRUE(full.runner.calls.empty());
}

TEST(KelSetup, InputEndingBeforeTheLastQuestionWritesNothing) {
  Diskette s;
  s.fs.put("a:kel.bat", "old\r\n");
  // The two lines answer the directory and editor questions; the verbose question meets the end of
  // input.
  EXPECT_EQ(s.run({"C:\\ADA"}, "\n\n"), 1);
  EXPECT_NE(s.out.find("Exception never handled: END_ERROR\n"), std::string::npos);
  EXPECT_EQ(s.batch(), "old\r\n");
  EXPECT_EQ(s.fs.names().size(), 3u);
}

TEST(KelSetup, TemplateWithoutASetBlock) {
  Diskette s;
  // The block starts at "set A=1" with fewer than five lines left, so the run stops before the
  // result file is created.
  s.fs.put("a:defkel.bat", "@echo off\r\nset A=1\r\n");
  EXPECT_EQ(s.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  EXPECT_FALSE(s.fs.exists("a:kel.bat"));
  EXPECT_TRUE(s.runner.calls.empty());
}

TEST(KelSetup, CopyStepThatCannotRunOrFails) {
  Diskette s;
  s.runner.handler = [](const dos::RecordingProcessRunner::Call&) {
    // With started false the exit code is not looked at; the 0 here does not count as success.
    return dos::ExitStatus{false, 0, dos::DosError::file_not_found};
  };
  EXPECT_EQ(s.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  EXPECT_NE(s.out.find("           KEL INSTALLATION ERROR\n"
                       "  The COMMAND.COM processor could not be found\n"
                       "  in order to copy the files to be installed.\n"
                       "  Please verify that a proper command path can\n"
                       "  be made from the disk which booted the system.\n"),
            std::string::npos);
  EXPECT_EQ(s.out.find("good luck"), std::string::npos);

  s.runner.handler = [](const dos::RecordingProcessRunner::Call&) { return dos::ExitStatus{true, 3}; };
  EXPECT_EQ(s.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  EXPECT_NE(s.out.find("failed (exit code 3)"), std::string::npos);
  EXPECT_EQ(s.out.find("good luck"), std::string::npos);

  // A copy step that ends well but never reaches the directory (or leaves
  // an old kel.bat there) is an installation error.
  s.runner.handler = [](const dos::RecordingProcessRunner::Call&) { return dos::ExitStatus{true, 0}; };
  // The check compares bytes with the batch file just written, so an old kel.bat in the directory
  // does not pass for a copy.
  s.fs.put("C:\\ADA\\BIN\\kel.bat", "set KEL=C:\\OLD\\\r\n");
  EXPECT_EQ(s.run({"C:\\ADA"}, "\n\n\n\n\n\n"), 1);
  EXPECT_NE(s.out.find("           KEL INSTALLATION ERROR\n"
                       "  The copy step \"a:movekel C: C:\\ADA C:\\ADA\\BIN X\" did not copy the files to C:\\ADA\\BIN.\n"),
            std::string::npos)
      << s.out;
  EXPECT_EQ(s.out.find("good luck"), std::string::npos);
}

TEST(KelSetup, ADirectoryIsOneArgumentOfTheCopyStep) {
  struct Case {
    const char* answer;
    const char* directory;
  };
  // A blank, and a blank followed by a slash, would split the name or look like a switch if the
  // words were joined into one command line.
  for (const Case& c : {Case{"c:\\my ada", "C:\\MY ADA"}, Case{"C:\\X /some/path", "C:\\X /SOME/PATH"}}) {
    SCOPED_TRACE(c.answer);
    Diskette s;
    ASSERT_EQ(s.run({"C:\\ADA"}, std::string(c.answer) + "\n\n\n\n\n\n"), 0) << s.out;
    EXPECT_EQ(s.command(), std::string("a:movekel|C:|C:\\ADA|") + c.directory + "|X");
    EXPECT_TRUE(s.fs.exists(std::string(c.directory) + "\\kel.bat"));
  }
  // The same with a command interpreter: each word its own argument after /C.
  Diskette s;
  s.env.set("COMSPEC", "C:\\COMMAND.COM");
  ASSERT_EQ(s.run({"C:\\MY ADA"}, "\n\n\n\n\n\n"), 0) << s.out;
  // With COMSPEC set the interpreter becomes the program, and the copy step's words follow "/C"
  // unjoined and unquoted.
  EXPECT_EQ(s.command(), "C:\\COMMAND.COM|/C|a:movekel|C:|C:\\MY ADA|C:\\MY ADA\\BIN|X");
  EXPECT_NE(s.batch().find("set KEL=C:\\MY ADA\\BIN\\\r\n"), std::string::npos);
}

}  // namespace
}  // namespace install
