// quern: the make tool of the Korvex Ada kit.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/usage.h"
#include "library/messages.h"
#include "quern/driver.h"
#include "quern/library_reader.h"

int main(int argc, char** argv) {
  // Answered before the reader or the host is set up, so help needs no library.
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dos::FileSystem& fs = dos::host_file_system();
  dos::Environment& env = dos::process_environment();
  library::Messages messages("quern", std::cout);
  // The reader keeps references to all three arguments, so they must be declared before it and
  // outlive it.
  quern::StoreLibraryReader reader(fs, env, messages);
  quern::Host host{fs, env, dos::host_process_runner(), reader, std::cout, std::cin,
                   dos::standard_output_is_terminal()};
  try {
    return quern::run_quern(arguments, host);
  } catch (const std::bad_alloc&) {
    // Written straight to the stream, with the same exit code as kExitError.
    std::cout << "quern: out of memory" << std::endl;
    return 1;
  }
}
