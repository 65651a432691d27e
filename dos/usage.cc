/*
 * Answers a sole --help or --version argument on the given stream and leaves any other command
 * line to the program.
 */
#include "dos/usage.h"

#include <string_view>

namespace dos {

bool answer_help_or_version(int argc, const char* const* argv, std::ostream& out) {
  if (argc != 2) return false;
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    out << kProgramUsage;
  } else if (argument == "--version") {
    std::string_view name = argv[0];
    // Without a slash, npos + 1 wraps to 0 and keeps the whole name.
    name = name.substr(name.find_last_of('/') + 1);
    out << name << " (Korvex Ada development tools) " << kProgramVersion << "\n";
  } else {
    return false;
  }
  out.flush();
  return true;
}

}  // namespace dos
