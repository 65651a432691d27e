// The stand-in Ada compiler: enters the compilation unit of one source file
// into the program library as the compiler would, and writes its object.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dos {
class Clock;
class Environment;
class FileSystem;
}  // namespace dos

namespace standins {

struct CompilerRun {
  std::vector<std::string> arguments;  // without the program name
  std::string program_path;            // recorded as the library's compiler
  std::string program_directory;       // for the -E answer
};

// "ada [-L library] [other options] source" or "ada -E file". Messages go to
// `out`; the exit code is 0 on success, else 1.
// The library's dates are read from `clock`.
int run_compiler(const CompilerRun& run, dos::FileSystem& fs, const dos::Environment& env, dos::Clock& clock,
                 std::ostream& out);

// The host file name the stand-in gives a unit: its name with "." as "_".
std::string host_name_of(const std::string& unit_name);

}  // namespace standins
