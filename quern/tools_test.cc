/*
 * Checks the definitions reader and the tool locator on an in-memory file system, with a lambda in
 * place of running a program. A test puts files and sets the answer first, then calls open or
 * derive_tools, and afterwards compares the values, the recorded program calls and the exact
 * message text.
 */
#include "quern/tools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"

namespace quern {
namespace {

using Words = std::vector<std::string>;

// The members are declared in the order they depend on each other: definitions is built from fs,
// messages, run and exists. Both lambdas hold this, so an instance must stay where it was built.
struct Zon {
  dos::FakeFileSystem fs;
  std::ostringstream out;
  Messages messages{out};
  std::vector<Words> runs;  // program, then its arguments
  // What the zon program writes into its -E file; nullopt: it cannot run.
  std::optional<std::string> answer;
  // The call is recorded before the answer is looked at, so a run that fails still counts in runs.
  // Argument 1 is the file name after -E.
  ZonDefinitions::RunProgram run = [this](const std::string& program, const Words& arguments) {
    Words call{program};
    call.insert(call.end(), arguments.begin(), arguments.end());
    runs.push_back(call);
    if (!answer) return false;
    fs.put(arguments.at(1), *answer);
    return true;
  };
  ZonDefinitions::FileExists exists = [this](const std::string& name) { return fs.exists(name); };
  ZonDefinitions definitions{fs, messages, run, exists};
};

// A $ with no name after it is just removed, so "a$ b$(" becomes "a b". $self puts itself back on
// each expansion until the reference limit ends it with no value.
TEST(ZonDefinitions, ExpansionAppendingAndLimits) {
  Zon z;
  z.fs.put("C:\\ADA\\LIB\\zon.lib",
           "drem = $(bin)\\drem.exe\n"
           "bin = C:\\X\\BIN\n"
           "opts = -a\n"
           "  opts + -b\n"
           "self = $self\n"
           "lone = a$ b$(\n"
           "missing = [$nothing]\n"
           "-- comment line\n"
           "not a definition\n");
  ASSERT_TRUE(z.definitions.open("C:\\ADA\\LIB\\zon.lib"));
  EXPECT_TRUE(z.runs.empty());  // "lib" in the path: read as text first
  EXPECT_EQ(z.definitions.value("drem"), "C:\\X\\BIN\\drem.exe");
  EXPECT_EQ(z.definitions.value("opts"), "-a -b");
  EXPECT_EQ(z.definitions.value("self"), std::nullopt);
  EXPECT_EQ(z.definitions.value("lone"), "a b");
  EXPECT_EQ(z.definitions.value("missing"), "[]");
  EXPECT_EQ(z.definitions.value("nothing"), std::nullopt);
}

// The first append would make 200 + 1 + 100 = 301 characters and is cut to 255, which leaves 54 of
// the b's; the four later ones add past the cut and change nothing.
TEST(ZonDefinitions, AppendingKeepsAValueTo255Characters) {
  Zon z;
  std::string text = "opts = " + std::string(200, 'a') + "\n";
  for (int i = 0; i < 5; ++i) text += "opts + " + std::string(100, 'b') + "\n";
  z.fs.put("defs.lib", text);
  ASSERT_TRUE(z.definitions.open("defs.lib"));
  EXPECT_EQ(z.definitions.value("opts"), std::string(200, 'a') + " " + std::string(54, 'b'));
  // A longer line of the zon program's answer gives its first 255.
  Zon asked;
  // Without "lib" in the path the program is asked first. Its answer names no file, so open gives
  // false, yet the definitions stay and can be read.
  asked.answer = "long = " + std::string(300, 'c') + "\n";
  asked.definitions.open("C:\\ZON\\ada.exe");
  EXPECT_EQ(asked.definitions.value("long"), std::string(255, 'c'));
}

// b reaches 200 + 2 characters after its first $a; the second would make 400 and is refused. c
// stays at 200.
TEST(ZonDefinitions, ExpansionLongerThan254CharactersHasNoValue) {
  Zon z;
  z.fs.put("defs.lib", "a = " + std::string(200, 'x') + "\nb = $a$a\nc = $a\n");
  ASSERT_TRUE(z.definitions.open("defs.lib"));
  EXPECT_EQ(z.definitions.value("b"), std::nullopt);
  EXPECT_EQ(z.definitions.value("c")->size(), 200u);
}

TEST(ZonDefinitions, DefaultFileAddsOnlyNamesNotYetDefined) {
  Zon z;
  z.fs.put("C:\\ADA\\zon.lib", "bin = mine\n");
  z.fs.put("C:\\ADA\\default", "bin = theirs\nlib = C:\\ADA\\LIB\n");
  ASSERT_TRUE(z.definitions.open("C:\\ADA\\zon.lib"));
  EXPECT_EQ(z.definitions.value("lib"), "C:\\ADA\\LIB");
  EXPECT_EQ(z.definitions.value("bin"), "mine");
}

// The first text holds a character below 32, the second a line of 304 characters. With answer
// unset the program run fails too.
TEST(ZonDefinitions, BadCharactersOrLongLinesRejectTheFileAfterTryingTheProgram) {
  for (std::string bad : {std::string("x = 1\n\x01y = 2\n"), "x = " + std::string(300, 'v') + "\n"}) {
    Zon z;
    z.fs.put("defs", bad);
    EXPECT_FALSE(z.definitions.open("defs"));
    ASSERT_EQ(z.runs.size(), 1u);  // no "lib" in the path: the program first
    EXPECT_EQ(z.runs[0][1], "-E");
  }
  Zon tabs;
  tabs.fs.put("defs.lib", "x\t=\tvalue\f\n");
  EXPECT_TRUE(tabs.definitions.open("defs.lib"));
  EXPECT_EQ(tabs.definitions.value("x"), "value\f");
}

// The answer's first line has an = and is defined directly; the second has none and is read as the
// name of a definitions file. drem then needs bin from the other source.
TEST(ZonDefinitions, ProgramAnswerNamesDefinitionFiles) {
  Zon z;
  z.fs.put("C:\\ADA\\zon.def", "drem = $(bin)\\drem.exe\n");
  z.answer = "bin = C:\\ADA\\BIN\nC:\\ADA\\zon.def\n";
  ASSERT_TRUE(z.definitions.open("C:\\ADA\\ada.exe"));
  ASSERT_EQ(z.runs.size(), 1u);
  const std::string temp = z.runs[0][2];
  EXPECT_FALSE(z.fs.exists(temp));  // the answer file is removed
  EXPECT_EQ(z.definitions.value("drem"), "C:\\ADA\\BIN\\drem.exe");

  // Definitions only: a failure, and the path is then read as a text file.
  Zon only;
  only.answer = "bin = X\n";
  EXPECT_FALSE(only.definitions.open("C:\\ADA\\ada.exe"));
}

TEST(ZonDefinitions, TemporaryNamesDoNotClashWithExistingFiles) {
  Zon z;
  z.fs.put("QZ0.TMP", "keep");
  z.answer = "";
  z.definitions.open("prog");
  ASSERT_EQ(z.runs.size(), 1u);
  EXPECT_NE(z.runs[0][2], "QZ0.TMP");
  EXPECT_EQ(z.fs.contents("QZ0.TMP"), "keep");
}

// tools makes its own ZonDefinitions from the inherited fakes, so definitions in the base is a
// separate table that these tests leave alone.
struct Locate : Zon {
  dos::FakeEnvironment env;
  Settings settings;
  ToolLocator tools{fs, env, messages, run, exists};
};

TEST(ToolLocator, CompilerNamedWithMinusCIsAskedForDefinitions) {
  Locate l;
  l.fs.put("C:\\X\\ada.exe", "");
  l.fs.put("C:\\X\\BIN\\drem.exe", "");
  l.fs.put("C:\\X\\zon.def", "drem = $(bin)\\drem.exe\n");
  l.answer = "bin = C:\\X\\BIN\nC:\\X\\zon.def\n";
  l.settings.compiler_path = "C:\\X\\ada.exe";
  l.tools.derive_tools(l.settings, "");
  EXPECT_EQ(l.out.str(), "");
  ASSERT_EQ(l.runs.size(), 1u);
  EXPECT_EQ(l.runs[0][0], "C:\\X\\ada.exe");
  EXPECT_EQ(l.settings.zondefs_path, "C:\\X\\ada.exe");
  EXPECT_EQ(l.settings.binder_path, "C:\\X\\BIN\\drem.exe");
  EXPECT_EQ(l.tools.tool_directory(), "C:\\X\\BIN");
}

// No drem is defined, so the binder comes from the bin directory next to lib, C:\ADA\LIB. Its
// lower-case spelling tells it apart from the BIN of zonprog.
TEST(ToolLocator, BinderIsLookedForBesideTheLibraryDirectoryThenAlongPath) {
  Locate l;
  l.fs.put("C:\\ADA\\zon.lib", "lib = C:\\ADA\\LIB\nzonprog = C:\\ADA\\BIN\\ada.exe\n");
  l.fs.put("C:\\ADA\\BIN\\ada.exe", "");
  l.fs.put("C:\\ADA\\bin\\drem.exe", "");
  l.settings.zondefs_path = "C:\\ADA\\zon.lib";
  l.tools.derive_tools(l.settings, "");
  EXPECT_EQ(l.settings.binder_path, "C:\\ADA\\bin\\drem.exe");
  EXPECT_EQ(l.settings.compiler_path, "C:\\ADA\\BIN\\ada.exe");
  EXPECT_EQ(l.out.str(), "quern: warning: no compiler information in library; using 'C:\\ADA\\BIN\\ada.exe'\n");

  Locate path;
  path.env.set("PATH", "/kit/bin");
  path.fs.put("/kit/bin/ada", "");
  path.fs.put("/kit/bin/drem", "");
  path.tools.derive_tools(path.settings, "");
  // Nothing recorded anywhere: the tools are found by name.
  EXPECT_EQ(path.settings.binder_path, "/kit/bin\\drem.exe");
  EXPECT_EQ(path.settings.compiler_path, "/kit/bin\\ada.exe");
  EXPECT_EQ(path.out.str(),
            "quern: warning: no zon information in library; using ''\n"
            "quern: warning: zon program or zon definitions file '' doesn't exist\n"
            "quern: warning: no compiler information in library; using '/kit/bin\\ada.exe'\n");
}

// The dot of tmp.x1 must not be taken for the start of an extension; .exe is still added to the
// program name.
TEST(ToolLocator, ADotInTheToolDirectoryIsKept) {
  Locate l;
  l.fs.put("/tmp/tmp.x1/bin/drem", "");
  l.fs.put("/tmp/tmp.x1/bin/ada", "");
  l.fs.put("defs.lib", "bin = /tmp/tmp.x1/bin\n");
  l.settings.zondefs_path = "defs.lib";
  l.settings.compiler_path = "/tmp/tmp.x1/bin/ada";
  l.tools.derive_tools(l.settings, "");
  EXPECT_EQ(l.settings.binder_path, "/tmp/tmp.x1/bin\\drem.exe");
}

// The recorded compiler also serves as the zondefs path here, so one missing file gives three
// messages before QuernExit with code 1.
TEST(ToolLocator, MissingPiecesAndTheirMessages) {
  Locate missing;
  missing.settings.no_link = false;
  bool ended = false;
  try {
    missing.tools.derive_tools(missing.settings, "C:\\ADA\\ada.exe");
  } catch (const QuernExit& exit) {
    ended = exit.code == 1;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(missing.out.str(),
            "quern: warning: zon program or zon definitions file 'C:\\ADA\\ada.exe' doesn't exist\n"
            "quern: can't open zondefs file 'C:\\ADA\\ada.exe'\n"
            "quern: compiler 'C:\\ADA\\ada.exe' doesn't exist\n");

  Locate no_binder;
  no_binder.fs.put("ada.exe", "");
  no_binder.fs.put("defs.lib", "x = 1\n");
  no_binder.settings.compiler_path = "ada.exe";
  no_binder.settings.zondefs_path = "defs.lib";
  no_binder.tools.derive_tools(no_binder.settings, "");
  EXPECT_EQ(no_binder.out.str(),
            "quern: warning: drem execution path couldn't be derived; no linkage will be performed\n");
  Locate no_link;
  no_link.fs.put("ada.exe", "");
  no_link.fs.put("defs.lib", "x = 1\n");
  // The copy is taken after the first run, so binder_path and no_link are set again. With no_link
  // set, the missing binder brings no warning.
  no_link.settings = no_binder.settings;
  no_link.settings.binder_path.clear();
  no_link.settings.no_link = true;
  no_link.tools.derive_tools(no_link.settings, "");
  EXPECT_EQ(no_link.out.str(), "");
}

}  // namespace
}  // namespace quern
