// The command line of the lister.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "library/messages.h"

namespace tallo {

struct Options {
  bool list_files = false;
  bool list_names = false;
  bool list_deps = false;
  bool list_times = false;
  bool list_misc = false;
  bool list_body = false;
  bool all_libraries = false;
  bool recursive_links = false;
  bool show_header = false;
  bool show_links = false;
  bool by_date = false;
  bool dependency_query = false;
  bool debug_view = false;

  std::string library_name;      // "" means "ada.lib"
  bool dependency_named = false;  // -d came with its value
  std::string dependency_name;   // -d, lower-cased
  bool with_query = false;       // -w given
  std::string with_name;         // -w, lower-cased
  std::vector<std::string> requested_units;  // lower-cased, each once

  // True when no flag but debug_view is set.
  bool empty() const;
  // Adds a name to requested_units unless it is there.
  void request(const std::string& name);

 private:
  std::unordered_set<std::string> requested_set_;
};

// Parses the arguments (without the program name). Errors are reports;
// parsing goes on.
Options parse_options(const std::vector<std::string>& args, library::Messages& messages);

}  // namespace tallo
