// The installation procedure of the development shell: turns the diskette's
// template "a:defkel.bat" into the user's "a:kel.bat" from a few answers and
// runs the diskette's copy step "a:movekel".
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"

namespace install {

// A directory answer in upper case, one trailing backslash removed.
std::string normalize_directory(const std::string& answer);
// True when the second and third characters are ":\" (a drive and a full path).
bool is_valid_directory(const std::string& directory);

// Runs the procedure with `args` (without the program name), reading the
// answers from `in` and writing prompts and messages to `out`. Returns the
// exit code: 0 when the batch file was written and the copy step copied it
// into the installation directory.
int run_kelsetup(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
                 dos::ProcessRunner& runner, std::istream& in, std::ostream& out);

}  // namespace install
