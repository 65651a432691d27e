// The make tool's run: command line, makefile, tools, then each name made
// in turn, and the exit code.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "quern/make_view.h"

namespace dos {
class Environment;
class FileSystem;
class ProcessRunner;
}  // namespace dos

namespace quern {

// Loads the program library into the make tool's view.
class LibraryReader {
 public:
  virtual ~LibraryReader() = default;
  // Null when the library cannot be read. Without links only the main
  // library is loaded.
  virtual std::unique_ptr<MakeView> load(const std::string& file_name, bool with_links) = 0;
  // Loads the library (with links) again into the view of the pass before,
  // updating what changed where it can; `view` is null when the library
  // cannot be read.
  virtual ViewChanges reload(const std::string& file_name, std::unique_ptr<MakeView>& view) {
    view = load(file_name, true);
    return {};
  }
};

struct Host {
  dos::FileSystem& fs;
  const dos::Environment& env;
  dos::ProcessRunner& runner;
  LibraryReader& library;
  std::ostream& out;
  std::istream& in;
  // Standard output is a terminal: commands shown get a progress count.
  bool terminal = false;
  // File dates read once are kept after a compile when the file system
  // tells what changed; off, every pass reads them again.
  bool keep_file_dates = true;
  // The view, the build order and the walk of a pass are kept for the
  // next, which redoes only what the compile changed; off, every pass
  // starts afresh.
  bool keep_pass_results = true;
};

// Runs quern with its arguments (without the program name); the exit code.
int run_quern(const std::vector<std::string>& arguments, Host& host);

}  // namespace quern
