// The lister's main sequence.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "library/store.h"

namespace tallo {

// Runs the lister on the arguments (without the program name), printing to
// `out` (messages go to library::message_output()). The exit code; fatal
// store errors propagate as library::StoreFatal.
int run(const std::vector<std::string>& args, library::Store& store, std::ostream& out);

}  // namespace tallo
