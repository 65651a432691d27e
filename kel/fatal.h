// The error that ends the shell: it unwinds to main, which shows the
// message lines and ends the program with exit code 1.
#pragma once

#include <string>
#include <vector>

namespace kel {

struct Fatal {
  // Lines already shown on the console before the error was raised are
  // not repeated here; these go to the screen and the standard output.
  std::vector<std::string> lines;
};

// The line the shell ends with for an error that no handler catches.
std::string unhandled_line(const std::string& error_name);

}  // namespace kel
