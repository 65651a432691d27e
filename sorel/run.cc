/*
 * Carries out one formatting job: it loads the configuration, opens the source, formats it into a
 * ".000" file beside it, then renames the source to ".bak" and the output to the source's name.
 * The source is not touched until the output has been written and closed without error; a read or
 * write error before that removes the output. The exit status is 0 only when everything succeeded,
 * and a block-structure error gives 1 although the files have been exchanged by then.
 */
#include "sorel/run.h"

#include <algorithm>
#include <new>
#include <optional>

#include "dos/text.h"
#include "sorel/configuration.h"
#include "sorel/formatted_output.h"
#include "sorel/formatter.h"
#include "sorel/source_reader.h"

namespace sorel {

namespace {

// Counts the dot: a typed ".extension" is cut to ".extensi".
constexpr size_t kMaxExtensionLength = 8;
constexpr std::string_view kVersion = "4.2";
constexpr std::string_view kCredit = " by the Korvex tools team";  // 25 characters
static_assert(kCredit.size() == 25);

// For a text of blanks only, find_last_not_of returns npos, and npos + 1 wraps round to 0, so the
// whole text is erased.
std::string trim_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The files of one formatting job: the source, and the ".000" output and
// ".bak" backup beside it.
struct JobFiles {
  std::string input, output, backup;

  // The name part still holds any directory that was typed, which puts all three files in the same
  // folder.
  static JobFiles of(const InputName& n) {
    return {n.name + n.extension, n.name + ".000", n.name + ".bak"};
  }
  JobFiles upper() const { return {upper_case(input), upper_case(output), upper_case(backup)}; }
};

// The screen of one run. Every message stands on a line of its own.
class Screen {
 public:
  explicit Screen(std::ostream& out) : out_(out) {}
  void text(std::string_view text) {
    out_ << text;
    // An empty text leaves the state alone, as it moves no cursor and back() needs at least one
    // character.
    if (!text.empty()) line_open_ = text.back() != '\n';
  }
  void message(std::string_view text) {
    if (line_open_) out_ << '\n';
    out_ << text << '\n';
    line_open_ = false;
    out_.flush();
  }
  // The user ended a typed line; the terminal has moved to a new line.
  void input_ended() { line_open_ = false; }
  std::ostream& stream() { return out_; }

 private:
  std::ostream& out_;
  bool line_open_ = false;
};

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && upper_case(a) == upper_case(b);
}

// The input name spelt as the file is stored. Names are found ignoring
// case; the formatted file must take exactly the name the source had.
InputName stored_spelling(dos::FileSystem& fs, const InputName& typed) {
  const std::string full = typed.name + typed.extension;
  const auto [directory, last] = dos::split_dos_name(full);
  // With a wildcard the search could match some other file, whose name must not replace the typed
  // one.
  if (last.find_first_of("*?") != std::string::npos) return typed;
  auto entries = fs.search(full);
  if (!entries) return typed;
  for (const dos::DirEntry& entry : *entries) {
    if (!same_ignoring_case(entry.name, last)) continue;
    // The stored name is as long as the typed one, so it splits at the same place: for "unit.ada"
    // stored as "Unit.ADA", 8 - 4 = 4 gives "Unit" and ".ADA".
    const size_t stem = entry.name.size() - typed.extension.size();
    return {directory + entry.name.substr(0, stem), entry.name.substr(stem)};
  }
  return typed;
}

// open_input fills name_, files_ and shown_ when it succeeds, and format relies on them, so the
// two must run in that order.
class Run {
 public:
  Run(dos::FileSystem& fs, const dos::Environment& env, Console console)
      : fs_(fs), env_(env), keyboard_(console.keyboard), screen_(console.screen) {}

  int operator()(const std::vector<std::string>& args);

 private:
  // Asks for a name until one names a file that opens; nothing at the end
  // of the keyboard input.
  std::optional<std::unique_ptr<dos::File>> open_input(std::string typed);
  int format(std::unique_ptr<dos::File> input);

  dos::FileSystem& fs_;
  const dos::Environment& env_;
  std::istream& keyboard_;
  Screen screen_;
  Configuration cnf_;
  InputName name_;
  JobFiles files_;  // spelt as stored
  JobFiles shown_;  // as typed, in upper case, for the messages
};

int Run::operator()(const std::vector<std::string>& args) {
  // A name is taken whole, however long: a cut name would name another file.
  const std::string typed = args.size() == 1 ? args[0] : std::string();
  // No argument, a single empty one, or more than one all lead to the banner and the prompt.
  const bool interactive = typed.empty();
  if (interactive) {
    screen_.text("\n SOREL ver ");
    screen_.text(kVersion);
  }
  ConfigurationResult loaded = load_formatter_configuration(fs_, env_);
  if (auto* error = std::get_if<ConfigurationError>(&loaded)) {
    screen_.message(message(*error));
    return 1;
  }
  cnf_ = std::move(std::get<Configuration>(loaded));
  // The banner is finished only now because its title comes from the configuration. If loading
  // failed, message() has already ended the open version line.
  if (interactive) {
    screen_.text(cnf_.cnf_title);
    screen_.text("\n");
    screen_.text(kCredit);
    screen_.text("\n\n");
  }
  auto input = open_input(typed);
  if (!input) return 1;
  return format(std::move(*input));
}

std::optional<std::unique_ptr<dos::File>> Run::open_input(std::string typed) {
  for (;;) {
    if (typed.empty()) {
      screen_.text("input file: ");
      screen_.stream().flush();
      if (!std::getline(keyboard_, typed)) {
        screen_.message(" No input file given");
        return std::nullopt;
      }
      screen_.input_ended();
      // Input with CR LF line ends leaves the CR on the name, where it would become part of the
      // file name.
      if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    }
    name_ = split_input_name(typed, cnf_.default_ext);
    auto file = fs_.open(name_.name + name_.extension, dos::Access::read);
    if (file) {
      shown_ = JobFiles::of(name_).upper();
      files_ = JobFiles::of(stored_spelling(fs_, name_));
      return std::move(*file);
    }
    // Clearing the name makes the next round prompt, so a command line name that does not open
    // also ends up at the prompt.
    typed.clear();
  }
}

int Run::format(std::unique_ptr<dos::File> input) {
  const JobFiles& files = files_;
  const JobFiles& shown = shown_;
  screen_.text("\n  Formatting ");
  screen_.text(shown.input);
  screen_.text("\n");

  // The output and the backup must not be the input itself.
  const std::string extension = upper_case(name_.extension);
  // With "unit.000" the output would be the very file being read; with "unit.bak" the removal of
  // the old backup further down would delete the source.
  if (extension == ".000" || extension == ".BAK") {
    input->close();
    screen_.message(" Cannot format " + shown.input +
                    " in place: .000 and .BAK name the formatter's own files");
    return 1;
  }

  auto output = fs_.create(files.output);
  if (!output) {
    input->close();
    screen_.message(" Cannot create " + shown.output + ": " + dos::describe(output.error()) + "; " +
                    shown.input + " is unchanged");
    return 1;
  }

  // A ^Z inside the file must not end the reading: the output takes the place of the source, so
  // any text after it would be missing from the result.
  dos::LineReader lines(*input, {.lone_cr_ends_line = false, .ctrl_z_ends_file = false});
  SourceReader source(lines);
  dos::LineWriter writer(**output);
  FormattedOutput formatted(writer, source, &screen_.stream());
  const FormatResult result = Formatter(cnf_, source, formatted).run();
  dos::DosError write_error = formatted.finish();
  const dos::DosError close_error = (*output)->close();
  // The first error is kept; the one from close counts only if writing had succeeded until then.
  if (write_error == dos::DosError::none) write_error = close_error;
  // The renames below act on this file, so it is closed first.
  input->close();

  if (source.error() != dos::DosError::none || write_error != dos::DosError::none) {
    fs_.remove(files.output);
    if (source.error() != dos::DosError::none) {
      screen_.message(" Cannot read " + shown.input + ": " + dos::describe(source.error()) + "; " +
                      shown.input + " is unchanged");
    } else {
      screen_.message(" Cannot write " + shown.output + ": " + dos::describe(write_error) + "; " +
                      shown.input + " is unchanged");
    }
    return 1;
  }

  fs_.remove(files.backup);  // a backup that cannot go makes the rename below fail
  if (dos::DosError e = fs_.rename(files.input, files.backup); e != dos::DosError::none) {
    screen_.message(" Cannot rename " + shown.input + " to " + shown.backup + ": " + dos::describe(e) +
                    "; " + shown.input + " is unchanged, the formatted text is in " +
                    shown.output);
    return 1;
  }
  // Between the two renames no file bears the source's name, so a failure here has to tell the
  // user where both texts are.
  if (dos::DosError e = fs_.rename(files.output, files.input); e != dos::DosError::none) {
    screen_.message(" Cannot rename " + shown.output + " to " + shown.input + ": " + dos::describe(e) +
                    "; the original text is in " + shown.backup + ", the formatted text in " +
                    shown.output);
    return 1;
  }

  if (!result.structure_ok) {
    // The formatter was given the stream itself, so line_open_ does not reflect what it wrote
    // there; the line break is therefore written explicitly.
    screen_.text("\n");
    screen_.message(" ERROR in block structure detected");
    return 1;
  }
  screen_.stream().flush();
  return 0;
}

}  // namespace

InputName split_input_name(const std::string& typed, const std::string& default_ext) {
  const size_t separator = typed.find_last_of("\\/:");
  const size_t dot = typed.find('.', separator == std::string::npos ? 0 : separator + 1);
  if (dot == std::string::npos) {
    return {trim_trailing_blanks(typed), trim_trailing_blanks(default_ext)};
  }
  std::string extension = typed.substr(dot);
  // The extension ends at its first blank or at the length limit, whichever comes first; without a
  // blank, find gives npos and the limit decides.
  extension = extension.substr(0, std::min(extension.find(' '), kMaxExtensionLength));
  return {trim_trailing_blanks(typed.substr(0, dot)), extension};
}

int run_sorel(const std::vector<std::string>& args, dos::FileSystem& fs,
              const dos::Environment& env, Console console) {
  return Run(fs, env, console)(args);
}

int sorel_main(const std::vector<std::string>& args, dos::FileSystem& fs,
               const dos::Environment& env, Console console) {
  std::string_view name;
  // If formatting itself throws, the renames have not been reached and the source still has its
  // name and text.
  try {
    return run_sorel(args, fs, env, console);
  } catch (const std::bad_alloc&) {
    name = "STORAGE_ERROR";
  } catch (...) {
    name = "PROGRAM_ERROR";
  }
  console.screen << "\nException never handled: " << name << '\n';
  console.screen.flush();
  return 1;
}

}  // namespace sorel
