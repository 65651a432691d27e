// quill: the programmable full-screen text editor.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/terminal.h"
#include "dos/usage.h"
#include "quill/editor.h"
#include "quill/startup.h"

// Opens the terminal, runs one editor on it and returns the editor's result as the exit status, or
// 1 when the terminal cannot be opened, the start fails or an exception arrives here.
int main(int argc, char** argv) {
  if (dos::answer_help_or_version(argc, argv, std::cout)) return 0;
  std::string error;
  auto terminal = dos::open_terminal(25, 80, error);
  if (!terminal) {
    std::cerr << "quill: " << error << "\n";
    return 1;
  }
  try {
    // The editor borrows the terminal's screen and keys. Leaving the try block destroys it before
    // the handler gives the terminal back.
    quill::Editor editor(*terminal->screen, *terminal->keys, dos::host_file_system(), dos::process_environment(),
                         dos::host_process_runner());
    if (!editor.start()) return 1;
    quill::apply_command_line(editor, std::vector<std::string>(argv + 1, argv + argc));
    return editor.run();
  } catch (const std::exception& failure) {
    // The terminal went away (or another host failure): give it back first.
    terminal.reset();
    std::cerr << "quill: " << failure.what() << "\n";
    return 1;
  }
}
