// The input side of the formatter: the source's lines as the layout sees
// them, at most 127 characters each, control characters made blanks.
#pragma once

#include <string>

#include "dos/text.h"

namespace sorel {

constexpr size_t kMaxLineLength = 127;
constexpr char kFormFeed = '\f';
constexpr char kEndOfFileMark = '\x1a';

class SourceReader {
 public:
  explicit SourceReader(dos::LineReader& lines) : lines_(lines) {}

  // The next line, or false when none is left. Every character below the
  // blank becomes a blank, except a page break (form feed), which is kept
  // and ends the line; text after it on the same input line comes as the
  // next line. A line longer than 127 characters is split after its 127th
  // character, the rest coming as the next line.
  bool next(std::string& line);
  // True when no line is left.
  bool ended() { return !fill(); }

  // Some line had 127 characters or more.
  bool too_long() const { return too_long_; }
  // The source's last line ended with a line end.
  bool final_line_end() const { return final_line_end_; }
  // The source ended at a ^Z byte.
  bool end_mark() const { return end_mark_; }
  dos::LineEnd style() const { return lines_.style(); }
  dos::DosError error() const { return lines_.error(); }

 private:
  bool fill();

  dos::LineReader& lines_;
  std::string physical_;  // the input line being handed out
  size_t offset_ = 0;     // characters of it already handed out
  bool pending_ = false;  // physical_ holds a part not yet handed out
  bool exhausted_ = false;
  bool too_long_ = false;
  bool final_line_end_ = true;
  bool end_mark_ = false;
};

}  // namespace sorel
