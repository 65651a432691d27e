// The output side of the formatter: every formatted line goes to the
// output file, in the line-end style of the source, and to the screen.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "dos/text.h"
#include "sorel/source_reader.h"

namespace sorel {

class FormattedOutput {
 public:
  // The source gives the line-end style, which is known once its first line
  // has been read. `screen` may be null (nothing echoed).
  FormattedOutput(dos::LineWriter& file, const SourceReader& source, std::ostream* screen)
      : file_(file), source_(source), screen_(screen) {}

  // One line, with its line end; a page break is written as a form feed
  // after its text.
  void line(std::string_view text, bool page_break);
  // Ends the output and returns the first error of the output file. The
  // formatted text is the kit's own text: every line has its line end, the
  // last one too, and no ^Z end byte follows.
  dos::DosError finish();

 private:
  void flush_screen();

  dos::LineWriter& file_;
  const SourceReader& source_;
  std::ostream* screen_;
  std::string screen_buffer_;
};

}  // namespace sorel
