// Installs the development shell into a temporary directory with the three
// installation programs, as a new user would from the diskette, then runs
// the installed tool batch files and starts kel there.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "dos/files.h"
#include "dos/testing.h"

namespace {

using dos::testing::program_path;
using dos::testing::run;
using dos::testing::RunOptions;
using dos::testing::RunOutput;
using dos::testing::TempDir;

const char* const kDistFiles[] = {"defkel.bat", "movekel", "kelcomn", "kelstart", "keledit", "kelform",
                                  "kelcomp",    "kellink", "kelexec", "kelmake",  "kelprnt", "kelview",
                                  "keluseb",    "kelusr1", "kelusr2", "kelusr3"};
const char* const kOptionalDistFiles[] = {"kel.hlp", "sorel.cnf", "quill.hlp"};
const char* const kPrograms[] = {"kel", "sorel", "quern", "tallo", "joram", "embry", "trell", "z47", "quill"};

std::optional<std::string> host_file(const std::string& path) {
  auto bytes = dos::read_file(dos::host_file_system(), path);
  if (!bytes) return std::nullopt;
  return *bytes;
}

class InstallEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<TempDir>();
    root_->make_directory("disk");
    root_->make_directory("c");
    root_->make_directory("project");
    for (const char* name : kDistFiles)
      if (!copy(dist_path(name), name)) missing_dist_ += std::string(" ") + name;
    for (const char* name : kOptionalDistFiles) copy(dist_path(name), name);
    for (const char* name : kPrograms)
      if (!copy(program_path(name), name)) missing_ += std::string(" ") + name;
    // The compiler of an installation without GNAT: the stand-ins.
    root_->make_directory("disk/stand-ins");
    for (const char* name : {"ada", "drem", "zon", "zon.def"})
      if (!copy(program_path(name), std::string("stand-ins/") + name)) missing_ += std::string(" ") + name;
  }
  static void TearDownTestSuite() { root_.reset(); }

  // The installation's files of the source tree.
  static std::string dist_path(const std::string& name) { return std::string(KX_DIST_DIR) + "/" + name; }

  static bool copy(const std::string& from, const std::string& name) {
    auto bytes = host_file(from);
    if (!bytes) return false;
    root_->write("disk/" + name, *bytes);
    root_->make_executable("disk/" + name);
    return true;
  }

  static RunOptions options(const std::string& input = "") {
    RunOptions o;
    o.env["KXDRIVE_A"] = root_->file("disk");
    o.env["KXDRIVE_C"] = root_->file("c");
    o.env["COMSPEC"] = std::nullopt;
    o.input = input;
    return o;
  }

  static std::unique_ptr<TempDir> root_;
  static std::string missing_;
  static std::string missing_dist_;
};

std::unique_ptr<TempDir> InstallEndToEnd::root_;
std::string InstallEndToEnd::missing_;
std::string InstallEndToEnd::missing_dist_;

TEST_F(InstallEndToEnd, InstallKelsetupAndTrellSetUpAWorkingShell) {
  ASSERT_EQ(missing_dist_, "") << "files missing in " << KX_DIST_DIR;
  if (!missing_.empty()) GTEST_SKIP() << "programs not built:" << missing_;

  RunOutput made = run(program_path("install"), {"C:\\ADA"}, options());
  EXPECT_EQ(made.exit_code, 0);
  EXPECT_EQ(made.out, "created \"C:\\ADA\"\n");
  RunOutput unmapped = run(program_path("install"), {"D:\\ADA"}, options());
  EXPECT_EQ(unmapped.exit_code, 1);
  EXPECT_NE(unmapped.out.find("cannot create sub-directory\"D:\\ADA\""), std::string::npos);

  RunOutput setup = run(program_path("kelsetup"), {"c:\\ada"}, options("\n\n\n\n\n\n"));
  ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  EXPECT_NE(setup.out.find(" Be sure to include C:\\ADA\\BIN in the command PATH, plus\n"), std::string::npos)
      << setup.out;
  auto batch = root_->read("disk/kel.bat");
  ASSERT_TRUE(batch);
  EXPECT_NE(batch->find("\r\nset KXAD=C:\\ADA\\\r\nset KEL=C:\\ADA\\BIN\\\r\nset KXEDT=Quill\r\n"), std::string::npos);

  // movekel copied the shell and the compiler, and wrote the tool files
  // through trell.
  for (const char* name : {"kel", "quill", "kelstart", "kel.bat", "keledit", "kelusr3", "ada", "drem", "zon.def"})
    EXPECT_TRUE(root_->exists(std::string("c/ADA/BIN/") + name)) << name;
  auto common = root_->read("c/ADA/BIN/kelcomn");
  ASSERT_TRUE(common);
  EXPECT_NE(common->find("kx_kit='C:\\ADA\\BIN\\'"), std::string::npos);

  // A failing compile leaves the marker file for kel; a good one does not.
  root_->make_directory("tools");
  root_->make_directory("tools/src");
  root_->write("tools/src/hello.ads", "package Hello is end Hello;\n");
  root_->write("compiler", "#!/bin/sh\necho \"$@\" > compiled\nexit \"${KXTEST_CODE:-0}\"\n");
  root_->make_executable("compiler");
  RunOptions tool = options();
  tool.directory = root_->file("tools");
  tool.env["KXADA"] = root_->file("compiler");
  tool.env["KXAD"] = "C:\\ADA\\";
  tool.env["KEL"] = "C:\\ADA\\BIN\\";
  tool.env["KXVB"] = "v";
  const std::string kelcomp = root_->file("c/ADA/BIN/kelcomp");
  EXPECT_EQ(run(kelcomp, {"HELLO", "HELLO", ".ADS", "SRC\\"}, tool).exit_code, 0);
  EXPECT_EQ(root_->read("tools/compiled"), "-v src/hello.ads\n");
  EXPECT_FALSE(root_->exists("tools/kelnotok.000"));
  tool.env["KXTEST_CODE"] = "1";
  run(kelcomp, {"HELLO", "HELLO", ".ADS", "SRC\\"}, tool);
  EXPECT_TRUE(root_->exists("tools/kelnotok.000"));

  // The tools kel never asks for the marker (execute, print, view, use)
  // leave none, even when they fail (the next step would be taken for
  // failed), and wait for Return so that what they wrote can be read.
  root_->write("tools/user.ads", "with Text_IO, Hello;\npackage User is end User;\n");
  root_->write("tools/other.ads", "with Helloworld;\npackage Other is end Other;\n");
  root_->make_directory("nopager");
  for (const char* program : {"dirname", "tr", "cat"})
    ASSERT_EQ(run("/bin/ln", {"-s", "/usr/bin/" + std::string(program), root_->file("nopager/") + program}).exit_code, 0);
  struct UncheckedCase {
    const char* tool;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    const char* before;  // a file written first: name, then contents after "="
    int exit_code;
    const char* output;
  };
  const std::string hello_spec = "package Hello is end Hello;";
  const UncheckedCase unchecked[] = {
      {"kelexec", {"HELLO"}, {}, "", 1, " kelexec: HELLO is not linked\n press <return> to continue\n"},
      {"kelexec", {"HELLO"}, {}, "hello.exe=program hello bound from hello.obj", 0,
       " hello.exe is not a program of this host (linked by the stand-in binder); it reads:\n"
       "program hello bound from hello.obj press <return> to continue\n"},
      {"kelprnt", {"HELLO", "HELLO", ".ADS", "SRC\\"}, {{"KXPRN", std::nullopt}}, "", 1,
       " kelprnt: printer not ready (KXPRN is not set)\n press <return> to continue\n"},
      {"kelprnt", {"HELLO", "HELLO", ".ADS", "SRC\\"}, {{"KXPRN", root_->file("tools/printed")}}, "", 0, "printed"},
      {"keluseb", {"HELLO", "HELLO", ".ads"}, {}, "", 0,
       " units using HELLO:\n   user.ads\n press <return> to continue\n"},
      {"kelview", {"HELLO", "HELLO", ".ADS", "SRC\\"}, {{"PAGER", "cat"}}, "", 0, hello_spec.c_str()},
      {"kelview", {"HELLO", "HELLO", ".ADS", "SRC\\"}, {{"PAGER", std::nullopt}, {"PATH", root_->file("nopager")}}, "", 0,
       " kelview: no pager is installed (install less, or set PAGER); the whole file is shown above\n"},
      {"kelview", {"HELLO", "HELLO", ".ADS"}, {{"PAGER", "cat"}}, "", 1, "kelview: HELLO.ADS not found\n press <return>"},
  };
  for (const UncheckedCase& c : unchecked) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.before);
    ASSERT_EQ(run("/bin/rm", {"-f", root_->file("tools/kelnotok.000")}).exit_code, 0);
    const std::string before = c.before;
    if (!before.empty()) root_->write("tools/" + before.substr(0, before.find('=')), before.substr(before.find('=') + 1));
    RunOptions o = tool;
    o.input = "\n";
    for (const auto& [name, value] : c.env) o.env[name] = value;
    RunOutput result = run(root_->file(std::string("c/ADA/BIN/") + c.tool), c.args, o);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
    EXPECT_NE(result.out.find(c.output), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(root_->exists("tools/kelnotok.000"));
  }
  EXPECT_EQ(root_->read("tools/printed"), hello_spec + "\n");

  // kel comes up in the installation through kelstart, compiles a spec
  // through kelcomp with the compiler movekel put in the installation,
  // and leaves with E, writing its session.
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  root_->make_directory("project/src");
  root_->write("project/src/hello.ads", "package Hello is\r\nend Hello;\r\n");
  root_->write("project/kcf.000", ".ADS\r\n.ADB\r\nADA\r\n-- end of options\r\n#\r\nHELLO HELLO HELLO SRC\\\r\n");
  const std::string command = "env -u COMSPEC KXDRIVE_A='" + root_->file("disk") + "' KXDRIVE_C='" +
                              root_->file("c") + "' sh '" + root_->file("c/ADA/BIN/kelstart") + "'";
  dos::testing::TmuxSession kel(command, 80, 30, root_->file("project"));
  ASSERT_TRUE(kel.wait_for("edit form comp", 15000)) << kel.capture();
  EXPECT_NE(kel.capture().find("HELLO"), std::string::npos) << kel.capture();
  // Column 1 (spec edit) marked done, then Return on column 3 (spec compile).
  kel.send_keys({"Left", "Left", "Left", "I", "Right", "Right", "Enter"});
  for (int i = 0; i < 150 && !root_->exists("project/ada.lib"); ++i) kel.wait_for("\x01never", 100);
  EXPECT_TRUE(root_->exists("project/ada.lib")) << kel.capture();
  ASSERT_TRUE(kel.wait_for("edit form comp", 15000)) << kel.capture();
  kel.send_keys({"E"});
  for (int i = 0; i < 50 && !kel.ended(); ++i) kel.wait_for("\x01never", 100);
  EXPECT_TRUE(kel.ended());
  EXPECT_TRUE(root_->exists("project/kel.000"));
  EXPECT_FALSE(root_->exists("project/kelnotok.000"));
}

// A directory with a blank is one name all the way: kelsetup, movekel and
// trell put the installation there, and the tool files name it whole; a
// name with a "/" stays under its drive.
TEST_F(InstallEndToEnd, InstallationDirectoryWithABlankOrASlash) {
  ASSERT_EQ(missing_dist_, "") << "files missing in " << KX_DIST_DIR;
  if (!missing_.empty()) GTEST_SKIP() << "programs not built:" << missing_;
  struct Case {
    const char* answer;
    const char* host_directory;  // under drive C:
    const char* kit_line;
  };
  for (const Case& c : {Case{"c:\\my ada", "c/MY ADA", "kx_kit='C:\\MY ADA\\'"},
                        Case{"C:\\X /some/path", "c/X /SOME/PATH", "kx_kit='C:\\X /SOME/PATH\\'"}}) {
    SCOPED_TRACE(c.answer);
    RunOutput setup = run(program_path("kelsetup"), {"C:\\ADA"}, options(std::string(c.answer) + "\n\n\n\n\n\n"));
    ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
    EXPECT_TRUE(root_->exists(std::string(c.host_directory) + "/kel"));
    auto common = root_->read(std::string(c.host_directory) + "/kelcomn");
    ASSERT_TRUE(common);
    EXPECT_NE(common->find(c.kit_line), std::string::npos);
  }
  EXPECT_FALSE(root_->exists("c/ADA/kel"));  // never cut at the blank
  EXPECT_FALSE(root_->exists("c/MY"));
}

}  // namespace

namespace {

// --help and --version alone are answered by every program before it reads
// anything or touches the terminal (run here without one).
TEST(ProgramsEndToEnd, EveryProgramAnswersHelpAndVersion) {
  for (const char* name :
       {"tallo", "joram", "embry", "quern", "kel", "sorel", "quill", "z47", "install", "kelsetup", "trell"}) {
    SCOPED_TRACE(name);
    RunOptions o;
    o.input = "";
    RunOutput help = run(program_path(name), {"--help"}, o);
    EXPECT_EQ(help.exit_code, 0) << help.out << help.err;
    EXPECT_EQ(help.out.rfind(std::string(name) + " - ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\nUsage: " + std::string(name)), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\nEnvironment:\n"), std::string::npos) << help.out;
    RunOutput version = run(program_path(name), {"--version"}, o);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind(std::string(name) + " (Korvex Ada development tools) ", 0), 0u) << version.out;
  }
  // Anything else is the program's own: install's usage text, as before.
  RunOutput usage = run(program_path("install"), {"--help", "C:\\ADA"});
  EXPECT_EQ(usage.exit_code, 1);
  EXPECT_EQ(usage.out.rfind("Incorrect use of INSTALL.\n", 0), 0u) << usage.out;
}

}  // namespace
