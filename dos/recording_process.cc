// A process runner for tests: records every call and answers it.
#include "dos/process.h"

namespace dos {

ExitStatus RecordingProcessRunner::answer(Call call) {
  // Recorded before the handler runs, so a handler that looks at calls finds the current one last.
  calls.push_back(call);
  if (handler) return handler(calls.back());
  // Without a handler every call counts as started and ended with code 0.
  return {true, 0, DosError::none};
}

ExitStatus RecordingProcessRunner::run(const std::string& program, const std::vector<std::string>& args) {
  return answer({Kind::program, program, args, {}});
}
ExitStatus RecordingProcessRunner::run_with_output(const std::string& program,
                                                   const std::vector<std::string>& args, const std::string& output) {
  return answer({Kind::program, program, args, output});
}
ExitStatus RecordingProcessRunner::run_command_line(const std::string& line) {
  // The line is kept whole in the program field, so a handler can match on it there.
  return answer({Kind::command_line, line, {}, {}});
}
ExitStatus RecordingProcessRunner::run_shell_command(const std::string& command) {
  return answer({Kind::shell_command, command, {}, {}});
}
// Nothing but the kind identifies this call.
ExitStatus RecordingProcessRunner::run_interactive_shell() { return answer({Kind::interactive_shell, "", {}, {}}); }

}  // namespace dos
