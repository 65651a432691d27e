// zon: the stand-in zon program; answers "-E file" with the definitions of
// the stand-in installation.
#include <iostream>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "stand-ins/zon_answer.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-E") {
    std::cout << "zon: usage: zon -E file\n";
    return 1;
  }
  dos::FileSystem& fs = dos::host_file_system();
  std::string directory = standins::program_directory(fs, dos::process_environment(), argv[0]);
  if (!standins::write_zon_answer(fs, argv[2], directory)) {
    std::cout << "zon: can't write '" << argv[2] << "'\n";
    return 1;
  }
  return 0;
}
