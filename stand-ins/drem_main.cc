// drem: the stand-in binder.
#include <iostream>

#include "dos/environment.h"
#include "dos/files.h"
#include "stand-ins/binder.h"

// The program name is left out, since the binder would take it as the unit.
int main(int argc, char** argv) {
  return standins::run_binder({argv + 1, argv + argc}, dos::host_file_system(),
                              dos::process_environment(), std::cout);
}
