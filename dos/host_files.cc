// The host file system: DOS names translated to host paths, DOS sharing
// modes as open-file-description locks, errno as DOS error numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/names.h"

namespace dos {
namespace {

DosError from_errno(int e) {
  switch (e) {
    case ENOENT: return DosError::file_not_found;
    case ENOTDIR: return DosError::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case EAGAIN:
    case EXDEV: return DosError::access_denied;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::write_fault;
    case ENOMEM: return DosError::insufficient_memory;
    case EIO: return DosError::read_fault;
    // The disk's own failures are DOS's critical errors.
    case EROFS: return DosError::write_protect;
    case ENOMEDIUM:
    case ENXIO: return DosError::drive_not_ready;
    case EMEDIUMTYPE: return DosError::unknown_media;
    case ENODEV: return DosError::unknown_unit;
    case ENAMETOOLONG:
    case ELOOP: return DosError::path_not_found;
    default: return DosError::access_denied;
  }
}

// True when the name is taken, by a symbolic link too (even one that names
// nothing): such a name cannot be given to a new file or a renamed one.
bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_of(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// The permissions of a file that takes the place of `original`: the
// original's, as far as they give no one more than before. When the new
// file has another group, that group's members get no more than everyone
// else; with another owner, the set-id bits are not handed on.
mode_t permissions_in_place_of(const struct stat& original, const struct stat& replacement) {
  mode_t mode = original.st_mode & 07777;
  if (replacement.st_uid != original.st_uid) mode &= 01777;
  if (replacement.st_gid != original.st_gid) {
    mode &= ~static_cast<mode_t>(02070);
    mode |= (mode & 07) << 3 & (original.st_mode & 070);
  }
  return mode;
}

DosDateTime dos_time_of(const struct stat& st) {
  return DosDateTime::from(local_time_from_epoch(st.st_mtim.tv_sec));
}

class HostFile : public File {
 public:
  HostFile(int fd, bool may_read, bool may_write) : fd_(fd), may_read_(may_read), may_write_(may_write) {}
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Result<size_t> read(void* buffer, size_t count) override {
    if (!may_read_) return DosError::access_denied;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, count);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return from_errno(errno);
    }
  }

  DosError write(const void* buffer, size_t count) override {
    if (!may_write_) return DosError::access_denied;
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
      ssize_t n = ::write(fd_, p, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? DosError::access_denied : DosError::write_fault;
      }
      p += n;
      count -= static_cast<size_t>(n);
    }
    return DosError::none;
  }

  Result<int64_t> seek(int64_t offset, Whence whence) override {
    int w = whence == Whence::begin ? SEEK_SET : whence == Whence::current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), w);
    if (r < 0) return DosError::invalid_function;
    return static_cast<int64_t>(r);
  }

  Result<int64_t> size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return from_errno(errno);
    return static_cast<int64_t>(st.st_size);
  }

  DosError truncate(int64_t length) override {
    if (!may_write_) return DosError::access_denied;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return from_errno(errno);
    return DosError::none;
  }

  DosError reserve(int64_t length) override {
    if (!may_write_) return DosError::access_denied;
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0)
      return DosError::none;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return DosError::write_fault;
    // The file system cannot reserve: at least make sure the room is free.
    auto current = size();
    if (!current) return current.error();
    struct statvfs vfs;
    if (::fstatvfs(fd_, &vfs) == 0 && length > *current &&
        static_cast<unsigned long long>(length - *current) >
            static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize)
      return DosError::write_fault;
    return DosError::none;
  }

  Result<DosDateTime> date_time() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return from_errno(errno);
    return dos_time_of(st);
  }

  DosError set_date_time(DosDateTime when) override {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(epoch_from_local_time(when.to_local_time()));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (::futimens(fd_, times) != 0) return from_errno(errno);
    return DosError::none;
  }

  DosError sync() override {
    if (fd_ < 0) return DosError::invalid_handle;
    while (::fsync(fd_) != 0)
      if (errno != EINTR) return errno == EINVAL || errno == EROFS ? DosError::none : DosError::write_fault;
    return DosError::none;
  }

  // A process-associated record lock: unlike the sharing modes (locks of the
  // open file description), it never conflicts with another open of the
  // same process, so a program cannot wait for itself; the kernel refuses a
  // wait between processes that would never end (EDEADLK).
  DosError wait_for_lock(LockKind kind) override {
    struct flock fl {};
    fl.l_type = kind == LockKind::shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (::fcntl(fd_, F_SETLKW, &fl) != 0)
      if (errno != EINTR) return DosError::access_denied;
    return DosError::none;
  }

  DosError close() override {
    if (fd_ < 0) return DosError::invalid_handle;
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? DosError::none : DosError::write_fault;
  }

 private:
  int fd_;
  bool may_read_;
  bool may_write_;
};

// Directory changes from inotify: the kernel queues an event before the
// call that made the change returns, so once a program has ended, every
// change it made is waiting to be read.
class InotifyWatcher : public ChangeWatcher {
 public:
  using Translate = std::function<Result<std::string>(const std::string&)>;
  explicit InotifyWatcher(Translate translate)
      : translate_(std::move(translate)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyWatcher() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool valid() const { return fd_ >= 0; }

  bool watch(const std::string& directory) override {
    std::string host_directory = ".";
    if (!directory.empty()) {
      auto translated = translate_(directory);
      if (!translated) return false;
      host_directory = *translated;
    }
    constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    int wd = ::inotify_add_watch(fd_, host_directory.c_str(), kEvents);
    if (wd < 0) return false;
    // Two spellings of one directory share its watch.
    std::vector<std::string>& names = directories_[wd];
    if (std::find(names.begin(), names.end(), directory) == names.end()) names.push_back(directory);
    return true;
  }

  std::optional<std::vector<Change>> changes() override {
    std::vector<Change> found;
    bool lost = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
          lost = true;
          continue;
        }
        auto directory = directories_.find(event->wd);
        if (directory == directories_.end() || event->len == 0) continue;
        bool removed = (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
        for (const std::string& name : directory->second)
          found.push_back({name, std::string(event->name), removed});
      }
    }
    if (lost) return std::nullopt;
    return found;
  }


 private:
  Translate translate_;
  int fd_;
  std::unordered_map<int, std::vector<std::string>> directories_;
};

class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(Environment& env) : env_(env) {}

  // A name whose directory is translated as every name is, and whose last
  // component is taken as spelled.
  Result<std::string> translate_as_spelled(const std::string& name) {
    size_t cut = name.find_last_of("/\\");
    bool drive = name.size() >= 2 && name[1] == ':';
    if (cut == std::string::npos) return drive ? translate(name) : Result<std::string>(name);
    std::string last = name.substr(cut + 1);
    if (last.empty() || last == "." || last == "..") return translate(name);
    auto directory = translate(cut == 0 ? name.substr(0, 1) : name.substr(0, cut));
    if (!directory) return directory.error();
    return join(*directory, last);
  }

  // Translates a DOS name. With `existing`, every component that is missing
  // under its exact name is looked up ignoring case.
  Result<std::string> translate(const std::string& name) {
    std::string rest = name;
    for (char& c : rest)
      if (c == '\\') c = '/';
    std::string base;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
      auto root = env_.get(std::string("KXDRIVE_") + letter);
      if (!root || root->empty()) return DosError::path_not_found;
      base = *root;
      rest = rest.substr(2);
      while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      while (base.size() > 1 && base.back() == '/') base.pop_back();
      if (rest.empty()) return base;
      return resolve(base, rest, true);
    }
    if (!rest.empty() && rest[0] == '/') {
      while (rest.size() > 1 && rest[1] == '/') rest.erase(0, 1);
      if (rest == "/") return rest;
      return resolve("/", rest.substr(1));
    }
    if (rest.empty()) return DosError::file_not_found;
    return resolve("", rest);
  }

  Result<std::unique_ptr<File>> open(const std::string& name, Access access, Sharing sharing) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (is_dir(*path)) return DosError::access_denied;
    bool may_read = access != Access::write;
    bool may_write = access != Access::read;
    short lock = F_UNLCK;
    if (sharing == Sharing::deny_write) lock = F_RDLCK;
    if (sharing == Sharing::deny_read_write || sharing == Sharing::deny_read) lock = F_WRLCK;
    // A lock needs the matching access on the descriptor; take it when the
    // file permits, keeping the caller's access for reads and writes.
    int flags = may_read && may_write ? O_RDWR : may_write ? O_WRONLY : O_RDONLY;
    if ((lock == F_WRLCK && !may_write) || (lock == F_RDLCK && !may_read)) flags = O_RDWR;
    int fd = ::open(path->c_str(), flags | O_CLOEXEC);
    if (fd < 0 && flags == O_RDWR && !(may_read && may_write)) {
      flags = may_write ? O_WRONLY : O_RDONLY;
      if (lock == F_WRLCK && !may_write) lock = F_RDLCK;
      if (lock == F_RDLCK && !may_read) lock = F_UNLCK;
      fd = ::open(path->c_str(), flags | O_CLOEXEC);
    }
    if (fd < 0) return open_error(*path, errno);
    if (lock != F_UNLCK) {
      struct flock fl {};
      fl.l_type = lock;
      fl.l_whence = SEEK_SET;
      fl.l_start = 0;
      fl.l_len = 0;
      if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        return DosError::access_denied;
      }
    }
    return std::unique_ptr<File>(new HostFile(fd, may_read, may_write));
  }

  Result<std::unique_ptr<File>> create(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (is_dir(*path)) return DosError::access_denied;
    int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return open_error(*path, errno);
    return std::unique_ptr<File>(new HostFile(fd, true, true));
  }

  Result<std::unique_ptr<File>> create_new(const std::string& name, const std::string& model, bool owner_only) override {
    auto path = translate(name);
    if (!path) return path.error();
    return create_new_at(*path, model, owner_only);
  }

  bool exists_as_spelled(const std::string& name) override {
    auto path = translate_as_spelled(name);
    return path && lexists(*path);
  }

  Result<std::unique_ptr<File>> create_new_as_spelled(const std::string& name, const std::string& model,
                                                      bool owner_only) override {
    auto path = translate_as_spelled(name);
    if (!path) return path.error();
    return create_new_at(*path, model, owner_only);
  }

  Result<std::unique_ptr<File>> create_new_at(const std::string& path, const std::string& model, bool owner_only) {
    struct stat original;
    bool like = false;
    if (!model.empty())
      if (auto model_path = translate(model)) like = ::stat(model_path->c_str(), &original) == 0 && S_ISREG(original.st_mode);
    // O_EXCL fails on any existing name, a symbolic link included, so the
    // new file is never one that a link planted there points to. Created
    // with at most the model's permissions, it is never readable by more
    // users than the model, not even for a moment.
    const mode_t mode = owner_only ? 0600 : like ? (original.st_mode & 0777) : 0666;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST ? DosError::file_exists : open_error(path, errno);
    if (like && !owner_only) {
      // The owner can be given only by a privileged user, the group by its
      // members; where the host refuses, the file stays the user's own.
      if (::fchown(fd, original.st_uid, original.st_gid) != 0 &&
          ::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
        // Neither: the file keeps the user's own owner and group.
      }
      struct stat created;
      if (::fstat(fd, &created) == 0) ::fchmod(fd, permissions_in_place_of(original, created));
    }
    return std::unique_ptr<File>(new HostFile(fd, true, true));
  }

  DosError sync_directory(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    return sync_host_directory(parent_of(*path));
  }

  DosError remove(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (is_dir(*path)) return DosError::access_denied;
    if (::unlink(path->c_str()) != 0) return open_error(*path, errno);
    return DosError::none;
  }

  DosError rename(const std::string& from, const std::string& to) override {
    auto source = translate(from);
    if (!source) return source.error();
    auto target = translate(to);
    if (!target) return target.error();
    if (!lexists(*source)) return open_error(*source, ENOENT);
    if (lexists(*target) && *target != *source) return DosError::access_denied;
    if (::rename(source->c_str(), target->c_str()) != 0) return open_error(*target, errno);
    return DosError::none;
  }

  DosError replace(const std::string& from, const std::string& to) override { return replace_file(from, to, true); }
  DosError replace_unsynced(const std::string& from, const std::string& to) override {
    return replace_file(from, to, false);
  }

  DosError replace_file(const std::string& from, const std::string& to, bool sync) {
    auto source = translate(from);
    if (!source) return source.error();
    auto target = translate(to);
    if (!target) return target.error();
    // A symbolic link stays a link: the file it names is replaced.
    std::string destination = *target;
    struct stat st;
    if (::lstat(destination.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      if (char* resolved = ::realpath(destination.c_str(), nullptr)) {
        destination = resolved;
        std::free(resolved);
      }
    struct stat new_file;
    if (::stat(destination.c_str(), &st) == 0 && ::stat(source->c_str(), &new_file) == 0)
      ::chmod(source->c_str(), permissions_in_place_of(st, new_file));
    if (::rename(source->c_str(), destination.c_str()) != 0) return open_error(destination, errno);
    if (sync) sync_host_directory(parent_of(destination));
    return DosError::none;
  }

  DosError make_directory(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (::mkdir(path->c_str(), 0777) != 0) return open_error(*path, errno == ENOENT ? ENOTDIR : errno);
    return DosError::none;
  }

  DosError remove_directory(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (::rmdir(path->c_str()) != 0) return errno == ENOENT ? DosError::path_not_found : from_errno(errno);
    return DosError::none;
  }

  Result<DosDateTime> file_time(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    struct stat st;
    if (::stat(path->c_str(), &st) != 0) return open_error(*path, errno);
    return dos_time_of(st);
  }

  bool exists(const std::string& name) override {
    auto path = translate(name);
    return path && lexists(*path);
  }

  bool is_directory(const std::string& name) override {
    auto path = translate(name);
    return path && is_dir(*path);
  }

  Result<std::vector<DirEntry>> search(const std::string& pattern) override {
    auto [directory, last] = split_dos_name(pattern);
    std::string dir_path;
    if (directory.empty()) {
      dir_path = ".";
    } else {
      auto translated = translate(directory);
      if (!translated) return DosError::path_not_found;
      dir_path = *translated;
    }
    DIR* dir = ::opendir(dir_path.c_str());
    if (!dir) return DosError::path_not_found;
    std::vector<DirEntry> entries;
    while (struct dirent* e = ::readdir(dir)) {
      std::string entry_name = e->d_name;
      if (entry_name == "." || entry_name == "..") continue;
      if (!wildcard_match(last.empty() ? "*" : last, entry_name)) continue;
      struct stat st;
      std::string full = dir_path + "/" + entry_name;
      if (::stat(full.c_str(), &st) != 0) continue;
      DirEntry entry;
      entry.name = entry_name;
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.size = static_cast<int64_t>(st.st_size);
      entry.time = dos_time_of(st);
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
  }

  std::string current_directory() override {
    std::string buffer(4096, '\0');
    if (!::getcwd(buffer.data(), buffer.size())) return ".";
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
  }

  DosError change_directory(const std::string& name) override {
    auto path = translate(name);
    if (!path) return path.error();
    if (::chdir(path->c_str()) != 0) return DosError::path_not_found;
    return DosError::none;
  }

  Result<std::string> host_path(const std::string& name) override { return translate(name); }

  bool is_host_program(const std::string& directory, const std::string& file) override {
    std::string path = directory + "/" + file;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  }
  BreakFlag& break_flag() override { return host_break_flag(); }

  std::vector<std::optional<FileIdentity>> identities(const std::string& directory,
                                                      const std::vector<std::string>& names) override {
    std::vector<std::optional<FileIdentity>> result(names.size());
    int dir = open_directory(directory, O_PATH);
    if (dir < 0) return result;
    for (size_t i = 0; i < names.size(); ++i) {
      struct stat st;
      if (names[i].find('/') != std::string::npos || ::fstatat(dir, names[i].c_str(), &st, 0) != 0 ||
          !S_ISREG(st.st_mode))
        continue;
      result[i] = FileIdentity{static_cast<int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
                               static_cast<uint64_t>(st.st_ino)};
    }
    ::close(dir);
    return result;
  }

  bool has_directory_named(const std::string& directory, const std::string& name) override {
    if (name.find_first_of("/\\") != std::string::npos) return false;
    auto path = translate_as_spelled(join_path(directory, name));
    return path && is_dir(*path);
  }

  std::optional<int64_t> change_clock(const std::string& directory) override {
    // A file made now gets the file system's own time, in the unit and on
    // the clock its other files get (a network file system's server clock,
    // a coarse one's steps). An unnamed file leaves the directory as it is.
    int dir = open_directory(directory, O_RDONLY);
    if (dir < 0) return std::nullopt;
    std::optional<int64_t> now;
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::string named;
    if (fd < 0) {
      named = "kxclock-" + std::to_string(::getpid()) + ".$$$";
      fd = ::openat(dir, named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0) now = nanoseconds(st.st_ctim);
      ::close(fd);
      if (!named.empty()) ::unlinkat(dir, named.c_str(), 0);
    }
    ::close(dir);
    return now;
  }

  std::unique_ptr<ChangeWatcher> change_watcher() override {
    auto watcher = std::make_unique<InotifyWatcher>([this](const std::string& name) { return translate(name); });
    if (!watcher->valid()) return nullptr;
    return watcher;
  }

 private:
  // Walks `rest` from `base`, taking each component by its exact name when it
  // exists and else by a case-blind match in its directory. Under a drive
  // (`in_drive`) "." and ".." are taken as DOS takes them, by name: ".."
  // goes up one directory, and at the drive's root it stays there, so that
  // a name never leaves its drive.
  Result<std::string> resolve(const std::string& base, const std::string& rest, bool in_drive = false) {
    std::string path = base;
    size_t start = 0;
    while (start <= rest.size()) {
      size_t slash = rest.find('/', start);
      std::string component = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      start = slash == std::string::npos ? rest.size() + 1 : slash + 1;
      if (component.empty()) continue;
      if (in_drive && component == ".") continue;
      if (in_drive && component == "..") {
        if (path.size() > base.size()) path.resize(std::max(base.size(), path.find_last_of('/')));
        continue;
      }
      std::string next = join(path, component);
      if (component != "." && component != ".." && !lexists(next))
        if (const std::string* stored = find_ignoring_case(path.empty() ? "." : path, component))
          next = join(path, *stored);
      path = next;
    }
    if (path.empty()) return std::string(".");
    return path;
  }

  // The names of a directory by their lower-case form, kept while the
  // directory is unchanged, so repeated lookups of missing names in a large
  // directory do not read it again each time. A directory that changes
  // between lookups (a compiler writing its files next to the library the
  // make checks after each compile) is read once per lookup whatever is
  // kept, so it is indexed only when asked again unchanged; until then a
  // lookup compares the names as it reads them.
  struct Listing {
    struct timespec mtime {};
    ino_t inode = 0;
    off_t size = 0;
    bool read_unchanged = false;  // read once since its last change
    std::unordered_map<std::string, std::string> by_lower_name;
    std::string found;
  };

  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  static bool same_ignoring_case(std::string_view a, std::string_view lower_b) {
    if (a.size() != lower_b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(lower_b[i])) return false;
    return true;
  }

  const std::string* find_ignoring_case(const std::string& dir, const std::string& component) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    Listing& listing = listings_[dir];
    if (listing.mtime.tv_sec != st.st_mtim.tv_sec || listing.mtime.tv_nsec != st.st_mtim.tv_nsec ||
        listing.inode != st.st_ino || listing.size != st.st_size) {
      listing.by_lower_name.clear();
      listing.read_unchanged = false;
      listing.mtime = st.st_mtim;
      listing.inode = st.st_ino;
      listing.size = st.st_size;
    }
    std::string wanted = lower(component);
    if (listing.by_lower_name.empty()) {
      bool index = listing.read_unchanged;
      DIR* d = ::opendir(dir.c_str());
      if (!d) return nullptr;
      listing.read_unchanged = true;
      // The first entry of a name wins, whether indexed or compared.
      while (struct dirent* e = ::readdir(d)) {
        if (index) {
          listing.by_lower_name.emplace(lower(e->d_name), e->d_name);
        } else if (same_ignoring_case(e->d_name, wanted)) {
          listing.found = e->d_name;
          ::closedir(d);
          return &listing.found;
        }
      }
      ::closedir(d);
      if (!index) return nullptr;
    }
    auto it = listing.by_lower_name.find(wanted);
    return it == listing.by_lower_name.end() ? nullptr : &it->second;
  }

  static int64_t nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

  // A directory named the DOS way, open for looking up names in it; -1 when
  // there is none.
  int open_directory(const std::string& directory, int how) {
    std::string path = ".";
    if (!directory.empty()) {
      auto translated = translate(directory);
      if (!translated) return -1;
      path = *translated;
    }
    return ::open(path.c_str(), how | O_DIRECTORY | O_CLOEXEC);
  }

  static std::string join(const std::string& path, const std::string& component) {
    if (path.empty()) return component;
    if (path.back() == '/') return path + component;
    return path + "/" + component;
  }

  // Writes a directory's entries to the disk, so that a file renamed into it
  // is found there after a crash. A directory that cannot be opened or
  // synced (some file systems refuse) is left as the host keeps it.
  static DosError sync_host_directory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno(errno);
    int r;
    while ((r = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    int e = errno;
    ::close(fd);
    return r == 0 || e == EINVAL || e == EROFS ? DosError::none : DosError::write_fault;
  }

  // An open that failed for a missing file is "file not found" when its
  // directory exists and "path not found" when it does not.
  static DosError open_error(const std::string& path, int e) {
    if (e == ENOENT) return is_dir(parent_of(path)) ? DosError::file_not_found : DosError::path_not_found;
    return from_errno(e);
  }

  Environment& env_;
  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace

FileSystem& host_file_system() {
  static HostFileSystem fs(process_environment());
  return fs;
}

std::unique_ptr<FileSystem> make_host_file_system(Environment& env) {
  return std::make_unique<HostFileSystem>(env);
}

}  // namespace dos
