// The embry command line: options, the unit name and the items.
#pragma once

#include <string>
#include <vector>

namespace embry {

// Where an item goes in a link command; the values are the stored
// augment kinds.
enum class Position : int { before = 0, after = 2, end = 4 };

struct Command {
  std::string current_library;     // "-L"; empty means "ada.lib"
  Position position = Position::before;
  bool remove = false;             // "-r"
  std::string unit_name;           // lower-cased; "all" is the library's link command
  std::vector<std::string> items;  // as typed, in order
};

// The unit name that stands for the library-wide link command.
inline constexpr const char* kAllUnits = "all";

// The command, or the message that ends the program with exit code 1.
// `reports` are messages that do not end it, made before `fatal`.
struct ScanResult {
  Command command;
  std::vector<std::string> reports;
  std::string fatal;  // empty when the command may run
};

ScanResult scan_command_line(const std::vector<std::string>& args);

}  // namespace embry
