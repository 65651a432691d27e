// File-name helpers of the make tool, with DOS rules.
#pragma once

#include <optional>
#include <string>

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace quern {

// The directory, a backslash unless the directory is empty or already ends
// with one, then the file.
std::string join_path(const std::string& directory, const std::string& file);

// Replaces everything after the first "." of the name by the extension's
// text after its first "."; a name without "." gets "." and that text.
std::string force_extension(const std::string& name, const std::string& extension);

// Everything up to and including the last "/", ":" or "\"; empty if none.
std::string directory_part(const std::string& path);

// True when the name is an existing file, or a program the host would
// start for it (NAME.exe or NAME.bat may stand for an executable NAME).
bool program_exists(dos::FileSystem& fs, const std::string& name);

// The first PATH directory holding the program (".exe" forced on the
// name), joined with it; PATH empty parts mean the name alone.
std::optional<std::string> search_path(dos::FileSystem& fs, const dos::Environment& env,
                                       const std::string& name);

}  // namespace quern
