#include "dos/break_flag.h"

#include <csignal>

namespace dos {
namespace {

bool break_on = true;

sigset_t break_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void set_break_check(bool on) {
  if (on == break_on) return;
  break_on = on;
  sigset_t set = break_signals();
  // Unblocking delivers a signal that arrived while breaks were held.
  sigprocmask(on ? SIG_UNBLOCK : SIG_BLOCK, &set, nullptr);
}

bool break_check() { return break_on; }

BreakHold::BreakHold() : was_on_(break_on) { set_break_check(false); }
BreakHold::~BreakHold() { set_break_check(was_on_); }

}  // namespace dos
