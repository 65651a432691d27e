// ada: the stand-in Ada compiler.
#include <iostream>

#include "dos/clock.h"
#include "dos/environment.h"
#include "dos/files.h"
#include "stand-ins/compiler.h"
#include "stand-ins/zon_answer.h"

// Gathers the arguments after the program name, the program's folder and the host's services, and
// returns the compiler's result as the exit status. "ada" is appended to the folder without a
// separator.
int main(int argc, char** argv) {
  dos::FileSystem& fs = dos::host_file_system();
  dos::Environment& env = dos::process_environment();
  standins::CompilerRun run;
  run.arguments.assign(argv + 1, argv + argc);
  run.program_directory = standins::program_directory(fs, env, argv[0]);
  run.program_path = run.program_directory + "ada";
  return standins::run_compiler(run, fs, env, dos::system_clock(), std::cout);
}
