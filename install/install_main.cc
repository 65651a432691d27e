// install: creates the kit's installation directory.
#include <iostream>

#include "dos/files.h"
#include "install/install_dirs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_install(args, dos::host_file_system(), std::cout);
}
