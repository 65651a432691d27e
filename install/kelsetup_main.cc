// kelsetup: installs the development shell from the distribution diskette.
#include <iostream>

#include "dos/files.h"
#include "dos/process.h"
#include "install/kelsetup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_kelsetup(args, dos::host_file_system(), dos::host_process_runner(), std::cin, std::cout);
}
