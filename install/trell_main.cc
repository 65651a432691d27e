// trell: copies text files into a directory, replacing one string by another.
#include <iostream>

#include "dos/files.h"
#include "install/trell.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return install::run_trell(args, dos::host_file_system(), std::cout);
}
