/*
 * Checks the file layer twice over: the host file system on real files in a temporary directory,
 * and the in-memory one that stands in for it in tests. The host tests look at the outcome from
 * both sides, through DOS names and through plain system calls or the directory helper, so that an
 * error shared by writing and reading back cannot hide. Locks between processes are tried with a
 * forked child, while the in-memory tests inject a failure at a chosen step and check what is
 * left. One helper, check_identities, runs on both file systems to hold them to the same rules for
 * telling changed files apart.
 */
#include "dos/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/environment.h"
#include "dos/testing.h"

namespace dos {
namespace {

// Members are destroyed in reverse order, so fs goes first, then the environment it was made from,
// and the directory last. Keep that order when adding members.
class HostFiles : public ::testing::Test {
 protected:
  // Only drive A is mapped, which lets the tests use B: and Q: as drives that do not exist. The
  // stored names mix upper and lower case on purpose: a lookup that merely folded the typed name
  // to one case would miss ReadMe.TXT. The drive is set before the file system is made from the
  // environment.
  void SetUp() override {
    env.set("KXDRIVE_A", dir.path() + "/floppy");
    dir.make_directory("floppy/Sub");
    dir.write("floppy/Sub/ReadMe.TXT", "hello");
    dir.write("work/ada.lib", "lib");
    fs = make_host_file_system(env);
  }
  dos::testing::TempDir dir;
  FakeEnvironment env;
  std::unique_ptr<FileSystem> fs;
};

TEST_F(HostFiles, NameTranslation) {
  struct Case {
    std::string dos_name;
    std::string host;  // relative to the temp dir; "" = error expected
    DosError error;
  };
  // The climb above the root is the case to watch. In A:\..\..\work\ada.lib both ".." stay at
  // floppy, so the result is floppy/work/ada.lib. No such file exists, and the path is still given
  // without error; the real work/ada.lib beside floppy must not be reached.
  const Case cases[] = {
      {"A:\\Sub\\ReadMe.TXT", "floppy/Sub/ReadMe.TXT", DosError::none},
      {"a:/sub/readme.txt", "floppy/Sub/ReadMe.TXT", DosError::none},   // case-blind, either separator
      {"A:sub\\README.TXT", "floppy/Sub/ReadMe.TXT", DosError::none},   // X:P is P under the drive
      {"A:\\Sub\\new.txt", "floppy/Sub/new.txt", DosError::none},       // a new name stays as given
      {"B:\\x.txt", "", DosError::path_not_found},                      // unmapped drive
      // The parent of a drive's root is that root, as on DOS.
      {"A:\\..\\..\\work\\ada.lib", "floppy/work/ada.lib", DosError::none},
      {"A:..\\Sub\\.\\readme.txt", "floppy/Sub/ReadMe.TXT", DosError::none},
      {"A:\\Sub\\..\\Sub\\..\\..\\Sub\\ReadMe.TXT", "floppy/Sub/ReadMe.TXT", DosError::none},
      {"A:\\Sub\\..", "floppy", DosError::none},
  };
  for (const auto& c : cases) {
    auto path = fs->host_path(c.dos_name);
    if (c.error == DosError::none) {
      // The path may be dereferenced only once it is known to hold a value, hence ASSERT here and
      // EXPECT for the comparison.
      ASSERT_TRUE(path.ok()) << c.dos_name;
      EXPECT_EQ(*path, dir.file(c.host)) << c.dos_name;
    } else {
      EXPECT_EQ(path.error(), c.error) << c.dos_name;
    }
  }
  // A name without a drive goes by the host's own root. This one mixes the slashes of the
  // temporary path with backslashes, and WORK and ADA.LIB must each be found under their stored
  // lower-case names.
  auto relative = fs->host_path(dir.path() + "\\WORK\\ADA.LIB");
  ASSERT_TRUE(relative.ok());
  EXPECT_EQ(*relative, dir.file("work/ada.lib"));
}

TEST_F(HostFiles, CaseBlindLookupSeesNewFiles) {
  std::string name = dir.path() + "/work/NEW.TXT";
  // This failed lookup comes first on purpose: if the answer "not there" were remembered, the file
  // written next would stay unseen.
  EXPECT_FALSE(fs->exists(name));
  dir.write("work/new.txt", "x");
  EXPECT_TRUE(fs->exists(name));
  EXPECT_EQ(*fs->host_path(name), dir.file("work/new.txt"));
}

// The same case-blind lookups give the same answers whether the directory
// was just changed (read and compared), asked again unchanged (indexed) or
// asked once more (from the index).
TEST_F(HostFiles, CaseBlindLookupsAgreeAcrossChangesAndRepeats) {
  dir.write("work/Mixed.Txt", "x");
  struct Case {
    std::string dos_name;
    std::string host;  // relative to the temp dir; "" = not there
  };
  // Besides two spellings of one file, the table asks for a name that extends a stored one
  // (ADA.LIB-ROLLBACK) and one that is cut short (mixed.tx). Neither may match, so a comparison of
  // prefixes would fail here.
  const Case cases[] = {
      {"/work/MIXED.TXT", "work/Mixed.Txt"}, {"/work/mixed.txt", "work/Mixed.Txt"},
      {"/work/ADA.LIB", "work/ada.lib"},     {"/work/ADA.LIB-ROLLBACK", ""},
      {"/work/mixed.tx", ""},
  };
  for (int round = 0; round < 2; ++round) {
    // Three passes over the unchanged directory take the lookup through each of the states named
    // above; the answers must not depend on which one is in use.
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (const auto& c : cases) {
        std::string name = dir.path() + c.dos_name;
        EXPECT_EQ(fs->exists(name), !c.host.empty()) << c.dos_name << " round " << round << " repeat " << repeat;
        if (!c.host.empty()) {
          EXPECT_EQ(*fs->host_path(name), dir.file(c.host)) << c.dos_name;
        }
      }
    }
    // Changes the directory between the rounds, so that round 1 starts from a directory that
    // differs from what round 0 saw.
    dir.write("work/other.txt", "y");
  }
  EXPECT_TRUE(fs->exists(dir.path() + "/work/OTHER.TXT"));
}

// A file the kit names itself beside another: its directory found as every
// name is, the file only as spelled.
TEST_F(HostFiles, AFileAsSpelledIsNeverAnotherSpelling) {
  // The directory is typed as WORK but stored as work, and is still found; only the last component
  // has to match letter for letter.
  EXPECT_TRUE(fs->exists_as_spelled(dir.path() + "\\WORK\\ada.lib"));
  EXPECT_FALSE(fs->exists_as_spelled(dir.path() + "/work/ADA.LIB"));
  EXPECT_TRUE(fs->exists(dir.path() + "/work/ADA.LIB"));
  // A replacement's new file is made as spelled and takes the place of the
  // file the name finds.
  EXPECT_EQ(write_file_replacing(*fs, dir.path() + "/WORK/ADA.LIB", "new"), DosError::none);
  EXPECT_EQ(dir.read("work/ada.lib"), "new");
  // The replacement went to the stored ada.lib, so no second file in the typed spelling may
  // appear, nor may the new file's temporary name remain.
  EXPECT_FALSE(dir.exists("work/ADA.LIB"));
  EXPECT_FALSE(dir.exists("work/ADA.LIB.$$$"));
  // Now a file is created whose name differs from ada.lib in case alone. Both must exist side by
  // side afterwards, which needs a host directory that tells upper from lower case.
  auto created = fs->create_new_as_spelled(dir.path() + "/Work/ADA.LIB");
  ASSERT_TRUE(created.ok());
  (*created)->close();
  EXPECT_TRUE(dir.exists("work/ADA.LIB"));
  EXPECT_EQ(dir.read("work/ada.lib"), "new");
  EXPECT_EQ(fs->create_new_as_spelled(dir.path() + "/work/ADA.LIB").error(), DosError::file_exists);
  // The same rule through a mapped drive: SUB resolves to the stored Sub, while readme.txt-kept is
  // stored as typed.
  created = fs->create_new_as_spelled("A:\\SUB\\readme.txt-kept");
  ASSERT_TRUE(created.ok());
  (*created)->close();
  EXPECT_TRUE(dir.exists("floppy/Sub/readme.txt-kept"));
  EXPECT_TRUE(fs->exists_as_spelled("a:sub/readme.txt-kept"));
  EXPECT_EQ(fs->create_new_as_spelled("B:\\x").error(), DosError::path_not_found);
}

// A missing last component is file_not_found, but a missing directory or an unmapped drive is
// path_not_found. Opening a directory as a file is access_denied.
TEST_F(HostFiles, OpenErrorsAreDosNumbers) {
  EXPECT_EQ(fs->open(dir.path() + "/work/missing.lib", Access::read).error(), DosError::file_not_found);
  EXPECT_EQ(fs->open(dir.path() + "/nodir/missing.lib", Access::read).error(), DosError::path_not_found);
  EXPECT_EQ(fs->open(dir.path() + "/work", Access::read).error(), DosError::access_denied);
  EXPECT_EQ(fs->open("Q:\\x", Access::read).error(), DosError::path_not_found);
  EXPECT_EQ(fs->create(dir.path() + "/nodir/x").error(), DosError::path_not_found);
}

TEST_F(HostFiles, ReadWriteSeekAndTimes) {
  std::string name = dir.path() + "\\work\\blocks.bin";
  auto file = fs->create(name);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ((*file)->write("0123456789"), DosError::none);
  // Seek returns the new position from the start of the file. Writing "ab" there overwrites the
  // bytes at 2 and 3, so 0123456789 becomes 01ab456789 and the length stays 10.
  ASSERT_EQ(*(*file)->seek(2, Whence::begin), 2);
  ASSERT_EQ((*file)->write("ab"), DosError::none);
  // Reserves 1 MiB for a file of 10 bytes; the size asked for next must still be 10, since room on
  // the disk is not content.
  EXPECT_EQ((*file)->reserve(1 << 20), DosError::none);
  EXPECT_EQ(*(*file)->size(), 10);
  DosDateTime when = DosDateTime::from(LocalTime{1994, 3, 7, 13, 45, 31});
  // The date is set after the last write, because a later write would give the file a new time. It
  // must also outlast the close that follows.
  ASSERT_EQ((*file)->set_date_time(when), DosError::none);
  ASSERT_EQ((*file)->close(), DosError::none);
  EXPECT_EQ(*read_file(*fs, name), "01ab456789");
  auto time = fs->file_time(name);
  ASSERT_TRUE(time.ok());
  EXPECT_EQ(time->year(), 1994);
  // DOS times count seconds in steps of two, so 31 is stored as 15 steps and read back as 30.
  EXPECT_EQ(time->second(), 30);  // rounded down to an even number
  auto reader = fs->open(name, Access::read);
  EXPECT_EQ((*reader)->write("x"), DosError::access_denied);
}

TEST_F(HostFiles, RenameReplaceRemoveAndSearch) {
  std::string work = dir.path() + "/work/";
  ASSERT_EQ(write_file_replacing(*fs, work + "a.txt", "one"), DosError::none);
  ASSERT_EQ(write_file_replacing(*fs, work + "b.txt", "two"), DosError::none);
  // The refused rename must leave both files alone: the replace that follows still needs a.txt as
  // its source.
  EXPECT_EQ(fs->rename(work + "a.txt", work + "b.txt"), DosError::access_denied);  // DOS: target exists
  EXPECT_EQ(fs->replace(work + "a.txt", work + "b.txt"), DosError::none);
  EXPECT_EQ(*read_file(*fs, work + "b.txt"), "one");
  EXPECT_FALSE(fs->exists(work + "a.txt"));
  EXPECT_EQ(fs->make_directory(work + "sub"), DosError::none);
  EXPECT_EQ(fs->make_directory(work + "sub"), DosError::access_denied);
  // The upper-case pattern has to find the stored b.txt, and must leave out ada.lib and the
  // directory sub.
  auto found = fs->search(work + "*.TXT");
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].name, "b.txt");
  // Directories count as entries too, and *.* takes in sub although its name has no dot.
  auto all = fs->search(work + "*.*");
  EXPECT_EQ(all->size(), 3u);  // ada.lib, b.txt, sub
  EXPECT_EQ(fs->search(dir.path() + "/none/*.*").error(), DosError::path_not_found);
  EXPECT_EQ(fs->remove(work + "b.txt"), DosError::none);
  EXPECT_EQ(fs->remove(work + "b.txt"), DosError::file_not_found);
}

TEST_F(HostFiles, ReplacingThroughASymbolicLinkKeepsTheLink) {
  dir.write("work/real.txt", "old");
  ASSERT_EQ(symlink(dir.file("work/real.txt").c_str(), dir.file("work/link.txt").c_str()), 0);
  ASSERT_EQ(write_file_replacing(*fs, dir.path() + "/work/link.txt", "new"), DosError::none);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a regular file even if the
  // link were still there.
  ASSERT_EQ(lstat(dir.file("work/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(*dir.read("work/real.txt"), "new");
}

// A link planted at the new file's name is never followed: the file it
// names keeps its contents, and the save still succeeds under another name.
TEST_F(HostFiles, APlantedLinkAtTheNewFileIsNotFollowed) {
  dir.write("work/notes.txt", "old");
  dir.write("victim", "precious");
  for (const char* planted : {"work/notes.txt.$$$", "work/dangling.txt.$$$"}) {
    // The character at index 5 is the first one after "work/". It is n for notes.txt, whose link
    // points to the existing victim, and d for dangling.txt, whose link points to a file that does
    // not exist. Following the second link would create nowhere, which is checked below.
    const std::string target = planted[5] == 'n' ? dir.file("victim") : dir.file("nowhere");
    ASSERT_EQ(symlink(target.c_str(), dir.file(planted).c_str()), 0);
  }
  ASSERT_EQ(write_file_replacing(*fs, dir.path() + "/work/notes.txt", "new"), DosError::none);
  // Here the target dangling.txt does not exist yet, so the replacement must also work when there
  // is no old file to take permissions from.
  ASSERT_EQ(write_file_replacing(*fs, dir.path() + "/work/dangling.txt", "made"), DosError::none);
  EXPECT_EQ(*dir.read("work/notes.txt"), "new");
  EXPECT_EQ(*dir.read("work/dangling.txt"), "made");
  EXPECT_EQ(*dir.read("victim"), "precious");
  EXPECT_FALSE(dir.exists("nowhere"));
  for (const char* planted : {"work/notes.txt.$$$", "work/dangling.txt.$$$"}) {
    struct stat st;
    // The planted links must themselves survive: the new file takes another name instead of
    // removing what holds the first one.
    ASSERT_EQ(lstat(dir.file(planted).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << planted;
  }
}

// The new contents of a private file are never in a file others can read,
// not even while it is being written; the replaced file keeps its mode.
TEST_F(HostFiles, AReplacementHasTheOriginalsPermissionsFromTheStart) {
  // The mask is cleared so that it cannot hide a wrong mode: under a strict mask a file created
  // open to others could look private by luck. It belongs to the whole process, so the old value
  // is put back at the end.
  const mode_t saved_mask = umask(0);
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
    dir.write("work/secret.txt", "old");
    ASSERT_EQ(chmod(dir.file("work/secret.txt").c_str(), mode), 0);
    FileReplacement replacement(*fs, dir.path() + "/work/secret.txt");
    ASSERT_EQ(replacement.error(), DosError::none);
    struct stat st;
    // Looks at the new file while the replacement is still open and before any byte is written,
    // which is the moment that matters for a private file.
    ASSERT_EQ(stat(dir.file("work/secret.txt.$$$").c_str(), &st), 0);
    // The mask 07777 drops the file type bits that st_mode also carries, leaving the permissions
    // to compare.
    EXPECT_EQ(st.st_mode & 07777, mode);
    // The write is an argument, so it runs before commit and hands over its result: a failed write
    // would make commit give up the replacement.
    ASSERT_EQ(replacement.commit(replacement.file().write("new")), DosError::none);
    ASSERT_EQ(stat(dir.file("work/secret.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(*dir.read("work/secret.txt"), "new");
  }
  umask(saved_mask);
}

// A link that names nothing still takes its name: it exists, and a rename
// onto it is refused as onto any existing file.
TEST_F(HostFiles, ADanglingLinkTakesItsName) {
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("work/dangling").c_str()), 0);
  EXPECT_TRUE(fs->exists(dir.path() + "/work/dangling"));
  EXPECT_EQ(fs->rename(dir.path() + "/work/ada.lib", dir.path() + "/work/dangling"), DosError::access_denied);
  EXPECT_EQ(*dir.read("work/ada.lib"), "lib");
  // Renaming the dangling link moves the link itself, though it names nothing. The check uses
  // lstat because stat would fail on a link without a target.
  EXPECT_EQ(fs->rename(dir.path() + "/work/dangling", dir.path() + "/work/moved"), DosError::none);
  struct stat st;
  EXPECT_EQ(lstat(dir.file("work/moved").c_str(), &st), 0);
}

// A replaced file keeps its owner and group where the host lets the user
// give them (a privileged user can).
TEST_F(HostFiles, AReplacementKeepsTheOwnerWhereTheHostAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged user can give a file to another owner";
  dir.write("work/theirs.txt", "old");
  ASSERT_EQ(chown(dir.file("work/theirs.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.file("work/theirs.txt").c_str(), 0640), 0);
  ASSERT_EQ(write_file_replacing(*fs, dir.path() + "/work/theirs.txt", "new"), DosError::none);
  struct stat st;
  ASSERT_EQ(stat(dir.file("work/theirs.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Wildcards, MatchAsDos) {
  // Covers case folding, then a pattern with a dot against a name without one: in M?IN.* the ?
  // takes the a, and .* is met by the absent extension. The splits show that the separator or
  // drive colon stays with the directory part, so joining both parts gives the name again.
  EXPECT_TRUE(wildcard_match("*.ADA", "main.ada"));
  EXPECT_TRUE(wildcard_match("M?IN.*", "main"));
  EXPECT_TRUE(wildcard_match("*.*", "noext"));
  EXPECT_FALSE(wildcard_match("*.ads", "main.adb"));
  EXPECT_EQ(split_dos_name("A:\\x\\y.ada"), (std::pair<std::string, std::string>{"A:\\x\\", "y.ada"}));
  EXPECT_EQ(split_dos_name("C:y"), (std::pair<std::string, std::string>{"C:", "y"}));
}

// Opens `name` with `access`/`sharing` in a child process that holds it
// while the parent tries its own open; returns the parent's result.
DosError contend(FileSystem& fs, const std::string& name, Access held_access, Sharing held_sharing,
                 Access access, Sharing sharing) {
  // Two pipes keep the processes in step: over ready the child tells that its open is done, over
  // done the parent tells it to let go. Without the first, the parent might try before the file is
  // held. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  int ready[2], done[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto held = fs.open(name, held_access, held_sharing);
    char c = held.ok() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    // Leaves without running destructors or the rest of the test; otherwise the child would carry
    // on as a second test run and clean up the directory the parent still uses. The system closes
    // the held file as the process ends.
    _exit(0);
  }
  char c = 0;
  (void)!read(ready[0], &c, 1);
  // Makes sure the child really got the file; a result of none would otherwise prove nothing about
  // sharing.
  EXPECT_EQ(c, 'y');
  auto second = fs.open(name, access, sharing);
  DosError result = second.ok() ? DosError::none : second.error();
  (void)!write(done[1], "x", 1);
  // Reaps the child, and must come after the byte on done: the child stays blocked until it reads
  // that byte, so waiting earlier would never end.
  waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  return result;
}

TEST_F(HostFiles, SharingModesBetweenProcesses) {
  std::string lib = dir.path() + "/work/ada.lib";
  const Access r = Access::read, rw = Access::read_write;
  const Sharing reader = Sharing::deny_write, updater = Sharing::deny_read_write;
  EXPECT_EQ(contend(*fs, lib, r, reader, r, reader), DosError::none);              // two readers
  EXPECT_EQ(contend(*fs, lib, r, reader, rw, updater), DosError::access_denied);   // reader, then updater
  EXPECT_EQ(contend(*fs, lib, rw, updater, r, reader), DosError::access_denied);   // updater, then reader
  EXPECT_EQ(contend(*fs, lib, rw, updater, rw, updater), DosError::access_denied); // two updaters
  EXPECT_EQ(contend(*fs, lib, rw, updater, r, Sharing::compatibility), DosError::none);  // no lock asked
}

// The lock goes with the single open, not with the process: a second open in the same program is
// refused as one from outside would be, and closing the first releases it.
TEST_F(HostFiles, TwoOpensInOneProcessConflict) {
  std::string lib = dir.path() + "/work/ada.lib";
  auto first = fs->open(lib, Access::read_write, Sharing::deny_read_write);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(fs->open(lib, Access::read, Sharing::deny_write).error(), DosError::access_denied);
  (*first)->close();
  EXPECT_TRUE(fs->open(lib, Access::read, Sharing::deny_write).ok());
}

// Putting WORK\Ada.Lib makes the directory known as well. That is why work\none lacks only the
// file, while none\none lacks the path.
TEST(FakeFiles, SharingAndCaseBlindNames) {
  FakeFileSystem fs;
  fs.put("WORK\\Ada.Lib", "x");
  auto updater = fs.open("work/ada.lib", Access::read_write, Sharing::deny_read_write);
  ASSERT_TRUE(updater.ok());
  EXPECT_EQ(fs.open("WORK\\ADA.LIB", Access::read, Sharing::deny_write).error(), DosError::access_denied);
  (*updater)->close();
  EXPECT_TRUE(fs.open("WORK\\ADA.LIB", Access::read, Sharing::deny_write).ok());
  EXPECT_EQ(fs.open("work\\none", Access::read).error(), DosError::file_not_found);
  EXPECT_EQ(fs.open("none\\none", Access::read).error(), DosError::path_not_found);
}

TEST(FakeFiles, InterruptedReplacingWriteKeepsTheOldFile) {
  struct Case {
    FakeFileSystem::Operation op;
    int n;
  };
  // Breaks each step of a durable replacement in turn. Every case starts from a fresh file system,
  // so a fault cannot carry over into the next.
  for (Case c : {Case{FakeFileSystem::Operation::create, 1}, Case{FakeFileSystem::Operation::write, 1},
                 Case{FakeFileSystem::Operation::sync, 1}, Case{FakeFileSystem::Operation::close, 1},
                 Case{FakeFileSystem::Operation::replace, 1}}) {
    FakeFileSystem fs;
    fs.put("kel.000", "old contents");
    // Counting starts at this call, so the file put above does not use up the fault; the first
    // create is that of the new file beside kel.000.
    fs.fail_nth(c.op, c.n, DosError::write_fault);
    EXPECT_EQ(write_file_replacing(fs, "kel.000", "new contents"), DosError::write_fault);
    EXPECT_EQ(fs.contents("kel.000"), "old contents");
    EXPECT_EQ(fs.names().size(), 1u) << "no temporary file left behind";
  }
}

TEST(FakeFiles, AReplacementTakesPlaceOnlyWhenCommittedWithoutError) {
  FakeFileSystem fs;
  fs.put("notes.txt", "old");
  {
    // Never committed, so the destructor at the end of this block has to remove the half-written
    // file.
    FileReplacement abandoned(fs, "notes.txt");
    abandoned.file().write("half");
  }
  EXPECT_EQ(fs.contents("notes.txt"), "old");
  EXPECT_EQ(fs.names().size(), 1u);
  FileReplacement refused(fs, "notes.txt");
  refused.file().write("new");
  // The write itself went well, but the caller reports an error of its own; commit must return
  // that very error and leave the old contents.
  EXPECT_EQ(refused.commit(DosError::insufficient_memory), DosError::insufficient_memory);
  EXPECT_EQ(fs.contents("notes.txt"), "old");
  FileReplacement done(fs, "notes.txt");
  done.file().write("new");
  EXPECT_EQ(done.commit(), DosError::none);
  EXPECT_EQ(fs.contents("notes.txt"), "new");
  // Counted while refused and done are both still alive, so the single name shows that commit
  // cleans up by itself and does not leave it to the destructors.
  EXPECT_EQ(fs.names().size(), 1u);
}

// Whatever already has the name of the new file stays as it is: the new
// file takes another name beside it.
TEST(FakeFiles, AReplacementLeavesAFileOfItsNameAlone) {
  FakeFileSystem fs;
  fs.put("notes.txt", "old");
  fs.put("notes.txt.$$$", "someone else's");
  EXPECT_EQ(fs.create_new("notes.txt.$$$").error(), DosError::file_exists);
  ASSERT_EQ(write_file_replacing(fs, "notes.txt", "new"), DosError::none);
  EXPECT_EQ(fs.contents("notes.txt"), "new");
  EXPECT_EQ(fs.contents("notes.txt.$$$"), "someone else's");
  // Two names, the target and the file that was there before: the other name used on the way is
  // gone.
  EXPECT_EQ(fs.names().size(), 2u);
}

TEST(FakeFiles, ACacheIsReplacedWithoutWaitingForTheDisk) {
  FakeFileSystem fs;
  // The fault stays armed until a sync happens. The cache write succeeds because it makes none;
  // the durable write after it is the first to sync, meets the fault, and leaves "new" in place.
  fs.fail_nth(FakeFileSystem::Operation::sync, 1);
  EXPECT_EQ(write_file_replacing(fs, "index", "new", Durability::cache), DosError::none);
  EXPECT_EQ(fs.contents("index"), "new");
  EXPECT_EQ(write_file_replacing(fs, "index", "newer"), DosError::write_fault);
  EXPECT_EQ(fs.contents("index"), "new");
}

TEST(FakeFiles, FullDiskFailsWritesAndReservations) {
  FakeFileSystem fs;
  fs.set_free_space(10);
  auto file = fs.create("big");
  // With 10 bytes free, 11 are refused, and the refusal takes no room: 8 can still be reserved.
  // Writing 8 bytes into that room fits, but 3 more would make 11, so that write fails and adds
  // nothing to the contents.
  EXPECT_EQ((*file)->reserve(11), DosError::write_fault);
  EXPECT_EQ((*file)->reserve(8), DosError::none);
  EXPECT_EQ((*file)->write("12345678"), DosError::none);
  EXPECT_EQ((*file)->write("abc"), DosError::write_fault);
  EXPECT_EQ((*file)->close(), DosError::none);
  EXPECT_EQ(fs.contents("big"), "12345678");
}

// What the identities tell, on the host and in memory alike: a file changed
// after the change clock was read has another identity, whatever its size
// and date; names are taken exactly (folders too); the clock leaves the
// folder as it is.
void check_identities(FileSystem& fs, const std::string& folder) {
  const std::string name = folder + "stamps.ali";
  ASSERT_EQ(write_file_replacing(fs, name, "D a.ads 20200101"), DosError::none);
  ASSERT_EQ(fs.make_directory(folder + "sub"), DosError::none);
  auto before = fs.search(folder + "*");
  // Read after the file was written. The file's changed time must lie strictly before it, so that
  // any later change, which gets at least this time, can be told apart.
  std::optional<int64_t> clock = fs.change_clock(folder);
  ASSERT_TRUE(clock);
  EXPECT_EQ(fs.search(folder + "*")->size(), before->size());
  // Asks for a file, a missing name, a directory and another spelling of the file. Answers come in
  // the order of the names, and only the first may have an identity.
  auto found = fs.identities(folder, {"stamps.ali", "none.ali", "sub", "STAMPS.ALI"});
  ASSERT_EQ(found.size(), 4u);
  ASSERT_TRUE(found[0]);
  EXPECT_EQ(found[0]->size, 16);
  EXPECT_LT(found[0]->changed, *clock);
  EXPECT_FALSE(found[1]);
  EXPECT_FALSE(found[2]);
  EXPECT_FALSE(found[3]);
  EXPECT_EQ(fs.identities(folder, {"stamps.ali"})[0], found[0]);
  EXPECT_TRUE(fs.has_directory_named(folder, "sub"));
  EXPECT_FALSE(fs.has_directory_named(folder, "SUB"));
  EXPECT_FALSE(fs.has_directory_named(folder, "stamps.ali"));

  DosDateTime date = *fs.file_time(name);
  auto file = fs.open(name, Access::read_write);
  ASSERT_TRUE(file.ok());
  // Opening does not truncate, so these 16 bytes overwrite the 16 already there and the size stays
  // the same. The date is then set back as well, which leaves the time of the last change to give
  // the difference away.
  ASSERT_EQ((*file)->write("D a.ads 20210101"), DosError::none);
  ASSERT_EQ((*file)->set_date_time(date), DosError::none);
  ASSERT_EQ((*file)->close(), DosError::none);
  auto again = fs.identities(folder, {"stamps.ali"})[0];
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size, found[0]->size);
  EXPECT_NE(*again, *found[0]);
  EXPECT_GE(again->changed, *clock);
}

TEST_F(HostFiles, IdentitiesAndTheChangeClock) { check_identities(*fs, dir.path() + "\\work\\"); }

TEST(FakeFiles, IdentitiesAndTheChangeClock) {
  FakeFileSystem fs;
  // The helper expects its folder to exist; the host test uses the work directory made in SetUp
  // instead.
  fs.make_directory("obj");
  check_identities(fs, "obj\\");
}

}  // namespace
}  // namespace dos
