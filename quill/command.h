// A command: what every key binding and command name runs. It takes the
// argument flag f and the count n and returns TRUE, FALSE or ABORT.
#pragma once

#include <cstdint>
#include <span>

namespace quill {

enum CommandResult : int { FALSE = 0, TRUE = 1, ABORT = 2 };

// What a command tells the next one: a line motion keeps its goal column
// and a kill appends to the kill buffer when the command before was one.
enum CommandFlag : uint8_t { CF_COLUMN = 1, CF_KILL = 2 };

class Editor;
using Command = int (*)(Editor&, bool f, int n);

struct CommandName {
  const char* name;
  Command command;
};
// Every command with its name, in the fixed order that completion and the
// binding lists follow.
extern const std::span<const CommandName> kCommandNames;

}  // namespace quill
