// The joram command line: options, link names and the relink request.
#pragma once

#include <string>
#include <vector>

namespace joram {

struct Command {
  std::string current_library;          // "-L"; empty means "ada.lib"
  std::vector<std::string> link_names;  // lower-cased, each once, in command-line order
  bool relink_mode = false;             // "-r"
  std::string old_link_name;            // lower-cased
  std::string new_link_name;            // lower-cased; empty removes the link
};

// The scanned command and the messages the scan made, in the order made.
// `stop` means the last message ends the program with exit code 1.
struct ScanResult {
  Command command;
  std::vector<std::string> reports;
  bool stop = false;
};

ScanResult scan_command_line(const std::vector<std::string>& args);

}  // namespace joram
