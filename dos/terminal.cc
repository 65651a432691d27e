#include "dos/terminal.h"

namespace dos {

std::optional<TerminalSession> open_terminal(int, int, std::string& error) {
  error = "The terminal backend is not built yet.";
  return std::nullopt;
}

}  // namespace dos
