// What the command line sets for one run of the make tool.
#pragma once

#include <string>
#include <vector>

namespace quern {

struct Settings {
  std::string library_name;   // -L; empty means "ada.lib"
  std::string compiler_path;  // -c, else derived
  std::string zondefs_path;   // -v, else derived
  std::string makefile_name;  // -M; empty means "QUERN" when it exists
  std::string binder_path;    // derived; empty means no link step
  bool no_link = false;       // -n
  bool silent = false;        // -s
  bool one_step = false;      // -O
  int jobs = 1;               // -jN: compiles at once; one-step mode runs one
  std::vector<std::string> make_list;  // names to make, in order
  std::vector<std::string> arg_list;   // arguments a later run must see again

  std::string library_file() const { return library_name.empty() ? "ada.lib" : library_name; }
};

}  // namespace quern
