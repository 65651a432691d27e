#include "dos/pause.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

namespace {

// The terminal opened for a prompt and a reply; `in` is -1 when it could
// not be opened.
struct PromptTerminal {
  int out = -1;
  int in = -1;
  PromptTerminal(std::string_view prompt, const std::string& device) {
    out = ::open(device.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return;
    in = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    for (size_t done = 0; in >= 0 && done < prompt.size();) {
      ssize_t n = ::write(out, prompt.data() + done, prompt.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  ~PromptTerminal() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
  }
  // One read of up to `size` bytes; 0 at the end of the input or on an error.
  ssize_t read(char* buffer, size_t size) const {
    for (;;) {
      ssize_t n = ::read(in, buffer, size);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? 0 : n;
    }
  }
};

}  // namespace

void wait_for_return_on_terminal(std::string_view prompt, const std::string& device) {
  PromptTerminal terminal(prompt, device);
  if (terminal.in < 0) return;
  for (;;) {
    char c = 0;
    if (terminal.read(&c, 1) <= 0 || c == '\n' || c == '\r') break;
  }
}

void wait_for_key_on_terminal(std::string_view prompt, const std::string& device) {
  PromptTerminal terminal(prompt, device);
  if (terminal.in < 0) return;
  // Without the line discipline one key arrives as one read: a key that
  // sends several bytes (an arrow) is taken whole and leaves nothing behind.
  struct termios saved;
  const bool is_terminal = ::tcgetattr(terminal.in, &saved) == 0;
  if (is_terminal) {
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(terminal.in, TCSANOW, &raw);
  }
  char key[64];
  terminal.read(key, is_terminal ? sizeof key : 1);
  if (is_terminal) ::tcsetattr(terminal.in, TCSANOW, &saved);
}

}  // namespace dos
