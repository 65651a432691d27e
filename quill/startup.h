// Start-up: the command-line switches and file arguments.
#pragma once

#include <string>
#include <vector>

#include "quill/editor.h"

namespace quill {

// Applies the arguments to a started editor: files become buffers read
// when first shown, the first of them is shown, and the switches take
// effect.
void apply_command_line(Editor& editor, const std::vector<std::string>& args);

}  // namespace quill
