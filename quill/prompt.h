// Prompts on the message line: a reply with its line editing, a yes-or-no
// answer, a command name with completion. While a command line of the
// macro language runs, a prompt takes the line's next argument instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quill/buffer.h"
#include "quill/command.h"
#include "quill/keycode.h"

namespace quill {

// Reads a reply of fewer than `size` bytes, ended by `terminator`: TRUE,
// FALSE for an empty reply, ABORT for the abort key.
int prompt_string(Editor& e, std::string_view prompt, std::string& reply, size_t size, uint16_t terminator);
inline int prompt_reply(Editor& e, std::string_view prompt, std::string& reply, size_t size) {
  return prompt_string(e, prompt, reply, size, ctrl('J'));
}
inline int prompt_file_name(Editor& e, std::string_view prompt, std::string& name) {
  return prompt_reply(e, prompt, name, kFileNameMax + 1);
}
int prompt_yes_no(Editor& e, std::string_view question);
// A command name typed with completion on the space key; null when none.
Command read_command_name(Editor& e);
// Beeps, stops the keyboard macro and says so; ABORT.
int abort_command(Editor& e);

}  // namespace quill
