/*
 * Turns the argument words into settings, a list of names to make, saved arguments and option
 * table entries. get_options creates a scanner and lets an OptionReader draw from it until no
 * input is left, sending option letters to one method and plain words to another. Words from an
 * argument file go back into the same scanner, so they are handled just like words typed on the
 * command line.
 */
#include "quern/command_line.h"

#include "dos/files.h"
#include "dos/process.h"
#include "dos/text.h"
#include "quern/option_scanner.h"
#include "quern/zparse.h"

namespace quern {

// A line is one word even if it holds blanks, and an empty line gives an empty word. The caller
// cannot tell an unreadable file from an empty one.
std::vector<std::string> read_argument_file(dos::FileSystem& fs, const std::string& name) {
  std::vector<std::string> words;
  auto file = fs.open(name, dos::Access::read);
  if (!file) return words;
  dos::LineReader reader(**file);
  std::string line;
  while (reader.next(line)) words.push_back(line);
  (*file)->close();
  return words;
}

namespace {

constexpr int kMaxArgumentFiles = 1000;
// More compiles at once than this only wait for the library in turn.
constexpr int kMaxJobs = 256;

// Holds references to the caller's objects, so it must not outlive the get_options call. Its own
// state, the "+" flag and the file count, covers one whole run.
class OptionReader {
 public:
  OptionReader(OptionScanner& scanner, dos::FileSystem& fs, Settings& settings,
               OptionTables& tables, Messages& messages, std::istream& in)
      : scanner_(scanner), fs_(fs), s_(settings), tables_(tables), messages_(messages), in_(in) {}

  void run() {
    // This is asked anew on each pass because -a can queue more words while the loop runs.
    while (scanner_.more_input()) {
      char letter = scanner_.next_option();
      if (letter == OptionScanner::kNoOption) {
        messages_.report(std::string("unrecognized option '-") + scanner_.offending_letter() +
                         "' (ignored)");
      } else if (letter == OptionScanner::kWordFollows) {
        // The test is for presence, not content, so an empty word still becomes a name.
        if (auto word = scanner_.next_word()) name(*word);
      } else {
        option(letter);
      }
    }
  }

 private:
  // fail ends the run by throwing QuernExit, so the dereference below is reached only with a word
  // present.
  std::string required_word(const char* message) {
    auto word = scanner_.next_word();
    if (!word) fail(messages_, message);
    return *word;
  }

  // An option and its argument are saved as separate words, because the saved list is later
  // written one word per line and read back through -a.
  void save(std::initializer_list<std::string> words) {
    s_.arg_list.insert(s_.arg_list.end(), words);
  }

  void to_both_tables(const std::string& text) {
    tables_.add_to_all(Table::compile, text);
    tables_.add_to_all(Table::link, text);
  }

  void option(char letter) {
    switch (letter) {
      case 'a': {
        auto file = scanner_.next_word();
        if (!file) {
          // The count covers the whole run, not the nesting depth: 1000 files are read and the
          // next -a is refused. The -a itself is not saved, since the words of its file are saved
          // as they are scanned.
          messages_.report("-a expects argument file name");
        } else if (++argument_files_read_ > kMaxArgumentFiles) {
          // An argument file that names itself would otherwise be read
          // without end.
          messages_.report("too many argument files; " + quoted(*file) + " ignored");
        } else {
          scanner_.queue_words(read_argument_file(fs_, *file));
        }
        break;
      }
      case 'c':
        s_.compiler_path = required_word("-c expects compiler path name argument");
        // Only the link table gets the path, as two words. For a compile the path is the program
        // that is run, not an argument.
        tables_.add_to_all(Table::link, "-c");
        tables_.add_to_all(Table::link, s_.compiler_path);
        save({"-c", s_.compiler_path});
        break;
      case 'f': {
        std::string text = scanner_.rest_of_word();
        if (text.empty()) break;
        tables_.add_to_all(Table::compile, "-f" + text);
        save({"-f" + text});
        break;
      }
      case 'j': {
        std::string text = scanner_.rest_of_word();
        // A number that is refused leaves the earlier job count as it was and saves nothing.
        if (!text.empty() && !set_jobs(text)) {
          messages_.report("-j expects a number of compiles, not " + quoted(text) + " (ignored)");
          break;
        }
        if (text.empty()) s_.jobs = dos::processor_count();
        // A bare -j is saved without a number, so a run that reads the saved words asks for the
        // processor count again.
        save({"-j" + text});
        break;
      }
      case 'L':
        s_.library_name = required_word("-L expects program library argument");
        to_both_tables("-L");
        to_both_tables(s_.library_name);
        save({"-L", s_.library_name});
        break;
      case 'M':
        s_.makefile_name = required_word("-M expects makefile name");
        save({"-M", s_.makefile_name});
        break;
      case 'n':
        s_.no_link = true;
        save({"-n"});
        break;
      case 'O':
        s_.one_step = true;
        break;
      case 'q':
        to_both_tables("-q");
        save({"-q"});
        break;
      case 's':
        s_.silent = true;
        save({"-s"});
        break;
      case 'v':
        s_.zondefs_path = required_word("-v expects zon definitions file name argument");
        save({"-v", s_.zondefs_path});
        break;
      case 'Z': {
        std::string text = scanner_.rest_of_word();
        if (text.empty()) break;
        // Building the text may ask the user for input. The finished text is stored instead of
        // what was typed, so a later run with the saved words does not ask again. An empty result
        // means no item was usable, and nothing is stored.
        std::string option = z_option_text(parse_z_items(text), messages_, in_);
        if (option.empty()) break;
        to_both_tables("-Z" + option);
        save({"-Z" + option});
        break;
      }
    }
  }

  // A number of compiles from 1 to max_jobs.
  bool set_jobs(const std::string& text) {
    // Four digits at most keep stoi from overflowing, and the digit test rules out signs and
    // blanks. "0008" gives 8, while "0" and "257" fail the range check. The text must not be
    // empty, since stoi would throw; the caller sees to that.
    if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    int jobs = std::stoi(text);
    if (jobs < 1 || jobs > kMaxJobs) return false;
    s_.jobs = jobs;
    return true;
  }

  // Words after a lone "+" are kept for a later run but not made by this one.
  void name(const std::string& word) {
    // Only the first "+" acts as the switch, and it is saved as well. With "main + other", main is
    // made and all three words are saved.
    if (!after_plus_) {
      if (word == "+")
        after_plus_ = true;
      else
        s_.make_list.push_back(word);
    }
    s_.arg_list.push_back(word);
  }

  OptionScanner& scanner_;
  dos::FileSystem& fs_;
  Settings& s_;
  OptionTables& tables_;
  Messages& messages_;
  std::istream& in_;
  bool after_plus_ = false;
  int argument_files_read_ = 0;
};

}  // namespace

void get_options(const std::vector<std::string>& arguments, dos::FileSystem& fs,
                 Settings& settings, OptionTables& tables, Messages& messages,
                 std::istream& in) {
  // create returns nothing for letters it rejects, such as "::". The result is dereferenced
  // unchecked, so a change to kQuernOptionLetters must keep to a form that create accepts.
  auto scanner = OptionScanner::create(kQuernOptionLetters, arguments);
  OptionReader(*scanner, fs, settings, tables, messages, in).run();
}

}  // namespace quern
