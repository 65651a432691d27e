// kelsetup: installs the development shell from the distribution diskette.
#include <iostream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/usage.h"
#include "install/kelsetup.h"

// Answers a help or version request, otherwise runs the setup on the host's file system,
// environment and processes, with prompts and answers on the standard streams.
int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_kelsetup(args, dos::host_file_system(), dos::process_environment(), dos::host_process_runner(),
                               std::cin, std::cout);
}
