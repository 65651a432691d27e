// install: creates the kit's installation directory.
#include <iostream>

#include "dos/files.h"
#include "dos/usage.h"
#include "install/install_dirs.h"

// Answers a help or version request, otherwise hands the arguments after the program name to
// run_install.
int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_install(args, dos::host_file_system(), std::cout);
}
