// The twelve tool batch files, the argument line handed to them and the
// marker file by which a tool reports failure.
#pragma once

#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "kel/shell_state.h"

namespace kel {

inline constexpr const char* kMarkerFile = "kelnotok.000";

enum class Tool { edit, format, compile, link, exec, make, print, view, use, user1, user2, user3 };

// The 7-character batch file name of a tool.
std::string tool_name(Tool tool);
// The tool of a grid column (1-10).
Tool column_tool(int column);

// The argument line for `unit` and `column`: each string preceded by one
// blank, and a closing blank.
std::string build_arguments(const ShellState& state, const UnitNode& unit, int column);

class ToolRunner {
 public:
  ToolRunner(dos::ProcessRunner& runner, dos::FileSystem& fs, const dos::Environment& env)
      : runner_(runner), fs_(fs), env_(env) {}
  // Runs the tool with the argument line through the command interpreter.
  // A tool that cannot be started leaves no marker: it counts as done.
  void run_tool(Tool tool, const std::string& arguments);
  // An interactive prompt; returns when the user leaves it.
  void run_command_interpreter();
  // True when the tool left no marker file; the marker is deleted unless
  // `keep_marker`.
  bool tool_ok(bool keep_marker);

 private:
  dos::ProcessRunner& runner_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
};

}  // namespace kel
