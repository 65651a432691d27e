// Finding the editor's own files (help, start-up) along the search path.
#pragma once

#include <optional>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"

namespace quill {

// The first of HOME/name (when `use_home`), each PATH directory + "/" +
// name, and the built-in directories followed by the name, that can be
// opened for reading.
std::optional<std::string> find_on_path(dos::FileSystem& files, const dos::Environment& env, const std::string& name,
                                        bool use_home);

}  // namespace quill
