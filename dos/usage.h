// --help and --version, answered alike by every program of the kit.
#pragma once

#include <ostream>

namespace dos {

// The program's usage text (what it does, its options and the environment
// variables it reads) and the kit's version; each program's build compiles
// them in from the usage file beside its code.
extern const char* const kProgramUsage;
extern const char* const kProgramVersion;

// When "--help" or "--version" is the only argument, writes the usage text
// or the version to `out` and returns true: the program then ends with 0,
// before it reads anything or touches the terminal.
bool answer_help_or_version(int argc, const char* const* argv, std::ostream& out);

}  // namespace dos
