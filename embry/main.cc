/*
 * Passes the arguments after the program name to embry::run and returns its exit code.
 */
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "embry/augmenter.h"

int main(int argc, char** argv) {
  return embry::run(std::vector<std::string>(argv + 1, argv + argc), dos::host_file_system(),
                   dos::process_environment());
}
