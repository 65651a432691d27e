// The input side of the formatter: the source's lines as the layout sees
// them, control characters made blanks.
#pragma once

#include <string>

#include "dos/text.h"

namespace sorel {

constexpr char kFormFeed = '\f';
constexpr char kEndOfFileMark = '\x1a';

class SourceReader {
 public:
  // `lines` must keep ^Z bytes as text (ctrl_z_ends_file false): only a ^Z
  // that is the file's last byte is the old end mark of DOS text; one
  // inside the text is a control character like any other.
  explicit SourceReader(dos::LineReader& lines) : lines_(lines) {}

  // Appends the next line to `text`, or returns false when none is left.
  // Lines are taken whole, however long. Every character below the blank
  // becomes a blank, except a page break (form feed), which is kept and
  // ends the line; text after it on the same input line comes as the next
  // line.
  bool append_next(std::string& text);
  // True when no line is left.
  bool ended() { return !fill(); }

  dos::LineEnd style() const { return lines_.style(); }
  dos::DosError error() const { return lines_.error(); }

 private:
  bool fill();

  dos::LineReader& lines_;
  std::string physical_;  // the input line being handed out
  size_t offset_ = 0;     // characters of it already handed out
  bool pending_ = false;  // physical_ holds a part not yet handed out
  bool exhausted_ = false;
};

}  // namespace sorel
