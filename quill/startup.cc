#include "quill/startup.h"

#include <cctype>
#include <cstdlib>

#include "quill/commands.h"
#include "quill/dos_commands.h"
#include "quill/macro.h"

namespace quill {

int run_startup_file(Editor& e, const std::string& name) {
  const auto found = find_on_path(e.files(), e.environment(), name.empty() ? "quill.rc" : name, true);
  if (!found) return TRUE;
  return run_file(e, *found);
}

void apply_command_line(Editor& e, const std::vector<std::string>& args) {
  bool view = false;
  bool go = false, search = false;
  bool startup_done = false;
  int goto_line = 0;
  std::string key;
  EditBuffer* first = nullptr;
  e.message_force("");
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string rest = arg.substr(2);
      switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'e': view = false; break;
        case 'v': view = true; break;
        case 'g': go = true; goto_line = std::atoi(rest.c_str()); break;
        case 's':
          search = true;
          e.search.search_pattern = rest.substr(0, 127);
          e.search.reversed_pattern = std::string(e.search.search_pattern.rbegin(), e.search.search_pattern.rend());
          break;
        case 'k': key = rest.substr(0, 127); break;
        case 'r': e.restricted_mode = true; break;
        default: break;
      }
      continue;
    }
    if (!arg.empty() && arg[0] == '@') {
      if (run_startup_file(e, arg.substr(1)) == TRUE) startup_done = true;
      continue;
    }
    std::string name = Editor::buffer_name_from_file(arg);
    e.make_name_unique(name);
    EditBuffer* b = e.find_buffer(name, true, 0);
    if (!b) continue;
    b->file_name = arg;
    b->active = false;
    if (view) b->modes |= MODE_VIEW;
    if (!key.empty()) {
      b->modes |= MODE_CRYPT;
      b->crypt_key = key;
    }
    if (!first) first = b;
  }
  if (!startup_done) run_startup_file(e, "");
  if (first) {
    EditBuffer* main_buffer = e.find_buffer("main", false, 0);
    e.switch_buffer(*first);
    if (main_buffer && main_buffer != first) e.destroy_buffer(*main_buffer);
  }
  if (go && search) {
    e.update_screen(false);
    e.message_write("[Can not search and goto at the same time!]");
  } else if (go) {
    if (cmd_goto_line(e, true, goto_line) != TRUE) {
      e.update_screen(false);
      e.message_write("[Bogus goto argument]");
    }
  } else if (search) {
    if (cmd_hunt_forward(e, false, 1) != TRUE) e.update_screen(false);
  }
}

}  // namespace quill
