// Starting programs and the command interpreter.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/error.h"

namespace dos {

class Environment;
class FileSystem;

// How a started program ended. `started` is false when it could not be
// started at all (missing, not executable); `error` then says why.
struct ExitStatus {
  bool started = false;
  int code = 0;
  DosError error = DosError::none;

  bool succeeded() const { return started && code == 0; }
};

// A program started without waiting for it (ProcessRunner::start).
using StartedId = int;

// A started program that has ended: its status and everything it wrote on
// standard output and standard error, in the order written.
struct FinishedProgram {
  StartedId id = 0;
  ExitStatus status;
  std::string output;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts `program` as run() does, with `extra_environment` ("NAME=value")
  // added to the environment, its standard output and standard error
  // captured, and does not wait for it. Nothing when it could not be
  // started (`failure` then says why). This form runs the program to its
  // end at once (through run(), output not captured); the host's runner
  // runs several at a time.
  virtual std::optional<StartedId> start(const std::string& program, const std::vector<std::string>& args,
                                         const std::vector<std::string>& extra_environment, ExitStatus& failure);
  // Waits until one of the started programs ends; nothing when none is
  // running.
  virtual std::optional<FinishedProgram> wait_any();
  // One of the started programs that has ended already, without waiting;
  // nothing when none has. For a caller that takes in every program that
  // ended meanwhile before it acts once for them all.
  virtual std::optional<FinishedProgram> any_ended();
  // Starts `program` (a DOS name: drive and directories allowed, no PATH
  // search) with `args` (not including the program name) and waits for it.
  // A missing NAME.exe or NAME.bat is taken as an executable NAME.
  virtual ExitStatus run(const std::string& program, const std::vector<std::string>& args) = 0;
  // As run, with the program's standard output and standard error both
  // written into the file `output` (a DOS name, created or truncated), for a
  // caller that reads what the program said before showing it.
  virtual ExitStatus run_with_output(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& output) = 0;
  // Runs a command line of the kit through the command interpreter: with
  // COMSPEC set as "$COMSPEC /C line"; without it the line is split at
  // blanks as DOS splits batch parameters and its first word is found
  // (drive mapping, PATH, the .exe/.bat rule) and started directly.
  virtual ExitStatus run_command_line(const std::string& line) = 0;
  // Runs a command typed by the user for this host: /bin/sh -c command.
  virtual ExitStatus run_shell_command(const std::string& command) = 0;
  // An interactive prompt: $SHELL, else /bin/sh.
  virtual ExitStatus run_interactive_shell() = 0;

 private:
  std::vector<FinishedProgram> ended_;  // of the waiting form of start()
  StartedId next_id_ = 1;
};

// The number of processors of the host (at least 1).
int processor_count();

// The host's runner, working with the given file system and environment.
ProcessRunner& host_process_runner();
std::unique_ptr<ProcessRunner> make_host_process_runner(FileSystem& fs, Environment& env);

// The host directory of the running program's file, where an installed
// program finds the files installed with it.
std::optional<std::string> running_program_directory();

// Runs a command of the kit given as its words, each word one argument
// whatever it holds (a directory name with a blank stays one name): with
// COMSPEC set as "$COMSPEC /C" followed by the words; without it the first
// word is found as run_command_line finds it and started with the others.
ExitStatus run_command_words(ProcessRunner& runner, FileSystem& fs, const Environment& env,
                             const std::vector<std::string>& words);

// Splits a command line at blanks (spaces and tabs) as DOS splits batch
// parameters: no quoting, backslashes literal.
std::vector<std::string> split_batch_parameters(const std::string& line);

// The directories of PATH: split at ';' when the value holds one, else at ':'.
std::vector<std::string> path_directories(const Environment& env);

// The file that starting `name` runs: `name` itself when it is a file, else,
// for a NAME.exe, NAME.bat or NAME.com that is missing, an existing NAME
// without the extension (the host form of a program). Nothing when neither
// exists.
std::optional<std::string> program_file(FileSystem& fs, const std::string& name);

// Looks for `name` in the current directory and then along PATH, trying
// each of `extensions` (e.g. {".exe"}) and, when none is found, the name
// without extension as the host rule allows. Returns the DOS name found
// (directory + separator + file name), or nothing.
std::optional<std::string> find_program(FileSystem& fs, const Environment& env,
                                        const std::string& name,
                                        const std::vector<std::string>& extensions,
                                        bool search_current_directory = true);

// The host program `name` along PATH as the host's shell finds it: the
// first PATH folder holding a runnable file of exactly that name, joined to
// it with "/"; nothing when none does. For the host's own tools, which are
// no DOS names: one look per folder instead of the case-blind DOS search.
std::optional<std::string> find_host_program(FileSystem& fs, const Environment& env, const std::string& name);

// A runner for tests: records every call and answers with `handler`, which
// may also change files to stand in for what the program would do.
class RecordingProcessRunner : public ProcessRunner {
 public:
  enum class Kind { program, command_line, shell_command, interactive_shell };
  struct Call {
    Kind kind;
    std::string program;            // program, command line or shell command
    std::vector<std::string> args;  // for Kind::program
    std::string output;             // the output file of run_with_output
  };
  std::function<ExitStatus(const Call&)> handler;  // default: started, exit 0
  std::vector<Call> calls;

  ExitStatus run(const std::string& program, const std::vector<std::string>& args) override;
  // Recorded as a program call; the handler may write the output file.
  ExitStatus run_with_output(const std::string& program, const std::vector<std::string>& args,
                             const std::string& output) override;
  ExitStatus run_command_line(const std::string& line) override;
  ExitStatus run_shell_command(const std::string& command) override;
  ExitStatus run_interactive_shell() override;

 private:
  ExitStatus answer(Call call);
};

}  // namespace dos
