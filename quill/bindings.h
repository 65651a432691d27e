// The key bindings: which command each key code runs, and the command
// names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quill/command.h"

namespace quill {

class MessageLine;

struct KeyBinding {
  uint16_t key;
  Command command;
};
constexpr size_t kBindingSlots = 256;

// The command of a name in kCommandNames, or null.
Command find_command_by_name(std::string_view name);
// The name of a command, or null when it has none.
const char* name_of(Command command);

class Bindings {
 public:
  explicit Bindings(MessageLine& messages);

  // The bindings the editor starts with.
  void install_defaults();
  Command binding_of(uint16_t key) const;
  int bind(uint16_t key, Command command);
  int unbind(uint16_t key);
  // In the order they were made, except that an unbinding moves the last
  // one into the gap.
  const std::vector<KeyBinding>& list() const { return bindings_; }

 private:
  void reindex();

  MessageLine& messages_;
  std::vector<KeyBinding> bindings_;
  std::vector<int16_t> index_;  // key code -> index in bindings_, -1 when unbound
};

}  // namespace quill
