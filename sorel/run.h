// One run of the formatter: the input name, the configuration, the
// formatted ".000" file, the ".bak" backup and the renames that swap the
// result in, and the exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"

namespace sorel {

struct Console {
  std::istream& keyboard;
  std::ostream& screen;
};

// Runs the formatter with the command-line arguments `args` (the program
// name not included) and returns the exit status: 1 after any error, else 0.
int run_sorel(const std::vector<std::string>& args, dos::FileSystem& fs,
              const dos::Environment& env, Console console);

// run_sorel, ending with "Exception never handled: " and the error's name
// when an error escapes every handler.
int sorel_main(const std::vector<std::string>& args, dos::FileSystem& fs,
               const dos::Environment& env, Console console);

// How the formatter splits an input name: the extension is taken from the
// first '.' of the last path component, else the default extension.
struct InputName {
  std::string name;       // without the extension
  std::string extension;  // with its '.'
};
InputName split_input_name(const std::string& typed, const std::string& default_ext);

}  // namespace sorel
