// tallo: lists a program library.
#include <iostream>
#include <new>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/usage.h"
#include "dos/utf8.h"
#include "library/messages.h"
#include "tallo/tallo.h"

int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  int code;
  library::Messages messages("tallo", std::cout);
  try {
    // The store lives until the process ends: tearing down a large library
    // record by record only costs time at exit.
    static library::Store* store = new library::Store(dos::host_file_system(), dos::process_environment(), messages);
    code = tallo::run(args, *store, std::cout, dos::charset_setting(dos::process_environment()));
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  } catch (const std::bad_alloc&) {
    std::cout << "tallo: out of memory\n";
    code = 1;
  }
  std::cout.flush();
  return code;
}
