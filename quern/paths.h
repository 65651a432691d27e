// File-name helpers of the make tool, with DOS rules.
#pragma once

#include <optional>
#include <string>

#include "dos/names.h"

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace quern {

using dos::force_extension;
using dos::join_path;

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
