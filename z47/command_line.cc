/*
 * Joins the arguments back into one string and scans it left to right, so "/b/c" and "/b /c" set
 * the same two switches. The scan stops at the first unknown switch, with no file name set.
 */
#include "z47/command_line.h"

#include <cctype>

namespace z47 {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& a : args) tail += (tail.empty() ? "" : " ") + a;
  CommandLine result;
  Switches& s = result.switches;
  size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ' || tail[i] == '\t') {
      ++i;
      continue;
    }
    if (tail[i] != '/') break;
    // A "/" at the very end gives '\0', which falls to the default case and makes the line
    // invalid.
    char letter = i + 1 < tail.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i + 1]))) : '\0';
    i += 2;
    switch (letter) {
      case 'B': s.no_retrace_wait = true; break;
      case 'C': s.colour = true; break;
      case 'M': s.monochrome = true; break;
      case 'T': s.tab_compression = true; break;
      case 'W': s.stay_insert = true; break;
      case 'E': s.no_final_end = true; break;
      case 'I': s.auto_indent = true; break;
      case 'S': s.silent = true; break;
      case 'H': s.tall = true; s.no_retrace_wait = true; break;
      case 'R': s.word_wrap = true; break;
      default:
        result.invalid = true;
        return result;
    }
  }
  if (i < tail.size()) {
    result.file_name = tail.substr(i);
    // The name begins with a non-blank, so this search finds a character.
    size_t last = result.file_name.find_last_not_of(" \t");
    result.file_name.resize(last + 1);
  }
  return result;
}

}  // namespace z47
