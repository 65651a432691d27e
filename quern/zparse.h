// The -Z sub-language: "no", "yes", "comment=..." and "ask" items, turned
// into one -Z option for the compiler and the binder.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "quern/messages.h"

namespace quern {

struct ZItem {
  enum class Kind { no, yes, comment, ask, unknown } kind;
  std::string text;
};

// Parses the text after "-Z".
std::vector<ZItem> parse_z_items(const std::string& text);

// Works out the items (asking for a comment on `in` when "ask" is given and
// the mode is interactive) and gives the option text without "-Z"; empty
// when nothing is to be passed.
std::string z_option_text(std::vector<ZItem> items, Messages& messages, std::istream& in);

}  // namespace quern
