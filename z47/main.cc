// z47: the small full-screen editor.
#include <iostream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/printer.h"
#include "dos/terminal.h"
#include "dos/usage.h"
#include "z47/command_line.h"
#include "z47/editor.h"

int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  const z47::CommandLine command_line = z47::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  std::string error;
  // The screen height comes from a switch, so the command line has to be parsed before the
  // terminal opens: 43 rows with tall, 25 without.
  const int rows = command_line.switches.tall ? 43 : 25;
  auto terminal = dos::open_terminal(rows, 80, error);
  // The host built below dereferences this pointer, so a failed open ends here with status 1.
  if (!terminal) {
    std::cerr << "z47: " << error << "\n";
    return 1;
  }
  z47::Editor editor({*terminal->screen, *terminal->keys, dos::host_file_system(), dos::host_printer(),
                      dos::process_environment()},
                     command_line);
  return editor.run();
}
