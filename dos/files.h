// Files and directories with DOS names, access and sharing modes.
//
// Names are DOS names: "\" or "/" separate directories, "X:" names the host
// directory in KXDRIVE_X, and an existing file is found ignoring case. The
// programs keep names as typed; translation to a host path happens inside
// the file system only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/break_flag.h"
#include "dos/clock.h"
#include "dos/error.h"

namespace dos {

class Environment;

enum class Access : uint8_t { read = 0, write = 1, read_write = 2 };

// DOS sharing modes. Compatibility takes no lock; deny_write is a shared
// lock (a reader), deny_read_write an exclusive one (an updater).
enum class Sharing : uint8_t { compatibility, deny_read_write, deny_write, deny_read, deny_none };

enum class Whence : uint8_t { begin, current, end };

// A lock taken on an open file without a sharing mode: shared for a reader,
// exclusive for an updater.
enum class LockKind : uint8_t { shared, exclusive };

class File {
 public:
  virtual ~File() = default;
  // Reads up to `count` bytes; 0 at the end of the file.
  virtual Result<size_t> read(void* buffer, size_t count) = 0;
  // Writes all `count` bytes or fails (a full disk is write_fault).
  virtual DosError write(const void* buffer, size_t count) = 0;
  DosError write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  virtual Result<int64_t> seek(int64_t offset, Whence whence) = 0;
  virtual Result<int64_t> size() = 0;
  virtual DosError truncate(int64_t length) = 0;
  // Makes sure the disk holds room for `length` bytes of this file, so that
  // later writes up to that length cannot fail for lack of space. The
  // visible length does not change.
  virtual DosError reserve(int64_t length) = 0;
  virtual Result<DosDateTime> date_time() = 0;
  virtual DosError set_date_time(DosDateTime when) = 0;
  // Puts what was written on the disk itself (function 68h, commit file),
  // so that it survives a crash of the system. A file in memory has
  // nothing to do.
  virtual DosError sync() { return DosError::none; }
  // Closes the file; reports a failure to write out what was written.
  virtual DosError close() = 0;
  // Waits until this open holds a lock of that kind on the whole file. Locks
  // of other processes (sharing modes too) are waited for; this process's own
  // never conflict with it. A wait that could never end (two processes
  // waiting for each other) fails with access_denied. Files without locks
  // have it at once.
  virtual DosError wait_for_lock(LockKind kind) {
    (void)kind;
    return DosError::none;
  }
};

struct DirEntry {
  std::string name;  // the name as stored on the host
  bool is_directory = false;
  int64_t size = 0;
  DosDateTime time;
};

// What tells, without reading a file, that it is not the one seen before:
// any write, truncation, change of date or replacement of the file gives it
// another identity. Times are in the host's finest unit (nanoseconds).
struct FileIdentity {
  int64_t size = 0;
  int64_t modified = 0;  // last write of the content (or a date set on it)
  int64_t changed = 0;   // last change of content or attributes; never set back
  uint64_t serial = 0;   // the host's number of the file (its inode)

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Tells which entries of watched directories were written, created,
// removed or renamed since it was last asked, by this process or another.
class ChangeWatcher {
 public:
  struct Change {
    std::string directory;  // as given to watch()
    std::string name;       // the entry's name as the host spells it
    // The entry was removed or renamed away (as far as this change tells;
    // a later change of the same name tells more).
    bool removed = false;
  };
  virtual ~ChangeWatcher() = default;
  // Starts watching a directory (its DOS name with the trailing separator,
  // "" for the current one); false when it cannot be watched.
  virtual bool watch(const std::string& directory) = 0;
  // The changes since the last call; nothing when some may have been lost
  // (every watched directory must then be taken as changed).
  virtual std::optional<std::vector<Change>> changes() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A watcher of this file system's directories; null when it has none.
  virtual std::unique_ptr<ChangeWatcher> change_watcher() { return nullptr; }
  // Opens an existing file (function 3Dh).
  virtual Result<std::unique_ptr<File>> open(const std::string& name, Access access,
                                             Sharing sharing = Sharing::compatibility) = 0;
  // Creates a file, or truncates an existing one, open for read and write
  // (function 3Ch).
  virtual Result<std::unique_ptr<File>> create(const std::string& name) = 0;
  // Creates `name` only when nothing of that name exists, not even a
  // symbolic link (function 5Bh, create new file): file_exists otherwise.
  // When `model` names an existing file the new one gets its permissions
  // (and, where the host allows, its owner and group) before any byte is
  // written; `owner_only` keeps it readable by its owner alone (copies of a
  // user's text that nobody else must see); otherwise it gets the
  // permissions create gives.
  virtual Result<std::unique_ptr<File>> create_new(const std::string& name, const std::string& model = "",
                                                   bool owner_only = false) = 0;
  // For a file the kit names itself beside another (a rollback file, the
  // new file of a replacement): whether it exists, and create_new, with the
  // directory found as for every name but the file taken only exactly as
  // spelled, so that a missing one is told without reading through the
  // directory for the name in another case.
  virtual bool exists_as_spelled(const std::string& name) { return exists(name); }
  virtual Result<std::unique_ptr<File>> create_new_as_spelled(const std::string& name, const std::string& model = "",
                                                              bool owner_only = false) {
    return create_new(name, model, owner_only);
  }
  // Makes the directory entry of `name` (created, renamed or removed) survive
  // a crash of the machine.
  virtual DosError sync_directory(const std::string& name) {
    (void)name;
    return DosError::none;
  }
  virtual DosError remove(const std::string& name) = 0;
  // Renames as DOS does: fails with access_denied when `to` exists.
  virtual DosError rename(const std::string& from, const std::string& to) = 0;
  // Puts `from` in the place of `to` in one step, `to` keeping its
  // permissions when it existed; the directory is then written to the disk
  // so that the change survives a crash. For writing a new file beside an
  // old one and replacing the old one only when the new one is complete. A
  // symbolic link at `to` stays a link: the file it names is replaced.
  virtual DosError replace(const std::string& from, const std::string& to) = 0;
  // As replace, but the change may be lost in a crash of the machine: for a
  // file that only saves work (a cache), which a crash may leave old, empty
  // or cut short.
  virtual DosError replace_unsynced(const std::string& from, const std::string& to) { return replace(from, to); }
  virtual DosError make_directory(const std::string& name) = 0;
  virtual DosError remove_directory(const std::string& name) = 0;
  virtual Result<DosDateTime> file_time(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;
  virtual bool is_directory(const std::string& name) = 0;
  // Directory search (functions 4Eh/4Fh): `pattern` may hold * and ? in its
  // last component, matched ignoring case. Entries come sorted by name.
  // A missing directory is path_not_found; no match is an empty list.
  virtual Result<std::vector<DirEntry>> search(const std::string& pattern) = 0;
  // The current directory as a host path.
  virtual std::string current_directory() = 0;
  virtual DosError change_directory(const std::string& name) = 0;
  // The host path a DOS name stands for (an existing file is found ignoring
  // case). For handing a name to a program started on the host.
  virtual Result<std::string> host_path(const std::string& name) = 0;
  // Whether `file` in the host directory `directory` is a program the host
  // can run, found as the host's own shell finds it: that name exactly, no
  // drive or case rule. For the host's programs (a compiler) along PATH. A
  // file system that is not the host's (one in memory) has none.
  virtual bool is_host_program(const std::string& directory, const std::string& file) {
    (void)directory;
    (void)file;
    return false;
  }
  // The identities of files of one directory, each name taken exactly as
  // stored (no case rule): nothing for a name that is not a file there, and
  // nothing for every name on a file system that keeps no identities. The
  // directory is looked up once for all the names.
  virtual std::vector<std::optional<FileIdentity>> identities(const std::string& directory,
                                                              const std::vector<std::string>& names) {
    (void)directory;
    return std::vector<std::optional<FileIdentity>>(names.size());
  }
  // Whether `directory` holds a directory named exactly `name` (no case
  // rule), told without reading through the folder's other entries.
  virtual bool has_directory_named(const std::string& directory, const std::string& name);
  // The `changed` time a file in `directory` would get if it changed now.
  // A file whose `changed` is earlier keeps its identity until it changes:
  // whatever changes it later gives it a later time. Nothing when unknown.
  virtual std::optional<int64_t> change_clock(const std::string& directory) {
    (void)directory;
    return std::nullopt;
  }
  // The break-check flag of the program using these files: turned off while
  // a write must not be cut in half.
  virtual BreakFlag& break_flag() = 0;
};

// The host file system; drives come from the process environment.
FileSystem& host_file_system();
std::unique_ptr<FileSystem> make_host_file_system(Environment& env);

// Reads a whole file.
Result<std::string> read_file(FileSystem& fs, const std::string& name);

// Whether a replaced file must survive a crash of the machine, or is a cache
// that a crash may leave old, empty or cut short (written faster).
enum class Durability : uint8_t { durable, cache };

// A new file written beside `name` that takes its place only when every
// write and the close succeeded; otherwise it is removed and `name` stays
// as it was. The new file is "NAME.$$$", or a name of that form with a
// random end when something (a file, a planted link) already has that name;
// it is created new, never through a link, with the permissions of `name`
// from the start, and is on the disk before it replaces `name` (unless it is
// a cache).
class FileReplacement {
 public:
  FileReplacement(FileSystem& fs, std::string name, Durability durability = Durability::durable);
  ~FileReplacement();  // removes the new file unless committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Why the new file could not be created; none when it was.
  DosError error() const { return error_; }
  File& file() { return *file_; }
  // Closes the new file and puts it in place of `name`. `write_error` is the
  // first write failure the caller met, which gives up the replacement.
  DosError commit(DosError write_error = DosError::none);

 private:
  void discard();
  void create_temporary();
  FileSystem& fs_;
  std::string name_;
  std::string temp_;
  std::unique_ptr<File> file_;
  DosError error_ = DosError::none;
  Durability durability_;
};

// Writes `bytes` to a new file beside `name` and replaces `name` with it only
// when every byte and the close succeeded; on failure `name` is untouched.
DosError write_file_replacing(FileSystem& fs, const std::string& name, std::string_view bytes,
                              Durability durability = Durability::durable);
// The first name FileReplacement tries for its new file beside `name`.
std::string sibling_temp_name(const std::string& name);

// An editor's emergency copy of an unsaved buffer: `name`.save beside the
// file, or `name`.save.1, .2, ... when that exists; never over another file.
// The name written, or nullopt when none could be written.
std::optional<std::string> write_emergency_copy(FileSystem& fs, const std::string& name, std::string_view bytes);
// The first emergency copy of `name` that exists, if any.
std::optional<std::string> emergency_copy_of(FileSystem& fs, const std::string& name);

// Splits a DOS name into directory part (with its trailing separator or
// drive colon) and last component.
std::pair<std::string, std::string> split_dos_name(const std::string& name);
// True when `name` (no directory part) matches the DOS wildcard `pattern`
// ignoring case.
bool wildcard_match(const std::string& pattern, const std::string& name);

// An in-memory file system for tests. Names are kept as DOS names, compared
// ignoring case with "\" and "/" alike. Sharing modes are enforced as DOS
// would. Faults can be injected: the Nth open, create, write, sync, close
// or replace from now fails with the given error.
class FakeFileSystem : public FileSystem {
 public:
  // Files are dated by `clock`, by the system clock when none is given.
  explicit FakeFileSystem(Clock* clock = nullptr);
  ~FakeFileSystem() override;

  Result<std::unique_ptr<File>> open(const std::string& name, Access access,
                                     Sharing sharing = Sharing::compatibility) override;
  Result<std::unique_ptr<File>> create(const std::string& name) override;
  Result<std::unique_ptr<File>> create_new(const std::string& name, const std::string& model = "",
                                           bool owner_only = false) override;
  DosError remove(const std::string& name) override;
  DosError rename(const std::string& from, const std::string& to) override;
  DosError replace(const std::string& from, const std::string& to) override;
  DosError make_directory(const std::string& name) override;
  DosError remove_directory(const std::string& name) override;
  Result<DosDateTime> file_time(const std::string& name) override;
  bool exists(const std::string& name) override;
  bool is_directory(const std::string& name) override;
  Result<std::vector<DirEntry>> search(const std::string& pattern) override;
  std::string current_directory() override { return "/"; }
  DosError change_directory(const std::string&) override { return DosError::none; }
  Result<std::string> host_path(const std::string& name) override { return name; }
  FakeBreakFlag& break_flag() override { return break_flag_; }
  // Every change of a file moves it past the change clock.
  std::vector<std::optional<FileIdentity>> identities(const std::string& directory,
                                                      const std::vector<std::string>& names) override;
  std::optional<int64_t> change_clock(const std::string& directory) override;
  bool has_directory_named(const std::string& directory, const std::string& name) override;

  // Test access to contents.
  void put(const std::string& name, std::string bytes);
  void put(const std::string& name, std::string bytes, DosDateTime when);
  std::optional<std::string> contents(const std::string& name) const;
  void set_time(const std::string& name, DosDateTime when);
  std::vector<std::string> names() const;  // every file, as stored

  // create counts create_new too; replace counts the replacement of a file
  // by another (replace).
  enum class Operation { open, create, write, close, sync, replace, remove };
  // The nth (1-based) operation of this kind from now fails with `error`.
  void fail_nth(Operation op, int n, DosError error = DosError::write_fault);
  // From the nth operation of this kind on, nothing changes the files any
  // more (writes, truncations, reservations, creates, removes, renames and
  // replacements fail with write_fault), as if the program had been killed
  // there; resume() lets changes through again.
  void stop_at(Operation op, int n);
  void resume();
  // Free space in bytes; writes and reservations beyond it fail with
  // write_fault. Unlimited by default.
  void set_free_space(int64_t bytes);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  FakeBreakFlag break_flag_;
};

}  // namespace dos
