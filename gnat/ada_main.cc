// ada: the compiler adapter over GNAT.
#include <iostream>

#include "dos/clock.h"
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "gnat/compiler.h"
#include "stand-ins/zon_answer.h"

int main(int argc, char** argv) {
  dos::FileSystem& fs = dos::host_file_system();
  dos::Environment& env = dos::process_environment();
  gnat::AdapterRun run;
  run.arguments.assign(argv + 1, argv + argc);
  run.program_directory = standins::program_directory(fs, env, argv[0]);
  // The name is joined on without a separator, so program_directory has to be set first and,
  // unless empty, must already end in one.
  run.program_path = run.program_directory + "ada";
  return gnat::run_compiler(run, fs, env, dos::system_clock(), dos::host_process_runner(), std::cout);
}
