#include "dos/pause.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

void wait_for_return_on_terminal(std::string_view prompt, const std::string& device) {
  int out = ::open(device.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (out < 0) return;
  int in = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) {
    ::close(out);
    return;
  }
  for (size_t done = 0; done < prompt.size();) {
    ssize_t n = ::write(out, prompt.data() + done, prompt.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  for (;;) {
    char c = 0;
    ssize_t n = ::read(in, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n' || c == '\r') break;
  }
  ::close(in);
  ::close(out);
}

}  // namespace dos
