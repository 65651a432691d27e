// Messages of the library tools. Every message is one line on standard
// output: the program name, ": " and the text. A report never ends the
// program; it sets error_seen, which the tools read for their exit code and
// to skip writing. Fatal store errors report and then throw StoreFatal,
// which the program's main catches (exit code 1).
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

// Sets the name printed before every message (at most 255 characters) and
// clears error_seen.
void set_program_name(std::string_view name);

// Prints program name, ": " and the format with its directives: %d number,
// %u its low 16 bits unsigned, %x upper-case hexadecimal, %o octal, %c the
// character of its low byte, %s the text, %% a "%". Sets error_seen.
void report(std::string_view format, std::string_view text = {}, int32_t number = 0);
// report() with the message as format and no arguments: pass text that may
// hold a "%" (names typed by a user) as the text of report("...%s", text).
void error(std::string_view message);
// report() with the format message + ` "%s"` and the name as its text: the
// message, a blank and the name in double quotes.
void error_with_name(std::string_view message, std::string_view name);

bool error_seen();
void clear_error_seen();

// Reports the message (named form when a name is given) and throws.
[[noreturn]] void fatal(std::string_view message);
[[noreturn]] void fatal_with_name(std::string_view message, std::string_view name);

// Where messages go: standard output unless a test or the fuzzer sets
// another stream (nullptr restores standard output).
void set_message_output(std::ostream* out);
std::ostream& message_output();

// The text report() prints for a format, without prefix and line end.
std::string format_message(std::string_view format, std::string_view text, int32_t number);

}  // namespace library
