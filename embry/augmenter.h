// The library augmenter: adds link-step items to a unit of the current
// program library or to the library's link command, or removes them.
#pragma once

#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/messages.h"

namespace embry {

// Runs embry with the arguments after the program name; the exit code.
// Messages go to `messages`.
int run(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
        library::Messages& messages);

}  // namespace embry
