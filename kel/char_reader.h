// Character-by-character reading of a DOS text file with the semantics of
// a text file of the language the shell's files were designed for: the
// reader knows whether it stands at the end of a line or of the file, can
// skip the rest of a line, and a read at the end of a line goes on with the
// first character of the next line.
#pragma once

#include <string>
#include <vector>

namespace kel {

// Thrown by a read or a line skip at the end of the file.
struct EndOfText {};

class CharReader {
 public:
  explicit CharReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // At the end of the current line (also true at the end of the file).
  bool end_of_line() const;
  // Nothing is left but, at most, the end of the last line.
  bool end_of_file() const;
  // The next character, skipping line ends; throws EndOfText at the end.
  char read();
  // Goes to the start of the next line; throws EndOfText at the end.
  void skip_line();
  // Reads and drops the characters left on the line, stopping before its end.
  void discard_rest_of_line();
  // The 1-based number of the current line, for messages.
  size_t line_number() const { return line_ + 1; }

 private:
  std::vector<std::string> lines_;
  size_t line_ = 0;
  size_t column_ = 0;
};

}  // namespace kel
