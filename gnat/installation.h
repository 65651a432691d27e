// The GNAT programs the adapters run, found along PATH, and the small
// pieces both adapters share: DOS names handed to GNAT as host paths, the
// object directory, and the -E answer of the installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace gnat {

// The GNAT program `name` along PATH, or nothing: a host path, or a DOS
// name when only the DOS rules (drives, case) find it.
std::optional<std::string> find_gnat_program(dos::FileSystem& fs, const dos::Environment& env,
                                             const std::string& name);

// The host path GNAT is given for a DOS name; the name with "\" as "/"
// when the layer cannot translate it.
std::string host_name(dos::FileSystem& fs, const std::string& dos_name);

// A directory as the library stores it: "\"-separated, ending in "\"
// (empty stays empty: the current directory).
std::string stored_directory(const std::string& directory);

// "name.ext" -> "name".
std::string file_stem(const std::string& file);

// Whether an option the kit gives every tool is one GNAT must not see.
// `takes_word` is set for those that take the next argument.
bool is_kit_option(const std::string& argument, bool& takes_word);

}  // namespace gnat
