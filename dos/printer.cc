/*
 * Sends bytes to a host file or to the input of a shell command, as KXPRN says. print asks the
 * environment at each call, so the target can change between two calls. Both ways write through
 * write_all, and print returns only after the file is closed or the command has ended, so that
 * late failures still reach the caller.
 */
#include "dos/printer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "dos/environment.h"

namespace dos {
namespace {

// Goes on after short writes and interruptions until nothing is left. On a failure some of the
// bytes may already be out.
DosError write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError::write_fault;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return DosError::none;
}

class HostPrinter : public Printer {
 public:
  explicit HostPrinter(Environment& env) : env_(env) {}

  DosError print(std::string_view bytes) override {
    auto target = env_.get("KXPRN");
    if (!target || target->empty()) return DosError::drive_not_ready;
    if ((*target)[0] == '|') return print_to_command(target->substr(1), bytes);
    int fd = ::open(target->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return DosError::write_fault;
    DosError e = write_all(fd, bytes);
    // A close can report a write that failed late; an earlier error is kept.
    if (::close(fd) != 0 && e == DosError::none) e = DosError::write_fault;
    return e;
  }

 private:
  static DosError print_to_command(const std::string& command, std::string_view bytes) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return DosError::write_fault;
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      return DosError::write_fault;
    }
    if (pid == 0) {
      ::dup2(pipe_fds[0], 0);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[0]);
    // A command that stops reading must not kill the program.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    // With SIGPIPE ignored, a broken pipe comes back as a failed write. The write end must be
    // closed before the wait below, or a command reading to the end of its input would never
    // finish.
    DosError e = write_all(pipe_fds[1], bytes);
    ::close(pipe_fds[1]);
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) e = DosError::write_fault;
    return e;
  }

  Environment& env_;
};

}  // namespace

Printer& host_printer() {
  static HostPrinter printer(process_environment());
  return printer;
}

std::unique_ptr<Printer> make_host_printer(Environment& env) { return std::make_unique<HostPrinter>(env); }

}  // namespace dos
