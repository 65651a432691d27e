// The stand-in binder drem: checks that every unit of a main program has
// its object and writes the executable.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace standins {

// "drem [-L library] [-o name] [other options] unit". Exit code 0 when the
// executable was written, else 1.
int run_binder(const std::vector<std::string>& arguments, dos::FileSystem& fs,
               const dos::Environment& env, std::ostream& out);

}  // namespace standins
