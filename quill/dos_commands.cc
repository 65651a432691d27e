// The help file and the commands that hand the screen to the host: an
// interactive shell, one command, a command whose output is shown in a
// buffer, and a filter the current buffer is passed through.
#include "quill/dos_commands.h"

#include <array>

#include "dos/process.h"
#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/file_io.h"
#include "quill/macro_language.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr size_t kCommandReplySize = 256;  // 255 characters
constexpr const char* kHelpFile = "quill.hlp";
constexpr const char* kFilterInput = "fltinp";
constexpr const char* kFilterOutput = "fltout";
constexpr std::array<const char*, 5> kBuiltInDirectories = {"\\sys\\public\\", "\\usr\\bin\\", "\\bin\\", "\\", ""};

bool readable(dos::FileSystem& files, const std::string& name) {
  auto file = files.open(name, dos::Access::read);
  if (!file) return false;
  (*file)->close();
  return true;
}

// A file name as one word of a /bin/sh command line, whatever it holds.
std::string shell_word(dos::FileSystem& files, const std::string& name) {
  auto host = files.host_path(name);
  const std::string& path = host ? *host : name;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Gives the terminal to `run` and takes it back. The whole screen is drawn
// again at once, so a message the command gives afterwards stays visible.
template <typename Run>
void with_screen_released(Editor& e, int cursor_row, Run run) {
  e.display.move_cursor(cursor_row, 0);
  e.display.flush();
  e.screen().suspend();
  run();
  e.screen().resume();
  e.display.garble();
  e.display.update(true);
}

int run_user_command(Editor& e, const std::string& command) {
  with_screen_released(e, e.display.layout().last_row - 1, [&] { e.processes().run_shell_command(command); });
  return TRUE;
}

}  // namespace

std::optional<std::string> find_on_path(dos::FileSystem& files, const dos::Environment& env, const std::string& name,
                                        bool use_home) {
  if (use_home) {
    if (auto home = env.get("HOME")) {
      const std::string candidate = *home + "/" + name;
      if (readable(files, candidate)) return candidate;
    }
  }
  for (const std::string& directory : dos::path_directories(env)) {
    const std::string candidate = directory + "/" + name;
    if (readable(files, candidate)) return candidate;
  }
  for (const char* directory : kBuiltInDirectories) {
    const std::string candidate = directory + name;
    if (readable(files, candidate)) return candidate;
  }
  return std::nullopt;
}

// The help file along the search path, else where an installation puts it:
// beside the program (a shell's installation directory) or in the kit's
// share/korvex beside the program's bin.
namespace {

std::optional<std::string> find_help_file(dos::FileSystem& files, const dos::Environment& env) {
  if (auto found = find_on_path(files, env, kHelpFile, false)) return found;
  const auto program_directory = dos::running_program_directory();
  if (!program_directory) return std::nullopt;
  for (const std::string& directory : {*program_directory, *program_directory + "/../share/korvex"}) {
    const std::string candidate = directory + "/" + kHelpFile;
    if (readable(files, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

int cmd_help(Editor& e, bool, int) {
  EditBuffer* existing = e.text.find_buffer(kHelpFile, false, 0);
  std::optional<std::string> found;
  if (!existing) {
    found = find_help_file(e.files(), e.environment());
    if (!found) {
      e.messages.write("[Help file is not online]");
      return FALSE;
    }
  }
  if (e.windows.split_current(false, 1) != TRUE) return FALSE;
  if (existing) {
    if (e.switch_buffer(*existing) != TRUE) return FALSE;
  } else if (find_file(e, *found) == FALSE) {
    return FALSE;
  }
  e.windows.current_buffer().modes |= kModeView;
  e.windows.current_buffer().flags |= BUF_INVISIBLE;
  e.windows.mark_all_mode_lines();
  return TRUE;
}

int cmd_i_shell(Editor& e, bool, int) {
  if (e.restricted_mode) return e.refuse_restricted();
  with_screen_released(e, e.display.layout().last_row, [&] { e.processes().run_interactive_shell(); });
  return TRUE;
}

int cmd_shell_command(Editor& e, bool, int) {
  if (e.restricted_mode) return e.refuse_restricted();
  std::string line;
  const int status = prompt_reply(e, "!", line, kCommandReplySize);
  if (status != TRUE) return status;
  with_screen_released(e, e.display.layout().last_row - 1, [&] {
    e.processes().run_shell_command(line);
    // A command run from a macro line does not wait for the user.
    if (!e.macro_language.executing_line) e.pause_on_terminal("\r\n\n[End]");
  });
  return TRUE;
}

int cmd_pipe_command(Editor& e, bool, int) {
  if (e.restricted_mode) return e.refuse_restricted();
  const std::string output = e.environment().get("TMP").value_or("command");
  std::string line;
  const int status = prompt_reply(e, "@", line, kCommandReplySize);
  if (status != TRUE) return status;
  if (EditBuffer* old = e.text.find_buffer("command", false, 0)) {
    if (old->window_count > 0) {
      // The window kept must not be one showing the old output, or the
      // buffer could never go (a second pipe from the output window).
      if (&e.windows.current_buffer() == old) {
        for (auto& w : e.windows.list()) {
          if (w->buffer != old) {
            e.windows.select(*w);
            break;
          }
        }
      }
      cmd_delete_other_windows(e, false, 1);
    }
    if (e.destroy_buffer(*old) != TRUE) return FALSE;
  }
  run_user_command(e, line + " >>" + shell_word(e.files(), output));
  if (!readable(e.files(), output)) return FALSE;
  if (e.windows.split_current(false, 1) != TRUE) return FALSE;
  if (find_file(e, output) == FALSE) return FALSE;
  e.windows.current_buffer().modes |= kModeView;
  e.windows.mark_all_mode_lines();
  e.files().remove(output);
  return TRUE;
}

int cmd_filter_buffer(Editor& e, bool, int) {
  if (e.restricted_mode) return e.refuse_restricted();
  if (e.text.in_view()) return e.text.refuse_in_view();
  std::string line;
  const int status = prompt_reply(e, "#", line, kCommandReplySize);
  if (status != TRUE) return status;
  EditBuffer& b = e.windows.current_buffer();
  const std::string file_name = b.file_name;
  b.file_name = kFilterInput;
  if (write_buffer_to(e, kFilterInput) != TRUE) {
    e.messages.write("[Cannot write filter file]");
    b.file_name = file_name;
    return FALSE;
  }
  run_user_command(e, line + " <" + kFilterInput + " >" + kFilterOutput);
  auto finish = [&](int result) {
    b.file_name = file_name;
    e.files().remove(kFilterInput);
    e.files().remove(kFilterOutput);
    return result;
  };
  // Without an output file the buffer keeps its text: reading a missing
  // file would leave it empty.
  if (!readable(e.files(), kFilterOutput) || read_file_into(e, kFilterOutput) != TRUE) {
    e.messages.write("[Execution failed]");
    return finish(FALSE);
  }
  e.text.touched(WIN_MODE);
  return finish(TRUE);
}

}  // namespace quill
