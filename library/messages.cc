/*
 * Turns a format with one text and one number into prefixed lines on a stream and records that
 * something was reported. Both error forms end in report(), which expands the directives, writes
 * the line and updates the flag and counter; the fatal forms go through them first and then throw.
 */
#include "library/messages.h"

namespace library {
namespace {

// Digits come out lowest first and are copied back in reverse: 8 in base 8 gives 0, then 1, so
// "10". The do loop yields "0" for zero.
void append_in_base(std::string& out, uint32_t value, unsigned base) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[40];
  int n = 0;
  do {
    buffer[n++] = kDigits[value % base];
    value /= base;
  } while (value != 0);
  while (n > 0) out += buffer[--n];
}

}  // namespace

Messages::Messages(std::string_view program_name, std::ostream& out)
    : program_name_(program_name.substr(0, 255)), out_(out) {}

std::string format_message(std::string_view format, std::string_view text, int32_t number) {
  std::string out;
  out.reserve(format.size() + text.size() + 8);
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A "%" in last place has no directive after it, so it is copied as it stands.
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char directive = format[++i];
    switch (directive) {
      case 'd': out += std::to_string(number); break;
      case 'u': out += std::to_string(uint32_t(number) & 0xFFFF); break;
      case 'x': append_in_base(out, uint32_t(number), 16); break;
      case 'o': append_in_base(out, uint32_t(number), 8); break;
      case 'c': out += char(uint8_t(number)); break;
      case 's': out.append(text); break;
      case '%': out += '%'; break;
      default:
        out += '%';
        out += directive;
    }
  }
  return out;
}

void Messages::report(std::string_view format, std::string_view text, int32_t number) {
  std::string line = program_name_;
  line += ": ";
  line += format_message(format, text, number);
  line += '\n';
  out_ << line;
  error_seen_ = true;
  ++reports_;
}

void Messages::error(std::string_view message) { report(message); }

void Messages::error_with_name(std::string_view message, std::string_view name) {
  std::string format(message);
  format += " \"%s\"";
  report(format, name);
}

void Messages::fatal(std::string_view message) {
  error(message);
  // Flushed before the throw, so that the report goes out ahead of the stack unwinding.
  out_.flush();
  throw StoreFatal(std::string(message));
}

void Messages::fatal_with_name(std::string_view message, std::string_view name) {
  error_with_name(message, name);
  out_.flush();
  throw StoreFatal(std::string(message) + " \"" + std::string(name) + "\"");
}

}  // namespace library
