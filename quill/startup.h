// Start-up: the command-line switches and file arguments.
#pragma once

#include <string>
#include <vector>

namespace quill {

class Editor;

// Runs the start-up file `name` ("quill.rc" when empty) found along the
// search path; TRUE when there is none. A "quill.rc" found in the current
// directory runs only when KXQUILL_LOCALRC is 1; otherwise it is skipped
// with a message.
int run_startup_file(Editor& editor, const std::string& name);

// Applies the arguments to a started editor: files become buffers read
// when first shown, the first of them is shown, and the switches take
// effect; "@file" arguments and otherwise "quill.rc" are run before the
// first file is shown.
void apply_command_line(Editor& editor, const std::vector<std::string>& args);

}  // namespace quill
