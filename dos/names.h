// Building DOS file names from their parts, as the kit's programs do when
// they name a compiler's output or a program to start.
#pragma once

#include <string>

namespace dos {

// The directory, a backslash unless the directory is empty or already ends
// with one, then the file.
std::string join_path(const std::string& directory, const std::string& file);

// Replaces everything after the first "." of the name by the extension's
// text after its first "."; a name without "." gets "." and that text.
std::string force_extension(const std::string& name, const std::string& extension);

}  // namespace dos
