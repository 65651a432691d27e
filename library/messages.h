// Messages of the library tools. Every message is one line on the output
// stream a program's main (or a test) gives: the program name, ": " and the
// text. A report never ends the program; it sets error_seen, which the tools
// read for their exit code and to skip writing. Fatal store errors report
// and then throw StoreFatal, which the program's main catches (exit code 1).
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace library {

// Thrown after a fatal store error has been reported.
struct StoreFatal : std::runtime_error {
  explicit StoreFatal(const std::string& message, int exit_code = 1)
      : std::runtime_error(message), exit_code(exit_code) {}
  int exit_code;
};

// One program run's message sink: the store and the tool code report
// through the same object, so the exit code sees every report.
class Messages {
 public:
  // The name printed before every message (at most 255 characters) and the
  // stream the messages go to; the stream must outlive this object.
  Messages(std::string_view program_name, std::ostream& out);
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // Prints program name, ": " and the format with its directives: %d number,
  // %u its low 16 bits unsigned, %x upper-case hexadecimal, %o octal, %c the
  // character of its low byte, %s the text, %% a "%". Sets error_seen.
  void report(std::string_view format, std::string_view text = {}, int32_t number = 0);
  // report() with the message as format and no arguments: pass text that
  // may hold a "%" (names typed by a user) as the text of report("...%s", text).
  void error(std::string_view message);
  // report() with the format message + ` "%s"` and the name as its text: the
  // message, a blank and the name in double quotes.
  void error_with_name(std::string_view message, std::string_view name);

  bool error_seen() const { return error_seen_; }
  // How many messages were reported so far.
  int64_t reports() const { return reports_; }
  void clear_error_seen() { error_seen_ = false; }

  // Reports the message (named form when a name is given) and throws.
  [[noreturn]] void fatal(std::string_view message);
  [[noreturn]] void fatal_with_name(std::string_view message, std::string_view name);

  // Where the messages go, for the few lines printed without the prefix.
  std::ostream& output() { return out_; }

 private:
  std::string program_name_;
  std::ostream& out_;
  bool error_seen_ = false;
  int64_t reports_ = 0;
};

// The text report() prints for a format, without prefix and line end.
std::string format_message(std::string_view format, std::string_view text, int32_t number);

}  // namespace library
