// The make tool's command line: options, argument files, "--", "+" and -Z.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "quern/messages.h"
#include "quern/option_tables.h"
#include "quern/settings.h"

namespace dos {
class FileSystem;
}

namespace quern {

inline constexpr const char* kQuernOptionLetters = "a:c:fjL:M:nOqsv:Z";

// Fills the settings, the lists and the "all" entries of the option tables.
// A missing argument of -c, -L, -M or -v ends the run (QuernExit).
void get_options(const std::vector<std::string>& arguments, dos::FileSystem& fs,
                 Settings& settings, OptionTables& tables, Messages& messages,
                 std::istream& in);

// The words of an argument file, one per line; nothing when it cannot be
// opened.
std::vector<std::string> read_argument_file(dos::FileSystem& fs, const std::string& name);

}  // namespace quern
