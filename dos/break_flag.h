// The DOS break-check flag (function 33h): while it is off, SIGINT and
// SIGTERM are held back and delivered when it is restored, so a write is
// never cut in half.
#pragma once

namespace dos {

class BreakFlag {
 public:
  virtual ~BreakFlag() = default;
  virtual bool on() const = 0;
  virtual void set(bool on) = 0;
};

// The flag of this process: turning it off blocks the signals.
BreakFlag& host_break_flag();

// A flag for tests: it holds nothing back and counts how often it was
// turned off.
class FakeBreakFlag : public BreakFlag {
 public:
  bool on() const override { return on_; }
  void set(bool on) override {
    if (on_ && !on) ++holds_;
    on_ = on;
  }
  int holds() const { return holds_; }

 private:
  bool on_ = true;
  int holds_ = 0;
};

// Holds breaks back for its lifetime.
class BreakHold {
 public:
  explicit BreakHold(BreakFlag& flag) : flag_(flag), was_on_(flag.on()) { flag_.set(false); }
  ~BreakHold() { flag_.set(was_on_); }
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

 private:
  BreakFlag& flag_;
  bool was_on_;
};

}  // namespace dos
