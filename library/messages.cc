#include "library/messages.h"

#include <iostream>

namespace library {
namespace {

struct MessageState {
  std::string program_name;
  bool error_seen = false;
  std::ostream* out = nullptr;
};

MessageState& state() {
  static MessageState s;
  return s;
}

void append_in_base(std::string& out, uint32_t value, unsigned base) {
  static const char digits[] = "0123456789ABCDEF";
  char buffer[40];
  int n = 0;
  do {
    buffer[n++] = digits[value % base];
    value /= base;
  } while (value != 0);
  while (n > 0) out += buffer[--n];
}

}  // namespace

void set_program_name(std::string_view name) {
  state().program_name = std::string(name.substr(0, 255));
  state().error_seen = false;
}

std::string format_message(std::string_view format, std::string_view text, int32_t number) {
  std::string out;
  out.reserve(format.size() + text.size() + 8);
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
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

void report(std::string_view format, std::string_view text, int32_t number) {
  std::string line = state().program_name;
  line += ": ";
  line += format_message(format, text, number);
  line += '\n';
  message_output() << line;
  state().error_seen = true;
}

void error(std::string_view message) { report(message); }

void error_with_name(std::string_view message, std::string_view name) {
  std::string format(message);
  format += " \"%s\"";
  report(format, name);
}

bool error_seen() { return state().error_seen; }
void clear_error_seen() { state().error_seen = false; }

void fatal(std::string_view message) {
  error(message);
  message_output().flush();
  throw StoreFatal(std::string(message));
}

void fatal_with_name(std::string_view message, std::string_view name) {
  error_with_name(message, name);
  message_output().flush();
  throw StoreFatal(std::string(message) + " \"" + std::string(name) + "\"");
}

void set_message_output(std::ostream* out) { state().out = out; }

std::ostream& message_output() { return state().out ? *state().out : std::cout; }

}  // namespace library
