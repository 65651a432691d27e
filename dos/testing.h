// Support for end-to-end tests: temporary directories and running the built
// programs with captured output. Linked into tests only (kx_dos_testing).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents on
// destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }
  void write(const std::string& relative, const std::string& bytes) const;
  std::optional<std::string> read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void make_directory(const std::string& relative) const;
  // Sets the file's modification time, seconds since the epoch.
  void set_mtime(const std::string& relative, long long seconds) const;
  // Makes a file executable (for stand-in programs and batch files).
  void make_executable(const std::string& relative) const;

 private:
  std::string path_;
};

struct RunOptions {
  std::string directory;                               // working directory; "" = current
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::string input;                                   // standard input
  int timeout_seconds = 60;                            // killed after this
};

struct RunOutput {
  int exit_code = -1;  // -1 when killed by a signal or the timeout
  std::string out;
  std::string err;
};

// Runs `program` with `args` and the given options.
RunOutput run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// Starts `program` in `directory` with its output discarded and kills it
// with SIGKILL `delay_microseconds` later; true when it was still running
// then (killed), false when it had ended.
bool run_and_kill(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                  int delay_microseconds);

// Runs `work` on a thread whose stack holds `stack_bytes`, so that a test
// shows a walk that recurses with the depth of its data: such a walk
// overflows this stack (and crashes the test) where a loop does not.
void run_on_small_stack(const std::function<void()>& work, size_t stack_bytes = 256 * 1024);

// The built program NAME (from KX_BIN_DIR).
std::string program_path(const std::string& name);
// A file of the source tree (from KX_SOURCE_DIR).
std::string source_path(const std::string& relative);

// A tmux session running a program in a terminal of the given size, for the
// one end-to-end test per full-screen program.
class TmuxSession {
 public:
  TmuxSession(const std::string& command, int cols = 80, int rows = 25,
              const std::string& directory = "");
  ~TmuxSession();
  static bool available();
  // tmux send-keys arguments, e.g. {"C-x", "C-c"} or {"-l", "text"}.
  void send_keys(const std::vector<std::string>& keys);
  // Gives the terminal a new size (tmux resize-window).
  void resize(int cols, int rows);
  // The visible pane as text.
  std::string capture();
  // Appends from now on every byte the program writes to the terminal to
  // `file` (tmux pipe-pane), for what the pane does not show, such as the
  // cursor's shape.
  void record_output(const std::string& file);
  // Waits until the pane shows `text`; false after the timeout.
  bool wait_for(const std::string& text, int timeout_ms = 5000);
  // True when the program has ended.
  bool ended();

 private:
  std::string name_;
  std::string socket_;  // of the session's own tmux server
};

}  // namespace dos::testing
