// The make tool's messages: one line on standard output, "quern: " and the
// text; some lines carry no prefix. A fatal error unwinds to main as a
// QuernExit carrying the exit code.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace quern {

class Messages {
 public:
  explicit Messages(std::ostream& out) : out_(out) {}
  // "quern: " and the text.
  void report(std::string_view text);
  // The text alone.
  void line(std::string_view text);
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
};

// Ends the run with `code`, through the exit routine (main catches it).
struct QuernExit {
  int code;
};

// The exit codes.
inline constexpr int kExitStepWritten = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitFinished = 2;

// Reports the text and ends the run with exit code 1.
[[noreturn]] void fail(Messages& messages, std::string_view text);

// "'" + text + "'" — most messages quote their argument this way.
std::string quoted(std::string_view text);

}  // namespace quern
