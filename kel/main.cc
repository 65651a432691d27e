// kel: the development shell over the units of one Ada program.
#include <iostream>
#include <new>

#include "dos/console.h"
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/pause.h"
#include "dos/process.h"
#include "dos/terminal.h"
#include "dos/usage.h"
#include "kel/fatal.h"
#include "kel/shell.h"
#include "kel/tty.h"

// Runs the shell inside a block of its own, keeps the message lines of an error that ends it, and
// prints them once the terminal is given up. Requests for help or version are answered before a
// terminal is opened.
int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::string error;
  auto terminal = dos::open_terminal(25, 80, error);
  if (!terminal) {
    std::cout << " " << error << "\n";
    return 1;
  }
  std::vector<std::string> failure;
  {
    dos::Console console(*terminal->screen, *terminal->keys);
    kel::ConsoleTty tty(console, dos::charset_setting(dos::process_environment()));
    kel::ShellHost host{dos::host_file_system(),
                        dos::process_environment(),
                        dos::host_process_runner(),
                        *terminal->screen,
                        tty,
                        [](std::string_view prompt) { dos::wait_for_return_on_terminal(prompt); }};
    try {
      kel::Shell(host).main_loop();
    } catch (const kel::Fatal& fatal) {
      failure = fatal.lines;
    } catch (const std::bad_alloc&) {
      // Caught ahead of std::exception, its base class, which would otherwise report it as
      // PROGRAM_ERROR.
      failure = {kel::unhandled_line("STORAGE_ERROR")};
    } catch (const std::exception&) {
      failure = {kel::unhandled_line("PROGRAM_ERROR")};
    }
  }
  // Console and tty refer to the terminal's screen and keys, so the block above ends them first.
  terminal.reset();
  for (const std::string& line : failure) std::cout << line << "\n";
  // The exit code follows from the lines, so a Fatal needs at least one to give 1.
  return failure.empty() ? 0 : 1;
}
