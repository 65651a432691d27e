// The compiler adapter "ada": compiles one source with GNAT into the
// library's object directory, reads the .ali files GNAT wrote and enters
// the units into the program library as the make tool expects a compiler to.
//
//   ada [-L library] [-D objdir] [-I dir]... [GNAT options] source
//   ada -E file
//
// GNAT runs while the library is not held; the library is opened for
// update only to enter the units, so a failed compile leaves it untouched.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dos {
class Clock;
class Environment;
class FileSystem;
class ProcessRunner;
}  // namespace dos

namespace gnat {

struct AdapterRun {
  std::vector<std::string> arguments;  // without the program name
  std::string program_path;            // recorded as the library's compiler
  std::string program_directory;       // for the -E answer
};

// Exit code 0 on success, else 1; messages go to `out`.
int run_compiler(const AdapterRun& run, dos::FileSystem& fs, const dos::Environment& env, dos::Clock& clock,
                 dos::ProcessRunner& runner, std::ostream& out);

}  // namespace gnat
