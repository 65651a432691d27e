#include "dos/break_flag.h"

#include <csignal>

namespace dos {
namespace {

class HostBreakFlag : public BreakFlag {
 public:
  bool on() const override { return on_; }
  void set(bool on) override {
    if (on == on_) return;
    on_ = on;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Unblocking delivers a signal that arrived while breaks were held.
    sigprocmask(on ? SIG_UNBLOCK : SIG_BLOCK, &set, nullptr);
  }

 private:
  bool on_ = true;
};

}  // namespace

BreakFlag& host_break_flag() {
  static HostBreakFlag flag;
  return flag;
}

}  // namespace dos
