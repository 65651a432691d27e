// Running the compiler and the binder: directly, or in one-step mode
// through the batch file "QUERNTMP.BAT" and the arguments file
// "QUERNTMP.ARG".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/process.h"
#include "quern/messages.h"
#include "quern/option_tables.h"
#include "quern/settings.h"

namespace dos {
class File;
class FileSystem;
class LineWriter;
}  // namespace dos

namespace quern {

inline constexpr const char* kBatchFileName = "QUERNTMP.BAT";
inline constexpr const char* kArgumentsFileName = "QUERNTMP.ARG";

class Commands {
 public:
  Commands(const Settings& settings, const OptionTables& tables, dos::FileSystem& fs,
           dos::ProcessRunner& runner, Messages& messages);
  ~Commands();

  // Compiles one source file; false when the path is empty or the compiler
  // failed (its message is reported). Counts the compilation.
  bool compile_file(const std::string& directory, const std::string& file);
  // Runs the binder with the link-table arguments of the main unit; a
  // failure ends the run.
  void link_program(const std::string& name, const std::vector<std::string>& arguments);
  // Runs a program directly; true when it started and exited with 0.
  // "couldn't exec to %s" is reported when asked and it could not start.
  bool execute(const std::string& program, const std::vector<std::string>& arguments,
               bool report_start_failure);

  // A compile started without waiting for it, for several at once.
  struct StartedCompile {
    std::string path;
    std::vector<std::string> arguments;
    std::optional<dos::StartedId> id;  // nothing when it could not start
  };
  // Starts the compile of one source (counted); nothing is shown until it
  // has ended.
  StartedCompile start_compile(const std::string& directory, const std::string& file);
  // Shows the command of an ended compile, all it wrote, and its failure
  // as compile_file does; true when it succeeded. `ended` is null for a
  // compile that could not start.
  bool show_ended_compile(const StartedCompile& compile, const dos::FinishedProgram* ended);

  int compile_count() const { return compile_count_; }
  // Called for the text put in front of each command shown (the progress
  // of a long build); none by default.
  void set_progress(std::function<std::string()> progress) { progress_ = std::move(progress); }

  // The exit routine's clean-up: an exit code other than 0 in one-step mode
  // removes the batch and arguments files.
  void clean_up(int code);

 private:
  void display(const std::string& program, const std::vector<std::string>& arguments);
  bool run(const std::string& program, const std::vector<std::string>& arguments);
  void open_script();
  bool write_line(const std::string& text);
  bool close_script();
  void write_args(const std::string& exclude);
  void finish_script(const std::string& exclude);

  const Settings& settings_;
  const OptionTables& tables_;
  dos::FileSystem& fs_;
  dos::ProcessRunner& runner_;
  Messages& messages_;
  int compile_count_ = 0;
  std::function<std::string()> progress_;
  std::unique_ptr<dos::File> script_;
  std::unique_ptr<dos::LineWriter> script_writer_;
};

// A command as the batch file holds it: each word followed by a blank, an
// empty word or one holding a blank or a character of the command
// interpreter between double quotes, "%" doubled.
std::string batch_command_line(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace quern
