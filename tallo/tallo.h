// The lister's main sequence.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dos/utf8.h"
#include "library/store.h"

namespace tallo {

// Runs the lister on the arguments (without the program name), printing to
// `out` (messages go to the store's messages). The exit code; fatal
// store errors propagate as library::StoreFatal.
// In the UTF-8 text mode names show as UTF-8 (shown_as_utf8).
int run(const std::vector<std::string>& args, library::Store& store, std::ostream& out,
        dos::Charset charset = dos::Charset::cp437);

}  // namespace tallo
