// The DOS break-check flag: while it is off, SIGINT and SIGTERM are held
// back and delivered when it is restored, so a write is never cut in half.
#pragma once

namespace dos {

void set_break_check(bool on);
bool break_check();

// Holds breaks back for its lifetime.
class BreakHold {
 public:
  BreakHold();
  ~BreakHold();
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

 private:
  bool was_on_;
};

}  // namespace dos
