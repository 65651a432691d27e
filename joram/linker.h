// The library linker: adds links from the current program library to other
// libraries after checking that they suit it and clash with nothing in it,
// moves a link to another library, or removes it.
#pragma once

#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/messages.h"

namespace joram {

// Runs joram with the arguments after the program name; the exit code.
// Messages go to `messages`.
int run(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
        library::Messages& messages);

}  // namespace joram
