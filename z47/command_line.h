// The small editor's command line: switches, then the file name.
#pragma once

#include <string>
#include <vector>

namespace z47 {

struct Switches {
  bool no_retrace_wait = false;  // /B
  bool colour = false;           // /C
  bool monochrome = false;       // /M
  bool tab_compression = false;  // /T
  bool stay_insert = true;       // /W
  bool no_final_end = false;     // /E
  bool auto_indent = false;      // /I
  bool silent = false;           // /S
  bool tall = false;             // /H: 43 rows
  bool word_wrap = true;         // /R
};

struct CommandLine {
  Switches switches;
  std::string file_name;  // empty: ask for it
  bool invalid = false;   // an unknown switch letter
};

// Scans the command tail (the arguments joined by blanks): blanks are
// skipped, "/" and a letter is a switch, the first other character starts
// the file name, which is the rest of the tail.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace z47
