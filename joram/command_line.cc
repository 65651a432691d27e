/*
 * Scans the arguments once from left to right, gathering the command and its messages in one
 * result instead of printing. Letters that take a value advance the same index as the outer loop,
 * so a consumed value is not scanned again.
 */
#include "joram/command_line.h"

#include <algorithm>

#include "library/model.h"

namespace joram {

namespace {

// Lower-casing comes before the search, so names differing only in case count as one and the first
// keeps its place.
void add_link_name(Command& command, const std::string& typed) {
  std::string name = library::lowercase_name(typed);
  auto& names = command.link_names;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

ScanResult scan_command_line(const std::vector<std::string>& args) {
  ScanResult result;
  Command& command = result.command;
  const size_t count = args.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& arg = args[i];
    // Must precede the next test, which would take a lone dash for a link name.
    if (arg == "-") continue;
    if (arg.size() < 2 || arg[0] != '-') {
      add_link_name(command, arg);
      continue;
    }
    // arg stays bound to the group while i advances: in "-Lq cur.lib", L takes "cur.lib" and q is
    // still read.
    for (size_t letter = 1; letter < arg.size(); ++letter) {
      switch (arg[letter]) {
        case 'L':
          if (i + 1 < count) {
            command.current_library = args[++i];
          } else {
            result.reports.push_back("Missing library file argument");
          }
          break;
        case 'r':
          command.relink_mode = true;
          if (i + 1 >= count) {
            result.reports.push_back("Missing link name");
            result.stop = true;
            return result;
          }
          command.old_link_name = library::lowercase_name(args[++i]);
          if (i + 1 < count) command.new_link_name = library::lowercase_name(args[++i]);
          if (i + 1 < count) {
            result.reports.push_back("Too many arguments for -r");
            result.stop = true;
            return result;
          }
          break;
        default:
          result.reports.push_back(std::string("illegal option \"") + arg[letter] + "\"");
          break;
      }
    }
  }
  return result;
}

}  // namespace joram
