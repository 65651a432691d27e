/*
 * Runs programs for tests as child processes and collects what they did. run() forks, feeds
 * standard input and gathers both output streams in one poll loop under a deadline; the tmux
 * helpers are built on it, so a tmux command is itself a short child process. A TmuxSession starts
 * its server in the constructor, works with it through one socket, and ends it in the destructor.
 * A pipe or fork that fails throws, while a child that cannot enter its directory or start its
 * program shows as exit code 126 or 127.
 */
#include "dos/testing.h"

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dos::testing {

namespace fs = std::filesystem;

// The thread gets the address of the caller's function object, which stays valid because the join
// keeps this call from returning first. A size below PTHREAD_STACK_MIN is raised to it, since
// pthread_attr_setstacksize() refuses less.
void run_on_small_stack(const std::function<void()>& work, size_t stack_bytes) {
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, std::max<size_t>(stack_bytes, PTHREAD_STACK_MIN));
  pthread_t thread;
  // Captures nothing, so that it converts to the plain function pointer pthread_create() takes.
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const int started = ::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work));
  ::pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("cannot start a thread");
  ::pthread_join(thread, nullptr);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kxtest.XXXXXX";
  // mkdtemp() replaces the six X in place, so the pattern must be a writable buffer and holds the
  // final path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every step takes an error code, because a destructor must not throw; what cannot be removed is
  // left behind.
  std::error_code ec;
  // A test may have taken permissions away. The top directory gets them back first, since the
  // iterator below has to open it; each directory inside gets them before the increment descends
  // into it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  fs::path p = file(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::optional<std::string> TempDir::read(const std::string& relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // An empty file inserts nothing here, and str() then gives an empty string, so it stays distinct
  // from a missing file, which is nullopt.
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(file(relative)); }

void TempDir::make_directory(const std::string& relative) const { fs::create_directories(file(relative)); }

void TempDir::set_mtime(const std::string& relative, long long seconds) const {
  // The first entry is the access time and the second the modification time; both are set to the
  // same whole second.
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, file(relative).c_str(), times, 0);
}

void TempDir::make_executable(const std::string& relative) const {
  ::chmod(file(relative).c_str(), 0755);
}

namespace {

// In a forked child: becomes `program`, or ends with 127.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args) {
  // The strings are all in place before their addresses are taken, since growing the vector
  // afterwards would move them. execv() needs the closing null pointer and does not search PATH,
  // so `program` must be a path.
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

bool run_and_kill(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                  int delay_microseconds) {
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    exec_program(program, args);
  }
  // The delay counts from the fork, so it includes the time the child needs to start the program.
  std::this_thread::sleep_for(std::chrono::microseconds(delay_microseconds));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that ended before the kill stays a zombie until waitpid(), so its pid cannot have been
  // reused and its status still tells of the normal end.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

RunOutput run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (::pipe(out_pipe) || ::pipe(err_pipe) || ::pipe(in_pipe)) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // After dup2() the child needs none of the originals. If it kept the write end of its own
    // input pipe, it would never see the end of its input. The group made next has the child's pid
    // as its id, so a timeout can kill the program together with the processes it started.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    ::setpgid(0, 0);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    // Runs in the child, so the environment of the test itself does not change.
    for (const auto& [name, value] : options.env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    exec_program(program, args);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunOutput result;
  // A view of the input not yet written; its front moves on as the pipe takes bytes. The pipe is
  // non-blocking, because a write waiting for room could deadlock with a child that is itself
  // waiting for its output to be read.
  std::string_view input = options.input;
  ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  // With no input the pipe is closed at once, so the child reads end of file instead of waiting.
  if (input.empty()) {
    ::close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  // A child may end or close its input before reading all of it. With SIGPIPE ignored, the write
  // then fails with EPIPE instead of killing the test; the old handling is put back after the
  // loop.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  // Goes on until both streams reach their end, which needs every process holding their write ends
  // to close them, not just the child.
  while (out_open || err_open) {
    struct pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_i = n++; }
    if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = n++; }
    if (in_pipe[1] >= 0) { fds[n] = {in_pipe[1], POLLOUT, 0}; in_i = n++; }
    // Whole milliseconds are left after rounding down, so less than one counts as the timeout.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      ::kill(-pid, SIGKILL);
      break;
    }
    // An interrupted poll starts a new round, which works out the remaining time again. A poll
    // that runs out of time reports no events, and the next round finds the deadline passed.
    if (::poll(fds, n, left) < 0) continue;
    char buffer[65536];
    auto drain = [&](int index, int fd, std::string& into, bool& open) {
      // A negative index means that the stream has ended and was not polled. A hang-up can come
      // without POLLIN, and the read then returns 0 and marks the stream closed.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) open = false;
      else into.append(buffer, static_cast<size_t>(got));
    };
    drain(out_i, out_pipe[0], result.out, out_open);
    drain(err_i, err_pipe[0], result.err, err_open);
    if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = ::write(in_pipe[1], input.data(), input.size());
      if (put > 0) input.remove_prefix(static_cast<size_t>(put));
      // Closing the pipe after the last byte gives the child its end of file; after a failed write
      // the rest of the input is dropped.
      if (put < 0 || input.empty()) {
        ::close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  // Still open when the child closed both outputs, or was killed, before taking all its input.
  if (in_pipe[1] >= 0) ::close(in_pipe[1]);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A KX_BIN_DIR that is unset or empty falls back to the directory compiled in; source_path()
// treats its variable alike.
std::string program_path(const std::string& name) {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir && *dir ? dir : KX_DEFAULT_BIN_DIR) + "/" + name;
}

std::string source_path(const std::string& relative) {
  const char* dir = std::getenv("KX_SOURCE_DIR");
  return std::string(dir && *dir ? dir : KX_DEFAULT_SOURCE_DIR) + "/" + relative;
}

namespace {

// Within single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

RunOutput tmux(const std::vector<std::string>& args) {
  // run() does not search PATH, so env finds tmux; when there is none, env ends with 127 and
  // available() is false.
  return run("/usr/bin/env", [&] {
    std::vector<std::string> a{"tmux"};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }());
}

// Each session has a tmux server of its own: tests running at once would
// otherwise race to start the shared server, or meet it while it exits
// after another test killed its last session, and find no session.
RunOutput tmux_on(const std::string& socket, std::vector<std::string> args) {
  // tmux takes the socket option only before the command name.
  args.insert(args.begin(), {"-S", socket});
  return tmux(args);
}

}  // namespace

bool TmuxSession::available() { return tmux({"-V"}).exit_code == 0; }

TmuxSession::TmuxSession(const std::string& command, int cols, int rows, const std::string& directory) {
  static int counter = 0;
  // The pid separates test processes running at once, and the counter separates sessions within
  // one process. The socket is named after the session.
  name_ = "kxtest" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const char* tmp = std::getenv("TMPDIR");
  socket_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name_ + ".tmux";
  std::vector<std::string> args{"new-session", "-d", "-s", name_, "-x", std::to_string(cols), "-y",
                                std::to_string(rows)};
  if (!directory.empty()) {
    args.push_back("-c");
    args.push_back(directory);
  }
  // Keep the pane after the program ends, so ended() can tell.
  args.push_back("sh -c " + shell_quote(command + "; echo; echo '[kx-ended]'; sleep 30"));
  tmux_on(socket_, args);
  // The status line would otherwise take a row of the terminal.
  tmux_on(socket_, {"set-option", "-t", name_, "status", "off"});
}

TmuxSession::~TmuxSession() {
  // Ending the server also ends the session and its pane.
  tmux_on(socket_, {"kill-server"});
  ::unlink(socket_.c_str());
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", name_};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux_on(socket_, args);
}

void TmuxSession::resize(int cols, int rows) {
  tmux_on(socket_, {"resize-window", "-t", name_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::record_output(const std::string& file) {
  // tmux hands this command to a shell, so the file name is quoted.
  tmux_on(socket_, {"pipe-pane", "-o", "-t", name_, "cat >> " + shell_quote(file)});
}

std::string TmuxSession::capture() { return tmux_on(socket_, {"capture-pane", "-p", "-t", name_}).out; }

// Looks at the pane every 50 ms. Rows are separated by newlines in the capture, so text that runs
// over from one row to the next is not found. A timeout of 0 returns false without looking.
bool TmuxSession::wait_for(const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Looks for the line the constructor's shell command prints after the program; the sleep behind it
// keeps the pane for 30 seconds.
bool TmuxSession::ended() { return capture().find("[kx-ended]") != std::string::npos; }

}  // namespace dos::testing
