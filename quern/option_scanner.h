// The option scanner: option letters out of "-xyz" words, words out of the
// command line and out of a queue of words read from argument files (the
// queue is always taken first).
#pragma once

#include <bitset>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

class OptionScanner {
 public:
  // What next_option gives besides a letter.
  static constexpr char kWordFollows = ':';
  static constexpr char kNoOption = '?';

  // `letters` lists the option letters, a ":" after a letter marking one
  // that takes an argument. Fails on a letter below 0x20 or above 0x7E, or
  // on "-" or ":" as a letter.
  static std::optional<OptionScanner> create(std::string_view letters,
                                             std::vector<std::string> arguments);

  // Appends words behind the pending ones.
  void queue_words(const std::vector<std::string>& words);
  bool more_input();
  // An option letter, kWordFollows (take the word with next_word) or
  // kNoOption (an offending letter, see offending_letter, or nothing left).
  char next_option();
  std::optional<std::string> next_word();
  // The unread rest of the current option word, which is then used up.
  std::string rest_of_word();
  char offending_letter() const { return offending_; }
  bool takes_argument(char letter) const;

 private:
  OptionScanner() = default;
  std::optional<std::string> peek_word() const;

  std::bitset<128> letters_;
  std::bitset<128> with_argument_;
  std::vector<std::string> arguments_;
  size_t next_argument_ = 0;
  std::deque<std::string> pending_;
  std::string word_;
  size_t letter_ = 0;
  bool end_of_options_ = false;
  char offending_ = 0;
};

}  // namespace quern
