// The real terminal: raw keys and the screen backend over the controlling
// terminal. The terminal is restored on exit, on fatal signals and around a
// shell escape (Screen::suspend/resume).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dos/keys.h"
#include "dos/screen.h"

namespace dos {

struct TerminalSession {
  std::unique_ptr<Screen> screen;
  std::unique_ptr<KeySource> keys;
};

// Opens the terminal for a full-screen program of `rows` x `cols`. Fails
// with a clear message in `error` when there is no terminal or it is
// smaller than the screen.
std::optional<TerminalSession> open_terminal(int rows, int cols, std::string& error);

}  // namespace dos
