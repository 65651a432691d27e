// tallo: lists a program library.
#include <iostream>
#include <new>

#include "library/messages.h"
#include "tallo/tallo.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  int code;
  try {
    library::Store store;
    code = tallo::run(args, store, std::cout);
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  } catch (const std::bad_alloc&) {
    std::cout << "tallo: out of memory\n";
    code = 1;
  }
  std::cout.flush();
  return code;
}
