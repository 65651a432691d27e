/*
 * Answers help and version requests itself; otherwise passes the arguments, the host file system,
 * the process environment and the console streams to sorel_main.
 */
#include <iostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/usage.h"
#include "sorel/run.h"

int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return sorel::sorel_main(args, dos::host_file_system(), dos::process_environment(),
                           {std::cin, std::cout});
}
