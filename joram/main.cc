/*
 * Passes the arguments after the program name to joram::run with the real file system and
 * environment, unless dos::answer_help_or_version has dealt with them.
 */
#include <iostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/usage.h"
#include "joram/linker.h"
#include "library/messages.h"

int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  library::Messages messages("joram", std::cout);
  return joram::run(std::vector<std::string>(argv + 1, argv + argc), dos::host_file_system(),
                    dos::process_environment(), messages);
}
