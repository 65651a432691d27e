/*
 * Splits option words into letters and hands other words back to the caller. next_option loads a
 * word starting with "-" into word_ and steps letter_ through it; the caller takes names with
 * next_word and an attached argument with rest_of_word. Queued words are used before command-line
 * ones.
 */
#include "quern/option_scanner.h"

namespace quern {

std::optional<OptionScanner> OptionScanner::create(std::string_view letters,
                                                   std::vector<std::string> arguments) {
  OptionScanner scanner;
  for (size_t i = 0; i < letters.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(letters[i]);
    if (c < 0x20 || c > 0x7E || c == '-' || c == ':') return std::nullopt;
    scanner.letters_.set(c);
    // The colon is consumed with its letter: "ab:c" gives the letters a, b and c, with only b
    // taking an argument.
    if (i + 1 < letters.size() && letters[i + 1] == ':') {
      scanner.with_argument_.set(c);
      ++i;
    }
  }
  scanner.arguments_ = std::move(arguments);
  return scanner;
}

void OptionScanner::queue_words(const std::vector<std::string>& words) {
  pending_.insert(pending_.end(), words.begin(), words.end());
}

bool OptionScanner::more_input() {
  if (!pending_.empty() || next_argument_ < arguments_.size() || letter_ < word_.size())
    return true;
  word_.clear();
  letter_ = 0;
  return false;
}

std::optional<std::string> OptionScanner::peek_word() const {
  if (!pending_.empty()) return pending_.front();
  if (next_argument_ < arguments_.size()) return arguments_[next_argument_];
  return std::nullopt;
}

std::optional<std::string> OptionScanner::next_word() {
  if (!pending_.empty()) {
    std::string word = std::move(pending_.front());
    pending_.pop_front();
    return word;
  }
  if (next_argument_ < arguments_.size()) return arguments_[next_argument_++];
  return std::nullopt;
}

// After the option o of "-ofile" this gives "file"; after "-o" it gives an empty string.
std::string OptionScanner::rest_of_word() {
  std::string rest = letter_ < word_.size() ? word_.substr(letter_) : std::string();
  word_.clear();
  letter_ = 0;
  return rest;
}

bool OptionScanner::takes_argument(char letter) const {
  unsigned char c = static_cast<unsigned char>(letter);
  return c < 128 && with_argument_.test(c);
}

char OptionScanner::next_option() {
  for (;;) {
    if (end_of_options_) {
      // After "--" every remaining word is a name, queued ones included; the
      // rest of the word that held the "-" is not read as options.
      rest_of_word();
      return peek_word() ? kWordFollows : kNoOption;
    }
    if (letter_ < word_.size()) {
      unsigned char c = static_cast<unsigned char>(word_[letter_++]);
      // This holds anywhere in an option word: "-a-b" gives a, then ends the options, and the b is
      // dropped.
      if (c == '-') {
        end_of_options_ = true;
        rest_of_word();
        return kWordFollows;
      }
      if (c < 128 && letters_.test(c)) return static_cast<char>(c);
      offending_ = static_cast<char>(c);
      return kNoOption;
    }
    std::optional<std::string> word = peek_word();
    if (!word) return kNoOption;
    // A lone "-" is a name, not an option. The word stays unread for next_word to take.
    if (word->size() < 2 || (*word)[0] != '-') return kWordFollows;
    word_ = *next_word();
    letter_ = 1;
  }
}

}  // namespace quern
