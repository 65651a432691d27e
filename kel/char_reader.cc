/*
 * Steps a line and column position through lines held in memory, throwing EndOfText once a move
 * would pass the last line.
 */
#include "kel/char_reader.h"

namespace kel {

bool CharReader::end_of_line() const { return line_ >= lines_.size() || column_ >= lines_[line_].size(); }

bool CharReader::end_of_file() const {
  if (line_ >= lines_.size()) return true;
  return line_ + 1 == lines_.size() && column_ >= lines_[line_].size();
}

// Loops because several empty lines may follow each other.
char CharReader::read() {
  while (end_of_line()) skip_line();
  return lines_[line_][column_++];
}

void CharReader::skip_line() {
  if (line_ >= lines_.size()) throw EndOfText{};
  ++line_;
  column_ = 0;
}

void CharReader::discard_rest_of_line() {
  if (line_ < lines_.size()) column_ = lines_[line_].size();
}

}  // namespace kel
