#include "quill/startup.h"

#include <cctype>
#include <cstdlib>

#include "quill/commands.h"
#include "quill/display.h"
#include "quill/dos_commands.h"
#include "quill/editor.h"
#include "quill/file_io.h"
#include "quill/macro.h"
#include "quill/message_line.h"
#include "quill/search.h"
#include "quill/text.h"

namespace quill {

namespace {

// A start-up file can run any command, shell commands too: one that lies in
// the current directory (someone else's folder, perhaps) runs only when the
// user allows it with this setting.
constexpr const char* kLocalStartupSetting = "KXQUILL_LOCALRC";
constexpr const char* kLocalStartupSkipped = "[quill.rc here not run: KXQUILL_LOCALRC=1 runs it]";

// True for a name found relative to the current directory (no root, no
// drive).
bool in_current_directory(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  return !(name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
}

// The default start-up file; `skipped` tells that one was found in the
// current directory but not allowed to run.
int run_default_startup_file(Editor& e, bool& skipped) {
  const auto found = find_on_path(e.files(), e.environment(), "quill.rc", true);
  if (!found) return TRUE;
  if (in_current_directory(*found) && e.environment().get(kLocalStartupSetting) != "1") {
    skipped = true;
    return TRUE;
  }
  return run_file(e, *found);
}

}  // namespace

int run_startup_file(Editor& e, const std::string& name) {
  if (name.empty()) {
    bool skipped = false;
    const int status = run_default_startup_file(e, skipped);
    if (skipped) e.messages.write(kLocalStartupSkipped);
    return status;
  }
  // A start-up file the user names is run wherever it is.
  const auto found = find_on_path(e.files(), e.environment(), name, true);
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
  e.messages.force("");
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
    std::string name = buffer_name_from_file(arg);
    make_name_unique(e.text, name);
    EditBuffer* b = e.text.find_buffer(name, true, 0);
    if (!b) continue;
    b->file_name = arg;
    b->active = false;
    if (view) b->modes |= kModeView;
    if (!key.empty()) {
      b->modes |= kModeCrypt;
      b->crypt_key = key;
    }
    if (!first) first = b;
  }
  bool local_startup_skipped = false;
  if (!startup_done) run_default_startup_file(e, local_startup_skipped);
  if (first) {
    EditBuffer* main_buffer = e.text.find_buffer("main", false, 0);
    e.switch_buffer(*first);
    if (main_buffer && main_buffer != first) e.destroy_buffer(*main_buffer);
  }
  // The notice follows the message of the first file, which stays.
  if (local_startup_skipped) {
    if (first)
      e.messages.put(std::string("  ") + kLocalStartupSkipped);
    else
      e.messages.write(kLocalStartupSkipped);
  }
  if (go && search) {
    e.display.update(false);
    e.messages.write("[Can not search and goto at the same time!]");
  } else if (go) {
    if (cmd_goto_line(e, true, goto_line) != TRUE) {
      e.display.update(false);
      e.messages.write("[Bogus goto argument]");
    }
  } else if (search) {
    if (cmd_hunt_forward(e, false, 1) != TRUE) e.display.update(false);
  }
}

}  // namespace quill
