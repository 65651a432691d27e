#include <iostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "sorel/run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return sorel::sorel_main(args, dos::host_file_system(), dos::process_environment(),
                           {std::cin, std::cout});
}
