// Starting programs on the host: argument vectors, the PATH lookup with the
// NAME.exe -> NAME rule, and the command-interpreter rules.
#include "dos/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <thread>

#include "dos/environment.h"
#include "dos/files.h"

namespace dos {

std::vector<std::string> split_batch_parameters(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    // DOS also splits batch parameters at ',', ';' and '='; the kit's lines
    // use blanks only, and keeping the others lets names hold them.
    if (c == ' ' || c == '\t') {
      // An empty word is not stored, so runs of blanks and leading blanks give no empty
      // parameters.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> path_directories(const Environment& env) {
  std::vector<std::string> dirs;
  auto path = env.get("PATH");
  if (!path) return dirs;
  // With "C:\BIN;D:\TOOLS" the ";" wins and the drive colons stay in the names; "/usr/bin:/bin"
  // has none and is split at ":".
  char separator = path->find(';') != std::string::npos ? ';' : ':';
  std::string dir;
  // The separator added at the end closes the last directory, so the loop needs no extra step
  // after it. Empty entries are dropped.
  for (char c : *path + separator) {
    if (c == separator) {
      if (!dir.empty()) dirs.push_back(dir);
      dir.clear();
    } else {
      dir.push_back(c);
    }
  }
  return dirs;
}

namespace {

std::string join_name(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  // After a drive colon nothing is added: "C:" and "x" give "C:x", which is relative to that
  // drive's current directory, where join_path would give "C:\x".
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + "\\" + name;
}

bool has_extension(const std::string& name) {
  std::string base = split_dos_name(name).second;
  // A dot at the start of the base name does not count, so ".login" has no extension, and dots in
  // the directory part are not looked at.
  return base.find('.') != std::string::npos && base.find('.') > 0;
}

std::string without_extension(const std::string& name) {
  auto [dir, base] = split_dos_name(name);
  size_t dot = base.rfind('.');
  // Cuts at the last dot, so "a.b.exe" becomes "a.b". The directory part is put back unchanged.
  return dot == std::string::npos || dot == 0 ? name : dir + base.substr(0, dot);
}

bool is_file(FileSystem& fs, const std::string& name) { return fs.exists(name) && !fs.is_directory(name); }

bool has_program_extension(const std::string& name) {
  std::string base = split_dos_name(name).second;
  // Four characters or fewer leave no name before the extension: ".exe" alone does not count as a
  // program name.
  if (base.size() <= 4) return false;
  std::string ext = base.substr(base.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".exe" || ext == ".bat" || ext == ".com";
}

// In one directory: the name as given when it has an extension, else the
// name with each extension and then the bare name.
std::optional<std::string> find_in(FileSystem& fs, const std::string& dir, const std::string& name,
                                   const std::vector<std::string>& extensions) {
  std::string candidate = join_name(dir, name);
  // A name with an extension gets no further extensions, but program_file may still drop one:
  // "tool.exe" is satisfied by a file "tool" in this directory.
  if (has_extension(name)) return program_file(fs, candidate);
  for (const auto& ext : extensions)
    if (is_file(fs, candidate + ext)) return candidate + ext;
  // The bare name comes last, so with "tool.exe" and "tool" side by side the first one is taken
  // when ".exe" is among the extensions.
  if (is_file(fs, candidate)) return candidate;
  return std::nullopt;
}

bool has_directory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

}  // namespace

std::optional<std::string> program_file(FileSystem& fs, const std::string& name) {
  // The exact name goes first; the bare one is tried only for the three program extensions, so a
  // missing "notes.txt" never falls back to "notes".
  if (is_file(fs, name)) return name;
  if (has_program_extension(name)) {
    std::string bare = without_extension(name);
    if (is_file(fs, bare)) return bare;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(FileSystem& fs, const Environment& env, const std::string& name,
                                        const std::vector<std::string>& extensions,
                                        bool search_current_directory) {
  if (name.empty()) return std::nullopt;
  // A name that holds a directory or a drive is looked up just there; PATH is not used for it.
  if (has_directory(name)) return find_in(fs, "", name, extensions);
  if (search_current_directory)
    if (auto found = find_in(fs, "", name, extensions)) return found;
  for (const auto& dir : path_directories(env))
    if (auto found = find_in(fs, dir, name, extensions)) return found;
  return std::nullopt;
}

std::optional<std::string> find_host_program(FileSystem& fs, const Environment& env, const std::string& name) {
  // A name with "/" is already a path and not something to look up along PATH, so it finds nothing
  // here.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  for (const auto& dir : path_directories(env))
    if (fs.is_host_program(dir, name)) return dir + "/" + name;
  return std::nullopt;
}

std::optional<std::string> running_program_directory() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a completely filled buffer is taken as possibly
  // cut and refused. It also writes no terminating zero; the returned length sets the size.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/opt/bin/tool" gives "/opt/bin"; for "/tool" the slash itself is kept, since an empty string
  // would not name the root.
  return path.substr(0, slash == 0 ? 1 : slash);
}

ExitStatus run_command_words(ProcessRunner& runner, FileSystem& fs, const Environment& env,
                             const std::vector<std::string>& words) {
  // An empty command counts as started and successful, as it does in run_command_line.
  if (words.empty()) return {true, 0, DosError::none};
  if (auto comspec = env.get("COMSPEC"); comspec && !comspec->empty()) {
    std::vector<std::string> args{"/C"};
    // The words stay separate arguments here. Joining them into one line would lose the borders of
    // words that hold blanks.
    args.insert(args.end(), words.begin(), words.end());
    return runner.run(*comspec, args);
  }
  auto found = find_program(fs, env, words[0], {".com", ".exe", ".bat"});
  if (!found) return {false, 0, DosError::file_not_found};
  return runner.run(*found, std::vector<std::string>(words.begin() + 1, words.end()));
}

namespace {

// Runs programs as children of this process. The waiting calls go through spawn, which starts a
// child and reaps it before returning; start instead records the child in running_, where wait_any
// and any_ended later collect its output and status and remove it. All of them start through
// spawn_child, so environment and signal handling are the same. The file system and environment
// are held by reference and must outlive the runner.
class HostProcessRunner : public ProcessRunner {
 public:
  HostProcessRunner(FileSystem& fs, Environment& env) : fs_(fs), env_(env) {}

  ExitStatus run(const std::string& program, const std::vector<std::string>& args) override {
    auto host = host_program(program);
    if (!host) return {false, 0, host.error()};
    return spawn(*host, args);
  }

  ExitStatus run_with_output(const std::string& program, const std::vector<std::string>& args,
                             const std::string& output) override {
    auto host = host_program(program);
    if (!host) return {false, 0, host.error()};
    auto created = fs_.create(output);
    if (!created) return {false, 0, created.error()};
    // The file is made through the file system, which applies the DOS naming, and closed again;
    // the child needs a plain host descriptor, so it is reopened by its host path.
    if ((*created)->close() != DosError::none) return {false, 0, DosError::write_fault};
    auto output_path = fs_.host_path(output);
    if (!output_path) return {false, 0, output_path.error()};
    int fd = ::open(output_path->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return {false, 0, DosError::access_denied};
    // The descriptor is close-on-exec, so the child keeps only the copies made as its standard
    // output and standard error. The parent can close its own as soon as the child is started.
    Spawned spawned = spawn_child(*host, args, {}, fd);
    ::close(fd);
    if (!spawned.status.started) return spawned.status;
    return wait_for(spawned.pid);
  }

  ExitStatus run_command_line(const std::string& line) override {
    if (auto comspec = env_.get("COMSPEC"); comspec && !comspec->empty())
      return run(*comspec, {"/C", line});
    std::vector<std::string> words = split_batch_parameters(line);
    if (words.empty()) return {true, 0, DosError::none};
    auto found = find_program(fs_, env_, words[0], {".com", ".exe", ".bat"});
    if (!found) return {false, 0, DosError::file_not_found};
    words.erase(words.begin());
    return run(*found, words);
  }

  ExitStatus run_shell_command(const std::string& command) override {
    // The shell is given as a host path, so it goes straight to spawn without the DOS name mapping
    // of host_program.
    return spawn("/bin/sh", {"-c", command});
  }

  ExitStatus run_interactive_shell() override {
    std::string shell = env_.get("SHELL").value_or("");
    if (shell.empty()) shell = "/bin/sh";
    return spawn(shell, {});
  }

  std::optional<StartedId> start(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& extra_environment, ExitStatus& failure) override {
    auto host = host_program(program);
    if (!host) {
      failure = {false, 0, host.error()};
      return std::nullopt;
    }
    int pipe_ends[2];
    // Close-on-exec keeps this pipe out of other programs started meanwhile. If one of them
    // inherited the write end, the pipe would not reach its end when its own program finished.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
      failure = {false, 0, DosError::too_many_open_files};
      return std::nullopt;
    }
    // The parent's write end is closed right after this, whether or not the start worked; while it
    // stayed open, reading could never see the end of the output.
    Spawned spawned = spawn_child(*host, args, extra_environment, pipe_ends[1]);
    ::close(pipe_ends[1]);
    if (!spawned.status.started) {
      ::close(pipe_ends[0]);
      failure = spawned.status;
      return std::nullopt;
    }
    // The number is taken only after a successful start, and it is not the process id, which the
    // host may use again.
    StartedId id = next_started_++;
    // A descriptor that becomes readable when the program ends (close-on-
    // exec by default); -1 where the host has none.
    int pidfd = int(::syscall(SYS_pidfd_open, spawned.pid, 0));
    running_.push_back({id, spawned.pid, pipe_ends[0], pidfd, {}, true, false, {}});
    return id;
  }

  // Drains every running program's output while waiting, so that none
  // blocks on a full pipe. A program has ended when it has been reaped;
  // its output is complete once the pipe is closed too, or at once when a
  // program it left behind still holds the pipe open.
  std::optional<FinishedProgram> wait_any() override {
    if (running_.empty()) return std::nullopt;
    for (;;) {
      if (std::optional<FinishedProgram> finished = any_ended()) return finished;
      // Each program's pipe and the descriptor of its end. Without the
      // latter the end of a program gives no event (it comes a moment after
      // its pipe closes, or never for the pipe when a program it left
      // behind holds it): the short timeout finds it.
      std::vector<pollfd> fds;
      // Each program takes two entries, its pipe at 2 * i and its end descriptor at 2 * i + 1.
      // poll skips negative descriptors, so a closed pipe or a missing pidfd keeps its place and
      // the index sums stay right.
      for (const Running& r : running_) {
        fds.push_back({r.open ? r.fd : -1, POLLIN, 0});
        fds.push_back({r.pidfd, POLLIN, 0});
      }
      int ready = ::poll(fds.data(), nfds_t(fds.size()), 20);
      // After an interruption the revents are still zero, so nothing is drained and the loop looks
      // for ended programs again.
      if (ready < 0 && errno != EINTR) return std::nullopt;
      // Any event leads to a read, also a hang-up without data: that read finds the end and clears
      // `open`. Otherwise poll would report the same pipe again at once and the loop would spin.
      // An event on the pidfd needs no action, as any_ended reaps the program on the next round.
      for (size_t i = 0; i < running_.size(); ++i)
        if (fds[2 * i].revents != 0) drain(running_[i], true);
    }
  }

  std::optional<FinishedProgram> any_ended() override {
    for (size_t i = 0; i < running_.size(); ++i) {
      Running& r = running_[i];
      if (!r.reaped) {
        int status = 0;
        // Asks for this process only, so that children waited for elsewhere keep their status.
        // WNOHANG makes it return 0 while the program is still running.
        pid_t got = ::waitpid(r.pid, &status, WNOHANG);
        if (got == r.pid) {
          r.reaped = true;
          r.status = status_of(status);
        }
      }
      if (r.reaped) {
        // The program can leave up to a pipe's worth of output behind when it ends, so the rest is
        // read before the pipe is closed. This does not block even if another process still holds
        // the write end.
        drain(r, false);
        // Everything needed is moved out first, because the erase below ends the life of what `r`
        // refers to.
        FinishedProgram finished{r.id, r.status, std::move(r.output)};
        ::close(r.fd);
        if (r.pidfd >= 0) ::close(r.pidfd);
        running_.erase(running_.begin() + long(i));
        return finished;
      }
    }
    return std::nullopt;
  }

 private:
  // start fills this with a braced list in the order of the fields, so a new or moved field must
  // be changed there too. Both descriptors belong to the entry until any_ended closes them.
  struct Running {
    StartedId id;
    pid_t pid;
    int fd;
    int pidfd;
    std::string output;
    bool open = true;  // the pipe has not reached its end
    bool reaped = false;
    ExitStatus status;
  };

  struct Spawned {
    pid_t pid = 0;
    ExitStatus status;
  };

  // Reads what the pipe holds: once (`once`) or until nothing more is
  // waiting.
  static void drain(Running& r, bool once) {
    char buffer[4096];
    while (r.open) {
      pollfd p{r.fd, POLLIN, 0};
      // A zero timeout asks only whether something is waiting now. With `once` the caller has
      // already had an event from poll, so the read goes ahead without asking.
      if (!once && ::poll(&p, 1, 0) <= 0) return;
      ssize_t n = ::read(r.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // The end of the pipe and a read error are treated alike: the output so far is kept and the
      // pipe is not polled again.
      if (n <= 0) {
        r.open = false;
        return;
      }
      r.output.append(buffer, size_t(n));
      if (once) return;
    }
  }

  static ExitStatus status_of(int status) {
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), DosError::none};
    // A program ended by a signal gets 128 plus its number, as shells report it: signal 9 gives
    // 137.
    return {true, 128 + WTERMSIG(status), DosError::none};
  }

  Result<std::string> host_program(const std::string& program) {
    // When no file is found the name is passed on as given, so that the error comes from host_path
    // or from the check in spawn_child.
    std::string name = program_file(fs_, program).value_or(program);
    auto path = fs_.host_path(name);
    if (!path) return path.error();
    // A bare name without a directory is taken from the current directory,
    // as DOS's load-and-execute does.
    std::string host = *path;
    if (host.find('/') == std::string::npos) host = "./" + host;
    return host;
  }

  ExitStatus spawn(const std::string& host_path, const std::vector<std::string>& args) {
    Spawned spawned = spawn_child(host_path, args, {}, -1);
    if (!spawned.status.started) return spawned.status;
    return wait_for(spawned.pid);
  }

  static ExitStatus wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      // The child did start, but its status cannot be had, so it is reported as started with the
      // failing code 255.
      if (errno != EINTR) return {true, 255, DosError::none};
    }
    return status_of(status);
  }

  // Starts a child; with `output_fd` its standard output and standard
  // error go there.
  Spawned spawn_child(const std::string& host_path, const std::vector<std::string>& args,
                      const std::vector<std::string>& extra_environment, int output_fd) {
    struct stat st;
    // Checked before the start so that a missing file and one that may not be run give different
    // DOS errors.
    if (::stat(host_path.c_str(), &st) != 0) return {0, {false, 0, DosError::file_not_found}};
    if (S_ISDIR(st.st_mode) || ::access(host_path.c_str(), X_OK) != 0)
      return {0, {false, 0, DosError::access_denied}};
    std::vector<std::string> storage;
    storage.push_back(host_path);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of `storage`, so that vector must be complete before
    // this loop and stay unchanged until the spawn. The same holds for env_storage and envp.
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_storage = env_.entries();
    for (const std::string& entry : extra_environment) {
      // The "=" is part of the compared text, so "LIB=x" replaces an entry "LIB=y" but leaves
      // "LIBRARY=z" alone. Removing the old entry first keeps the name from appearing twice.
      std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env_storage, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
      env_storage.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& s : env_storage) envp.push_back(s.data());
    envp.push_back(nullptr);

    // The child gets the default signal state even while breaks are held.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A new program keeps ignored signals ignored and inherits the blocked ones, so both the
    // dispositions and the mask have to be set for it.
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0) {
      // Both streams share one open file or pipe, which keeps their output in the order written.
      // The duplicated descriptors do not carry the close-on-exec flag.
      posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
      posix_spawn_file_actions_adddup2(&actions, output_fd, 2);
    }
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno. It searches no PATH;
    // host_path is used as it stands.
    int rc = posix_spawn(&pid, host_path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return {0, {false, 0, rc == ENOENT ? DosError::file_not_found : DosError::access_denied}};
    return {pid, {true, 0, DosError::none}};
  }

  std::vector<Running> running_;
  StartedId next_started_ = 1;
  FileSystem& fs_;
  Environment& env_;
};

}  // namespace

// The program has already ended when this returns, and its status waits in ended_ for wait_any.
// The extra environment is not passed on and the stored output is empty.
std::optional<StartedId> ProcessRunner::start(const std::string& program, const std::vector<std::string>& args,
                                              const std::vector<std::string>&, ExitStatus& failure) {
  ExitStatus status = run(program, args);
  if (!status.started) {
    failure = status;
    return std::nullopt;
  }
  StartedId id = next_id_++;
  ended_.push_back({id, status, {}});
  return id;
}

std::optional<FinishedProgram> ProcessRunner::wait_any() {
  if (ended_.empty()) return std::nullopt;
  // The results come out in the order of the starts, oldest first.
  FinishedProgram finished = std::move(ended_.front());
  ended_.erase(ended_.begin());
  return finished;
}

// The programs of this form have run to their end when they started.
std::optional<FinishedProgram> ProcessRunner::any_ended() { return ProcessRunner::wait_any(); }

int processor_count() {
  // The library returns 0 when it cannot tell the number; 1 is used then, so callers can divide by
  // it or use it as a job count.
  unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : int(count);
}

ProcessRunner& host_process_runner() {
  // Built at the first call and then shared by all callers, including its table of running
  // programs: wait_any may hand one caller a program that another started.
  static HostProcessRunner runner(host_file_system(), process_environment());
  return runner;
}

// Each runner made here has its own table and numbering, so an id has a meaning only with the
// runner that gave it.
std::unique_ptr<ProcessRunner> make_host_process_runner(FileSystem& fs, Environment& env) {
  return std::make_unique<HostProcessRunner>(fs, env);
}

}  // namespace dos
