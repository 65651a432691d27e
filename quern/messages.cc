/*
 * Writes the tool's message lines; fail writes its text before it throws, so the reason is in the
 * stream before the stack unwinds.
 */
#include "quern/messages.h"

#include <ostream>

namespace quern {

void Messages::report(std::string_view text) { out_ << "quern: " << text << '\n'; }

void Messages::line(std::string_view text) { out_ << text << '\n'; }

void fail(Messages& messages, std::string_view text) {
  messages.report(text);
  throw QuernExit{kExitError};
}

std::string quoted(std::string_view text) {
  std::string result = "'";
  result += text;
  result += "'";
  return result;
}

}  // namespace quern
