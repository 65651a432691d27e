// drem: the binder adapter over GNAT.
#include <iostream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "gnat/binder.h"

int main(int argc, char** argv) {
  // Skipping argv[0] leaves the binder just the arguments, and what it returns becomes the
  // process's exit status.
  return gnat::run_binder({argv + 1, argv + argc}, dos::host_file_system(), dos::process_environment(),
                          dos::host_process_runner(), std::cout);
}
