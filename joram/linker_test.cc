/*
 * Runs the linker inside the test process on a fake file system and checks three things: the exit
 * code, the exact output and the stored bytes of the current library. A test puts libraries into
 * fs, calls joram() once or more, and then reads the result back through a Store of its own. Files
 * last from one run to the next within a test, while the output and the error flag start afresh
 * with each run. Tests of refused changes take the bytes before the run and expect the same ones
 * after it.
 */
#include "joram/linker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"
#include "library/store.h"
#include "library/test_support.h"

namespace joram {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// In lower case, the form in which the linker stores names, so that they compare equal to what
// links_of returns.
const char* const kLib1 = "..\\lib1\\ada.lib";
const char* const kLib2 = "..\\lib2\\ada.lib";

// Googletest builds a new fixture for each test, so every test starts with its own file system and
// output.
class JoramRun : public ::testing::Test {
 protected:
  // A fresh sink per run, as each joram process has.
  int joram(const std::vector<std::string>& args) {
    // Clears the text of the run before, so output() shows the latest run only. The new Messages
    // object matters as much: an error flag kept from an earlier run would stop the next one from
    // writing.
    out_.str("");
    library::Messages run_messages("joram", out_);
    return run(args, fs, env, run_messages);
  }
  std::string output() const { return out_.str(); }
  void put(const std::string& name, const library::testing::StoredLibrary& library) { fs.put(name, library.bytes()); }
  std::string bytes(const std::string& name) const { return fs.contents(name).value_or("<none>"); }

  // The links of a library file, directory and file joined.
  std::vector<std::string> links_of(const std::string& name) {
    library::Store store(fs, env, messages);
    // Only this file's own link list is wanted, so the linked libraries are not loaded.
    EXPECT_TRUE(store.open_library(name, {.without_links = true}));
    std::vector<std::string> links;
    for (const library::LibraryLink& link : store.link_list()) links.push_back(link.joined());
    return links;
  }
  // The non-local references a library file holds, as "unit in library".
  std::vector<std::string> nonlocal_references(const std::string& name) {
    library::Store store(fs, env, messages);
    EXPECT_TRUE(store.open_library(name, {.without_links = true}));
    std::vector<std::string> refs;
    // The references are taken from the store's pending list, with the links left unloaded as in
    // links_of.
    for (const library::PendingNonlocal& p : store.pending_nonlocal()) refs.push_back(p.unit_name + " in " + p.library_name);
    return refs;
  }

  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;

 private:
  // Must stay declared before messages, which is constructed from it: members are initialized in
  // the order of their declaration.
  std::ostringstream out_;

 protected:
  // The messages of the stores a test opens itself.
  library::Messages messages{"joram", out_};
};

TEST_F(JoramRun, AddsTheLinkAndWritesTheCurrentLibrary) {
  put("ada.lib", library::testing::StoredLibrary().unit("main"));
  put(kLib1, library::testing::StoredLibrary().unit("util"));
  // Mixed case on purpose: the stored link is expected in lower case.
  EXPECT_EQ(joram({"..\\LIB1\\Ada.Lib"}), 0);
  EXPECT_EQ(output(), "");
  EXPECT_THAT(links_of("ada.lib"), ElementsAre("..\\lib1\\ada.lib"));
  {
    // Opened with its links this time, so that "util" can be found in the linked library. The
    // braces end this store before the next run opens the same file.
    library::Store store(fs, env, messages);
    ASSERT_TRUE(store.open_library("ada.lib"));
    EXPECT_EQ(store.link_list().front().link_directory, "..\\lib1\\");
    EXPECT_EQ(store.link_list().front().link_file, "ada.lib");
    EXPECT_NE(store.find_unit_anywhere("util"), nullptr);
  }

  // Linking it again keeps one link, after checking it again.
  EXPECT_EQ(joram({kLib1}), 0);
  EXPECT_THAT(links_of("ada.lib"), ElementsAre("..\\lib1\\ada.lib"));
}

TEST_F(JoramRun, FirstNameGivenEndsUpFirstAndOtherLibraryNameIsUsed) {
  put("cur.lib", library::testing::StoredLibrary().unit("main"));
  put(kLib1, library::testing::StoredLibrary().unit("one"));
  put(kLib2, library::testing::StoredLibrary().unit("two"));
  // kLib2 is handled first and kLib1 second, and the later one goes to the front, which gives back
  // the order of the command line.
  EXPECT_EQ(joram({"-L", "cur.lib", kLib1, kLib2}), 0);
  EXPECT_THAT(links_of("cur.lib"), ElementsAre(kLib1, kLib2));
  // With -L the default library name must not be touched, not even created.
  EXPECT_FALSE(fs.exists("ada.lib"));
}

TEST_F(JoramRun, ClashesAreReportedForEveryPairAndNothingIsWritten) {
  library::testing::StoredLibrary current;
  current.unit("shared").unit("mine");
  // "mine" takes part in two clashes: its file name is repeated by "deep" and its link name,
  // mine_l, by "theirs". The two units called "shared" make the third, which is expected once, as
  // a clash of unit names.
  current.units[1].file_name = "common.o";
  library::testing::StoredLibrary linked;
  linked.unit("shared").unit("theirs");
  linked.units[1].link_name = "mine_l";
  library::testing::StoredLibrary deeper;
  deeper.unit("deep");
  deeper.units[0].file_name = "common.o";
  // The deeper library is reached only through this link and not named in the arguments, so its
  // clash shows that links of links are checked too.
  linked.link("..\\lib2\\", "ada.lib");
  put("ada.lib", current);
  put(kLib1, linked);
  put(kLib2, deeper);
  const std::string before = bytes("ada.lib");

  EXPECT_EQ(joram({kLib1}), 1);
  // The most recently loaded library (the deeper one) is checked first;
  // units come in table order ("theirs" hashes to chain 13, "shared" to 29).
  EXPECT_EQ(output(),
            "joram: library conflict detected:\n"
            "       unit \"mine\" in library \"ada.lib\" and\n"
            "       unit \"deep\" in library \"..\\lib2\\ada.lib\"\n"
            "       have the same host system file names\n"
            "joram: library conflict detected:\n"
            "       unit \"mine\" in library \"ada.lib\" and\n"
            "       unit \"theirs\" in library \"..\\lib1\\ada.lib\"\n"
            "       have the same internal link names\n"
            "joram: library conflict detected:\n"
            "       unit \"shared\" in library \"ada.lib\" and\n"
            "       unit \"shared\" in library \"..\\lib1\\ada.lib\"\n"
            "       have the same ada unit names\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

TEST_F(JoramRun, LinkBackToTheCurrentLibraryIsRecursive) {
  put("ada.lib", library::testing::StoredLibrary().unit("main"));
  // The empty directory makes the joined name "ada.lib", the same as the current library's name.
  put(kLib1, library::testing::StoredLibrary().unit("util").link("", "ada.lib"));
  const std::string before = bytes("ada.lib");
  EXPECT_EQ(joram({kLib1}), 1);
  // This one line is the whole output: "main" is not also reported as clashing with itself.
  EXPECT_EQ(output(), "joram: link is recursive\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

TEST_F(JoramRun, IncompatibleLibraryIsSkippedAndStopsLaterWrites) {
  library::testing::StoredLibrary other_machine;
  // Each of the two bad libraries differs in one code only, so each comparison in compatible() is
  // tested by itself.
  other_machine.machine_code = 14;
  library::testing::StoredLibrary other_system;
  other_system.system_code = 0;
  put("ada.lib", library::testing::StoredLibrary().unit("main"));
  put(kLib1, library::testing::StoredLibrary().unit("one"));
  put("m.lib", other_machine);
  put("s.lib", other_system);
  const std::string before = bytes("ada.lib");
  // Handled last to first: both bad ones are reported, the good one is
  // checked but not written after them.
  EXPECT_EQ(joram({kLib1, "m.lib", "s.lib"}), 1);
  EXPECT_EQ(output(),
            "joram: current library not compatible with \"s.lib\"\n"
            "joram: current library not compatible with \"m.lib\"\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

TEST_F(JoramRun, UnreadableLibrariesEndTheRun) {
  put(kLib1, library::testing::StoredLibrary().unit("one"));
  // kLib1 can be read, so the run gets as far as the missing current library and names that one.
  EXPECT_EQ(joram({kLib1}), 1);
  EXPECT_EQ(output(), "joram: cannot read program library \"ada.lib\"\n");

  put("ada.lib", library::testing::StoredLibrary().unit("main"));
  // Exit code 1 does not undo the link to kLib1: it was written before "nope.lib" was tried.
  EXPECT_EQ(joram({"nope.lib", kLib1}), 1);
  EXPECT_THAT(links_of("ada.lib"), ElementsAre(kLib1));  // the last name was handled first
  EXPECT_EQ(output(), "joram: cannot read program library \"nope.lib\"\n");

  // Without names the run ends before a library is opened.
  EXPECT_EQ(joram({}), 1);
  EXPECT_EQ(output(), "joram: nothing to link\n");
}

TEST_F(JoramRun, NotWrittenWhileAnExistingLinkIsMissing) {
  library::testing::StoredLibrary current;
  current.unit("main").link("..\\gone\\", "ada.lib");
  // "main" needs "lost" from a library that does not exist. kLib1 itself passes its checks, but
  // the unresolved dependency keeps the file from being written.
  current.units[0].nonlocal_dependencies = {{"lost", "..\\gone\\ada.lib"}};
  put("ada.lib", current);
  put(kLib1, library::testing::StoredLibrary().unit("one"));
  const std::string before = bytes("ada.lib");
  EXPECT_EQ(joram({kLib1}), 1);
  EXPECT_EQ(output(),
            "joram: missing library \"..\\gone\\ada.lib\"\n"
            "joram: missing non-local dependency \"lost\"\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

TEST_F(JoramRun, RelinkMovesTheLinkAndItsReferences) {
  library::testing::StoredLibrary current;
  current.unit("main").link("..\\lib1\\", "ada.lib");
  current.units[0].nonlocal_dependencies = {{"util", kLib1}};
  put("ada.lib", current);
  put(kLib1, library::testing::StoredLibrary().unit("util"));
  put(kLib2, library::testing::StoredLibrary().unit("util"));
  // The new name is given in mixed case and expected in lower case, both in the link and in the
  // reference. kLib2 has a "util" as well, so the moved dependency resolves and the file is
  // written.
  EXPECT_EQ(joram({"-r", kLib1, "..\\LIB2\\ada.lib"}), 0);
  EXPECT_EQ(output(), "");
  EXPECT_THAT(links_of("ada.lib"), ElementsAre(kLib2));
  EXPECT_THAT(nonlocal_references("ada.lib"), ElementsAre("util in ..\\lib2\\ada.lib"));
}

TEST_F(JoramRun, RelinkRemovesOnlyALinkNothingDependsOn) {
  library::testing::StoredLibrary current;
  current.unit("main").link("..\\lib1\\", "ada.lib").link("..\\lib2\\", "ada.lib");
  current.units[0].nonlocal_dependencies = {{"util", kLib1}};
  put("ada.lib", current);
  put(kLib1, library::testing::StoredLibrary().unit("util"));
  put(kLib2, library::testing::StoredLibrary().unit("other"));
  const std::string before = bytes("ada.lib");

  // "main" still needs "util" from kLib1, so removing that link leaves a dependency open and the
  // file as it was.
  EXPECT_EQ(joram({"-r", kLib1}), 1);
  EXPECT_EQ(output(), "joram: missing non-local dependency \"util\"\n");
  EXPECT_EQ(bytes("ada.lib"), before);

  // Nothing refers to kLib2, so its link can go. This run starts from the same two links, since
  // the first one wrote nothing.
  EXPECT_EQ(joram({"-r", kLib2}), 0);
  EXPECT_THAT(links_of("ada.lib"), ElementsAre(kLib1));
}

TEST_F(JoramRun, RelinkRefusals) {
  library::testing::StoredLibrary current;
  current.unit("main").link("..\\lib1\\", "ada.lib");
  library::testing::StoredLibrary other_machine;
  other_machine.machine_code = 14;
  put("ada.lib", current);
  put(kLib1, library::testing::StoredLibrary().unit("util"));
  put("bad.lib", other_machine);
  // Can be opened but has no library header, unlike "missing.lib" below, which does not exist; the
  // two end in different branches of relink_mode.
  fs.put("text.lib", "not a library at all");
  const std::string before = bytes("ada.lib");
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  // The rows share one current library, and the byte check after each row shows that the next
  // starts from the same state. The name with a percent sign must come out unchanged, which fails
  // if it is ever used as a format. For "missing.lib" only the exit code tells of the failure.
  for (const Case& c : std::vector<Case>{
           {{"-r", "..\\lib9\\ada.lib"}, "joram: link not found: ..\\lib9\\ada.lib\n"},
           {{"-r", "%s.lib"}, "joram: link not found: %s.lib\n"},
           {{"-r", kLib1, "missing.lib"}, ""},
           {{"-r", kLib1, "text.lib"}, "joram: \"text.lib\" is not a library\n"},
           {{"-r", kLib1, "bad.lib"}, "joram: current library not compatible with \"bad.lib\"\n"},
           {{"-r", "a", "b", "c"}, "joram: Too many arguments for -r\n"},
           {{"-r"}, "joram: Missing link name\n"},
       }) {
    EXPECT_EQ(joram(c.args), 1) << c.output;
    EXPECT_EQ(output(), c.output);
    EXPECT_EQ(bytes("ada.lib"), before);
  }
}

TEST_F(JoramRun, OptionReportsMakeTheRunFailWithoutWriting) {
  put("ada.lib", library::testing::StoredLibrary().unit("main"));
  put(kLib1, library::testing::StoredLibrary().unit("one"));
  const std::string before = bytes("ada.lib");
  // kLib1 would link without trouble, so the illegal option alone must account for the exit code
  // and the unchanged file.
  EXPECT_EQ(joram({"-q", kLib1}), 1);
  EXPECT_EQ(output(), "joram: illegal option \"q\"\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

TEST_F(JoramRun, NoRoomForTheNewLengthLeavesTheFileAsItWas) {
  // A current library whose stream ends late in its last block, so that a
  // long link name makes it one block longer.
  library::testing::StoredLibrary current;
  // Stops when the last block holds 400 to 511 bytes, which leaves at most 112 free. The directory
  // below is 201 characters long, so the new link cannot fit into that block.
  for (int i = 0; current.stream().size() % 512 < 400; ++i) current.unit("unit" + std::to_string(i));
  const std::string directory = std::string(200, 'd') + "\\";
  put("ada.lib", current);
  put(directory + "ada.lib", library::testing::StoredLibrary().unit("far"));
  const std::string before = bytes("ada.lib");
  // Set after the files are stored, so that only the linker's own write meets the full disk.
  fs.set_free_space(0);
  EXPECT_EQ(joram({directory + "ada.lib"}), 1);
  EXPECT_EQ(output(), "joram: error writing file \"ada.lib\"\n");
  EXPECT_EQ(bytes("ada.lib"), before);
}

}  // namespace
}  // namespace joram
