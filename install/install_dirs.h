// The kit installer: checks the installation directory named on the command
// line and creates it with every missing directory above it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dos/files.h"

namespace install {

// Runs the installer with `args` (without the program name); messages go to
// `out`. Returns the exit code: 0 when the directory exists at the end.
int run_install(const std::vector<std::string>& args, dos::FileSystem& fs, std::ostream& out);

}  // namespace install
