#include "install/kelsetup.h"

#include <cctype>
#include <memory>

#include "dos/text.h"

namespace install {

std::string normalize_directory(const std::string& answer) {
  std::string directory = answer;
  for (char& c : directory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return directory;
}

bool is_valid_directory(const std::string& directory) {
  return directory.size() >= 3 && directory[1] == ':' && directory[2] == '\\';
}

namespace {

const char* const kTemplate = "a:defkel.bat";
const char* const kResult = "a:kel.bat";
const char kBell = '\a';
const size_t kSetBlockLines = 5;

// An error no handler of the procedure catches: `text` says what went wrong,
// `exception` is the name the run ends with.
struct SetupFailure {
  std::string text;
  std::string exception;
};

std::string head(const std::string& line, size_t count) { return line.substr(0, std::min(count, line.size())); }
std::string tail(const std::string& line, size_t from) { return from < line.size() ? line.substr(from) : ""; }

class Procedure {
 public:
  Procedure(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  // Answers the questions of the set block `block` (five template lines)
  // and returns the block as it is to be written.
  std::vector<std::string> answer_set_block(const std::vector<std::string>& block,
                                            const std::vector<std::string>& args) {
    std::vector<std::string> result;
    root_ = normalize_directory(args.empty() ? tail(block[0], 9) : args[0]);
    while (!is_valid_directory(root_)) {
      out_ << kBell << " Korvex Compiler root directory (?): ";
      root_ = normalize_directory(read_answer());
    }
    result.push_back(head(block[0], 9) + root_ + "\\");
    out_ << "\n";

    const std::string default_directory = root_ + "\\BIN";
    for (;;) {
      out_ << " Directory where KEL should be installed (" << default_directory << "): ";
      std::string answer = read_answer();
      directory_ = normalize_directory(answer.empty() ? default_directory : answer);
      if (is_valid_directory(directory_)) break;
      out_ << kBell;
    }
    result.push_back("set KEL=" + directory_ + "\\");
    out_ << "\n";

    std::string editor = tail(block[2], 10);
    out_ << " Program editor to be used (" << editor << "): ";
    std::string answer = read_answer();
    if (!answer.empty()) {
      editor = answer;
      out_ << " Consult the manual to be sure that this editor\n"
              " fulfills the requirements to run under KEL\n";
    }
    result.push_back(head(block[2], 10) + editor);
    is_quill_ = editor == "Quill";
    out_ << "\n";

    result.push_back(ask_mark(block[3], " Compile and link in verbose mode: ", 'v', 9));
    result.push_back(ask_mark(block[4], " Include calls to the Korvex Optimizer: ", 'K', 8));

    for (const char* question : {" Include links to the Korvex DOS Environment: Y",
                                 " Include links to the Korvex Ada Utilities: Y"}) {
      out_ << question << '\b';
      read_answer();
      out_ << "\n";
    }
    return result;
  }

  // The command that copies the shell's files to the installation
  // directory, as its words: a directory is one word even when it holds a
  // blank.
  std::vector<std::string> copy_command() const {
    std::vector<std::string> words{"a:movekel", head(directory_, 2), root_, directory_};
    if (is_quill_) words.push_back("X");
    return words;
  }

  const std::string& directory() const { return directory_; }

 private:
  // A yes/no mark: the line's character after `keep` characters is `mark`
  // when the answer is yes.
  std::string ask_mark(const std::string& line, const char* question, char mark, size_t keep) {
    const bool yes = !line.empty() && line.back() == mark;
    out_ << question << (yes ? 'Y' : 'N') << '\b';
    std::string answer = read_answer();
    std::string result = line;
    if (!answer.empty()) result = (answer[0] == 'Y' || answer[0] == 'y') ? head(line, keep) + mark : head(line, keep);
    out_ << "\n";
    return result;
  }

  std::string read_answer() {
    std::string answer;
    if (!std::getline(in_, answer)) throw SetupFailure{"The answers ended before the last question.", "END_ERROR"};
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
  }

  std::istream& in_;
  std::ostream& out_;
  std::string root_;
  std::string directory_;
  bool is_quill_ = false;
};

// "a:kel.bat" is written to a new file beside it, created before the first
// question so that an unwritable diskette is found at once, and put in its
// place only when complete.
class ResultFile {
 public:
  explicit ResultFile(dos::FileSystem& fs) : file_(fs, kResult) {
    if (file_.error() != dos::DosError::none)
      throw SetupFailure{std::string("Cannot create \"") + kResult + "\": " + dos::describe(file_.error()), "USE_ERROR"};
  }

  // Writes and installs the file; returns its bytes.
  std::string commit(const std::vector<std::string>& lines) {
    std::string bytes = dos::join_lines(lines, dos::LineEnd::crlf);
    dos::DosError error = file_.commit(file_.file().write(bytes));
    if (error != dos::DosError::none)
      throw SetupFailure{std::string("Cannot write \"") + kResult + "\": " + dos::describe(error), "USE_ERROR"};
    return bytes;
  }

 private:
  dos::FileReplacement file_;
};

std::vector<std::string> read_template(dos::FileSystem& fs) {
  auto content = dos::read_text_file(fs, kTemplate);
  if (!content) throw SetupFailure{std::string("Cannot read the template \"") + kTemplate + "\": " + dos::describe(content.error()), "NAME_ERROR"};
  return std::move(content->lines);
}

struct CopyStep {
  std::vector<std::string> command;
  std::string directory;    // the installation directory
  std::string batch_bytes;  // a:kel.bat as written, which the copy step copies there

  // The command as one line, for messages.
  std::string line() const {
    std::string text;
    for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
    return text;
  }
};

// Writes the batch file and returns the copy step that follows it.
CopyStep write_batch_file(const std::vector<std::string>& args, dos::FileSystem& fs, std::istream& in,
                          std::ostream& out) {
  const std::vector<std::string> lines = read_template(fs);
  size_t block = 0;
  while (block < lines.size() && lines[block].rfind("set", 0) != 0) ++block;
  if (lines.size() - block < kSetBlockLines)
    throw SetupFailure{std::string("The template \"") + kTemplate + "\" holds no block of five \"set\" lines.", "DATA_ERROR"};
  ResultFile result(fs);
  Procedure procedure(in, out);
  std::vector<std::string> written(lines.begin(), lines.begin() + block);
  for (std::string& line : procedure.answer_set_block(
           std::vector<std::string>(lines.begin() + block, lines.begin() + block + kSetBlockLines), args))
    written.push_back(std::move(line));
  written.insert(written.end(), lines.begin() + block + kSetBlockLines, lines.end());
  std::string bytes = result.commit(written);
  return {procedure.copy_command(), procedure.directory(), std::move(bytes)};
}

// True when the copy step reached the installation directory: the batch
// file it copies is there as it was written.
bool copy_reached(dos::FileSystem& fs, const CopyStep& step) {
  auto copied = dos::read_file(fs, step.directory + "\\" + "kel.bat");
  return copied && *copied == step.batch_bytes;
}

}  // namespace

int run_kelsetup(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
                 dos::ProcessRunner& runner, std::istream& in, std::ostream& out) {
  CopyStep step;
  try {
    step = write_batch_file(args, fs, in, out);
  } catch (const SetupFailure& failure) {
    out << " " << failure.text << "\n"
        << "Exception never handled: " << failure.exception << "\n";
    return 1;
  }
  out.flush();
  const dos::ExitStatus status = dos::run_command_words(runner, fs, env, step.command);
  if (!status.started) {
    out << "           KEL INSTALLATION ERROR\n"
           "  The COMMAND.COM processor could not be found\n"
           "  in order to copy the files to be installed.\n"
           "  Please verify that a proper command path can\n"
           "  be made from the disk which booted the system.\n";
    return 1;
  }
  if (status.code != 0) {
    out << "           KEL INSTALLATION ERROR\n"
        << "  The copy step \"" << step.line() << "\" failed (exit code " << status.code << ").\n";
    return 1;
  }
  if (!copy_reached(fs, step)) {
    out << "           KEL INSTALLATION ERROR\n"
        << "  The copy step \"" << step.line() << "\" did not copy the files to " << step.directory << ".\n";
    return 1;
  }
  out << " Be sure to include " << step.directory << " in the command PATH, plus\n"
      << " DEVICE=<optional path>ANSI.SYS in CONFIG.SYS\n"
         "\n"
         " The manual also gives other details of how\n"
         " KEL may be tailored for your use  ... good luck\n";
  return 0;
}

}  // namespace install
