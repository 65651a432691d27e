// The batch-file path fixer: copies text files into a directory, replacing
// every occurrence of one string by another on the way.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dos/files.h"

namespace install {

// Replaces every occurrence of `old_text` in `line` by `new_text`, resuming
// the search after each inserted text, so a new text holding the old one
// cannot loop. An empty old text, or equal texts, leave the line as it is.
std::string replace_all(std::string line, const std::string& old_text, const std::string& new_text);

// The name a file gets in `directory` (which ends in a separator): the
// directory followed by the text after the file's last "/", ":" or "\".
std::string name_in_directory(const std::string& directory, const std::string& file);

// Runs the fixer with `args` (without the program name); progress and
// messages go to `out`. Returns the exit code.
int run_trell(const std::vector<std::string>& args, dos::FileSystem& fs, std::ostream& out);

}  // namespace install
