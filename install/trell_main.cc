// trell: copies text files into a directory, replacing one string by another.
#include <iostream>

#include "dos/files.h"
#include "dos/usage.h"
#include "install/trell.h"

int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_trell(args, dos::host_file_system(), std::cout);
}
