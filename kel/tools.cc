/*
 * Turns a grid cell into a command line and runs it. column_tool() picks the tool,
 * build_arguments() lists the unit's names, extensions and directories, and run_tool() joins both
 * into one line for the process runner. The outcome is read afterwards by tool_ok() from a marker
 * file, not from an exit status.
 */
#include "kel/tools.h"

#include <string_view>

namespace kel {

namespace {

// Seven characters per name, in the order of the Tool enumerators: use is number 8, so its name
// starts at offset 56. A change to either must keep both in step.
constexpr std::string_view kToolNames =
    "keleditkelformkelcompkellinkkelexeckelmakekelprntkelviewkelusebkelusr1kelusr2kelusr3";

}  // namespace

std::string tool_name(Tool tool) { return std::string(kToolNames.substr(7 * static_cast<size_t>(tool), 7)); }

Tool column_tool(int column) {
  switch (column) {
    case kSpecEdit:
    case kBodyEdit:
      return Tool::edit;
    case kSpecFormat:
    case kBodyFormat:
      return Tool::format;
    case kSpecCompile:
    case kBodyCompile:
      return Tool::compile;
    case kLink:
      return Tool::link;
    case 8:
      return Tool::user1;
    case 9:
      return Tool::user2;
    default:
      return Tool::user3;
  }
}

std::string build_arguments(const ShellState& state, const UnitNode& u, int column) {
  const Configuration& c = state.config;
  std::vector<const std::string*> parts;
  if (column <= kSpecCompile)
    parts = {&u.name, &u.spec_file, &c.spec_ext, &u.spec_dir, &u.extra_1, &u.extra_2, &u.extra_3};
  else if (column <= kLink)
    parts = {&u.name, &u.body_file, &c.body_ext, &u.body_dir, &u.extra_1, &u.extra_2, &u.extra_3};
  else
    parts = {&u.name,     &u.spec_file, &c.spec_ext, &u.body_file, &c.body_ext,
             &u.spec_dir, &u.body_dir,  &u.extra_1,  &u.extra_2,   &u.extra_3};
  std::string line;
  for (const std::string* part : parts) line += " " + *part;
  return line + " ";
}

void ToolRunner::run_tool(Tool tool, const std::string& arguments) {
  runner_.run_command_line(tool_name(tool) + arguments);
}

void ToolRunner::run_command_interpreter() {
  if (auto comspec = env_.get("COMSPEC"); comspec && !comspec->empty())
    runner_.run(*comspec, {});
  else
    runner_.run_interactive_shell();
}

bool ToolRunner::tool_ok(bool keep_marker) {
  auto marker = fs_.open(kMarkerFile, dos::Access::read);
  if (!marker) return true;
  (*marker)->close();
  // The file is closed and its handle dropped before the remove, since some systems refuse to
  // delete an open file.
  marker->reset();
  if (!keep_marker) fs_.remove(kMarkerFile);
  return false;
}

}  // namespace kel
