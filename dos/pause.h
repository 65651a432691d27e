// Waiting for Return (or any key) while the screen is suspended: a program the shell
// started has left its messages on the terminal, and the user reads them
// before the screen is drawn again.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Writes `prompt` to the terminal `device` in its normal (line) mode and
// waits until a line ends there. Returns at once when there is no such
// terminal or its input ends.
void wait_for_return_on_terminal(std::string_view prompt, const std::string& device = "/dev/tty");

// Writes `prompt` to the terminal `device` and waits for one key, without
// echo: the bytes of that key (an escape sequence whole) are taken, and
// nothing typed after it. Returns at once when there is no such terminal
// or its input ends.
void wait_for_key_on_terminal(std::string_view prompt, const std::string& device = "/dev/tty");

}  // namespace dos
