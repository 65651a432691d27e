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
#include <string>
#include <vector>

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
  // Closes the file; reports a failure to write out what was written.
  virtual DosError close() = 0;
  // Writes what was written through to the disk, so that it survives a crash
  // of the machine. Files in memory have nothing to do.
  virtual DosError sync() { return DosError::none; }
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

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file (function 3Dh).
  virtual Result<std::unique_ptr<File>> open(const std::string& name, Access access,
                                             Sharing sharing = Sharing::compatibility) = 0;
  // Creates a file, or truncates an existing one, open for read and write
  // (function 3Ch).
  virtual Result<std::unique_ptr<File>> create(const std::string& name) = 0;
  // Creates a file that does not exist yet (function 5Bh), open for read and
  // write; access_denied when anything, a symbolic link too, has the name.
  virtual Result<std::unique_ptr<File>> create_new(const std::string& name) = 0;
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
  // permissions when it existed. For writing a new file beside an old one and
  // replacing the old one only when the new one is complete.
  virtual DosError replace(const std::string& from, const std::string& to) = 0;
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
};

// The host file system; drives come from the process environment.
FileSystem& host_file_system();
std::unique_ptr<FileSystem> make_host_file_system(Environment& env);

// Reads a whole file.
Result<std::string> read_file(FileSystem& fs, const std::string& name);
// A new file written beside `name` that takes its place only when every
// write and the close succeeded; otherwise it is removed and `name` stays
// as it was.
class FileReplacement {
 public:
  FileReplacement(FileSystem& fs, std::string name);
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
  FileSystem& fs_;
  std::string name_;
  std::string temp_;
  std::unique_ptr<File> file_;
  DosError error_ = DosError::none;
};

// Writes `bytes` to a new file beside `name` and replaces `name` with it only
// when every byte and the close succeeded; on failure `name` is untouched.
DosError write_file_replacing(FileSystem& fs, const std::string& name, std::string_view bytes);
// The name of the temporary file write_file_replacing uses beside `name`.
std::string sibling_temp_name(const std::string& name);

// Splits a DOS name into directory part (with its trailing separator or
// drive colon) and last component.
std::pair<std::string, std::string> split_dos_name(const std::string& name);
// True when `name` (no directory part) matches the DOS wildcard `pattern`
// ignoring case.
bool wildcard_match(const std::string& pattern, const std::string& name);

// An in-memory file system for tests. Names are kept as DOS names, compared
// ignoring case with "\" and "/" alike. Sharing modes are enforced as DOS
// would. Faults can be injected: the Nth open, create, write or close from
// now fails with the given error.
class FakeFileSystem : public FileSystem {
 public:
  explicit FakeFileSystem(Clock* clock = nullptr);
  ~FakeFileSystem() override;

  Result<std::unique_ptr<File>> open(const std::string& name, Access access,
                                     Sharing sharing = Sharing::compatibility) override;
  Result<std::unique_ptr<File>> create(const std::string& name) override;
  Result<std::unique_ptr<File>> create_new(const std::string& name) override;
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

  // Test access to contents.
  void put(const std::string& name, std::string bytes);
  void put(const std::string& name, std::string bytes, DosDateTime when);
  std::optional<std::string> contents(const std::string& name) const;
  void set_time(const std::string& name, DosDateTime when);
  std::vector<std::string> names() const;  // every file, as stored

  enum class Operation { open, create, write, close, remove };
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
};

}  // namespace dos
