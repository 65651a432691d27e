// The binder adapter "drem": checks the closure of a main program in the
// program library (nothing obsolete, no body missing), then binds and links
// it with gnatbind and gnatlink, with the library's and its units' link
// items in their places.
//
//   drem [-c path] [-L library] [-o name] [options] unit
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dos {
class Environment;
class FileSystem;
class ProcessRunner;
}  // namespace dos

namespace gnat {

// Exit code 0 on success, else 1; messages go to `out`.
int run_binder(const std::vector<std::string>& arguments, dos::FileSystem& fs, const dos::Environment& env,
               dos::ProcessRunner& runner, std::ostream& out);

}  // namespace gnat
