/*
 * Runs the compiler and the binder, or writes their commands to a batch file for later. In
 * one-step mode compile_file and link_program open the script first; run then writes to it instead
 * of starting a program, and finish_script adds a line that calls the make tool again with the
 * saved arguments. An open script_writer_ is what switches run between the two. start_compile and
 * show_ended_compile split a compile into a start and a later report, and they do not use the
 * script.
 */
#include "quern/commands.h"

#include <iostream>

#include "dos/files.h"
#include "dos/process.h"
#include "dos/text.h"
#include "quern/paths.h"

namespace quern {

namespace {

// A path of this length or more is refused, so the longest one accepted has 254 characters.
constexpr size_t kMaxProgramPath = 255;
// IF ERRORLEVEL 1 holds for exit codes of 1 and above. A failed command thus jumps to the END
// label that close_script writes, past the call that would go on with the make.
constexpr const char* kErrorlevelLine = "IF ERRORLEVEL 1 GOTO END";

// Folds only the letters A to Z, whatever the locale. Other characters must match exactly.
bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string batch_command_line(const std::string& program,
                               const std::vector<std::string>& arguments) {
  // Besides an empty word and one holding a blank, a word holding a
  // character the command interpreter gives a meaning (redirection, pipes,
  // command separators) is quoted, and "%" is doubled, so that the command
  // gets the word as it was.
  std::string line;
  auto add = [&](const std::string& word) {
    std::string text;
    // For example, the word a%b c becomes "a%%b c" with the quotes, since a batch file reads "%%"
    // as one percent sign.
    for (char c : word) text += c == '%' ? std::string("%%") : std::string(1, c);
    if (word.empty() || word.find_first_of(" &|<>^") != std::string::npos)
      line += "\"" + text + "\"";
    else
      line += text;
    line += ' ';
  };
  add(program);
  for (const std::string& word : arguments) add(word);
  return line;
}

Commands::Commands(const Settings& settings, const OptionTables& tables, dos::FileSystem& fs,
                   dos::ProcessRunner& runner, Messages& messages)
    : settings_(settings), tables_(tables), fs_(fs), runner_(runner), messages_(messages) {}

Commands::~Commands() = default;

// This line is for the reader only and is not a command to run: an empty word shows as '' and
// nothing else is quoted.
void Commands::display(const std::string& program, const std::vector<std::string>& arguments) {
  if (settings_.silent) return;
  std::string line = (progress_ ? progress_() : std::string()) + "        " + program;
  for (const std::string& word : arguments) line += " " + (word.empty() ? "''" : word);
  messages_.line(line);
}

bool Commands::execute(const std::string& program, const std::vector<std::string>& arguments,
                       bool report_start_failure) {
  // What is still buffered here must go out before the program starts, or it could appear after
  // the program's own output.
  std::cout.flush();
  std::cerr.flush();
  messages_.out().flush();
  dos::ExitStatus status = runner_.run(program, arguments);
  // A program that never started gets its own message, if wanted. The caller sees false both for
  // this and for a nonzero exit code.
  if (!status.started) {
    if (report_start_failure) messages_.report("couldn't exec to " + program);
    return false;
  }
  return status.code == 0;
}

bool Commands::run(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.size() >= kMaxProgramPath) return false;
  if (script_writer_) {
    // In script mode true means only that the command was accepted. A failed write is not checked
    // here; finish_script finds it, because write_line fails once the writer holds an error.
    write_line(batch_command_line(program, arguments));
    write_line(kErrorlevelLine);
    return true;
  }
  return execute(program, arguments, true);
}

void Commands::open_script() {
  // The name keeps its own spelling when forcing ".bat" only changes case.
  std::string name = force_extension(kBatchFileName, ".bat");
  if (same_ignoring_case(name, kBatchFileName)) name = kBatchFileName;
  auto file = fs_.create(name);
  if (!file) fail(messages_, "can't create execution script");
  // The writer refers to the file, so the file is stored first. close_script lets them go in the
  // opposite order.
  script_ = std::move(*file);
  script_writer_ = std::make_unique<dos::LineWriter>(*script_);
}

bool Commands::write_line(const std::string& text) {
  if (script_writer_->error() != dos::DosError::none) return false;
  return script_writer_->write_line(text) == dos::DosError::none;
}

bool Commands::close_script() {
  bool ok = write_line(":END");
  // "&& ok" stands last so that the flush and the close still happen after an earlier failure, and
  // one failure makes the whole result false.
  ok = script_writer_->flush() == dos::DosError::none && ok;
  script_writer_.reset();
  ok = script_->close() == dos::DosError::none && ok;
  script_.reset();
  return ok;
}

// An empty exclude keeps every saved word, even an empty one. Otherwise each word exactly equal to
// it is left out.
void Commands::write_args(const std::string& exclude) {
  auto file = fs_.create(kArgumentsFileName);
  if (!file) fail(messages_, std::string("can't write arguments file ") + quoted(kArgumentsFileName));
  bool ok;
  {
    // The inner block ends the writer's life before the file is closed.
    dos::LineWriter writer(**file);
    for (const std::string& word : settings_.arg_list)
      if (exclude.empty() || word != exclude) writer.write_line(word);
    ok = writer.flush() == dos::DosError::none;
  }
  ok = (*file)->close() == dos::DosError::none && ok;
  if (!ok)
    fail(messages_, std::string("problem closing arguments file ") + quoted(kArgumentsFileName));
}

void Commands::finish_script(const std::string& exclude) {
  write_args(exclude);
  bool ok = write_line(std::string("QUERN") + " -a " + kArgumentsFileName);
  // close_script stands first in the test so that the script is closed even when the line before
  // could not be written.
  if (!close_script() || !ok) fail(messages_, "can't generate execution script");
}

bool Commands::compile_file(const std::string& directory, const std::string& file) {
  std::string path = join_path(directory, file);
  if (path.empty()) return false;
  // Counts attempts, so a compile that fails is included, but one without a path is not.
  ++compile_count_;
  std::vector<std::string> arguments = tables_.options(Table::compile, path);
  display(settings_.compiler_path, arguments);
  // The script must be open before run is called, or the compiler would start at once.
  if (settings_.one_step) open_script();
  if (!run(settings_.compiler_path, arguments)) {
    // With a script open, run fails only when the program path is too long. The script is then
    // closed without the call that continues the make.
    if (script_writer_) close_script();
    messages_.report("error occurred compiling " + quoted(path));
    return false;
  }
  if (settings_.one_step) finish_script(path);
  return true;
}

// Displays nothing, so that compiles running side by side do not mix their lines. An empty path or
// a missing id in the result tells show_ended_compile that nothing was started.
Commands::StartedCompile Commands::start_compile(const std::string& directory, const std::string& file) {
  StartedCompile compile;
  compile.path = join_path(directory, file);
  if (compile.path.empty()) return compile;
  ++compile_count_;
  compile.arguments = tables_.options(Table::compile, compile.path);
  if (settings_.compiler_path.size() >= kMaxProgramPath) return compile;
  dos::ExitStatus failure;
  compile.id = runner_.start(settings_.compiler_path, compile.arguments, {}, failure);
  return compile;
}

// Prints the command and its collected output together once the compile is over. ended is null
// when there is no finished program to show, which counts as a failure.
bool Commands::show_ended_compile(const StartedCompile& compile, const dos::FinishedProgram* ended) {
  if (compile.path.empty()) return false;
  display(settings_.compiler_path, compile.arguments);
  if (ended) messages_.out() << ended->output;
  // The length test keeps this message for a start that was tried. A path that is too long gets
  // only the general error, as it does through run.
  if (!ended && compile.id == std::nullopt && settings_.compiler_path.size() < kMaxProgramPath)
    messages_.report("couldn't exec to " + settings_.compiler_path);
  if (ended && ended->status.succeeded()) return true;
  messages_.report("error occurred compiling " + quoted(compile.path));
  return false;
}

void Commands::link_program(const std::string& name, const std::vector<std::string>& arguments) {
  display(settings_.binder_path, arguments);
  if (settings_.one_step) open_script();
  if (!run(settings_.binder_path, arguments)) {
    if (script_writer_) close_script();
    // Unlike a failed compile, which returns false to the caller, a failed link ends the run.
    fail(messages_, "error occurred linking " + quoted(name));
  }
  if (settings_.one_step) finish_script("");
}

void Commands::clean_up(int code) {
  // After a successful one-step run the files must stay, since the commands in them are still to
  // be carried out. Only a failed run removes them.
  if (code == 0 || !settings_.one_step) return;
  for (const char* name : {kBatchFileName, kArgumentsFileName})
    if (fs_.exists(name)) fs_.remove(name);
}

}  // namespace quern
