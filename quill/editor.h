// One editing session: the parts of the editor wired together, the main
// loop that reads a command key with its argument and runs it, and the
// work on buffers that spans the parts. The host services (screen, keys,
// files, environment, processes) are passed in, so tests drive the editor
// through a headless screen and scripted keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "dos/utf8.h"
#include "quill/buffer.h"
#include "quill/command.h"

namespace quill {

class Bindings;
class Cipher;
class Display;
class Keyboard;
class MacroLanguage;
class MessageLine;
struct SearchState;
class Text;
class Windows;

class Editor {
 public:
  Editor(dos::Screen& screen, dos::KeySource& keys, dos::FileSystem& files, dos::Environment& env,
         dos::ProcessRunner& processes);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Creates "main", "[List]" and the first window; false when they cannot
  // be allocated (the editor then exits with 1).
  bool start(const std::string& first_buffer = "main");
  // Runs the main loop until a command asks to leave; returns the exit
  // status. A test's key script running out ends it with ScriptExhausted.
  int run();
  // One pass of the main loop: read a command key with its argument, run it.
  void run_one_command();
  // Runs the command bound to `key`; an unbound printing key inserts itself.
  int run_key(uint16_t key, bool f, int n);
  // A key with its Meta or ^X prefix folded in; while a command line runs,
  // the key named by its next argument.
  uint16_t read_command_key();
  std::optional<int> exit_status;

  // The current window shows `buffer`, which is read from its file first
  // when it has not been yet.
  int switch_buffer(EditBuffer& buffer);
  // Empties a buffer, asking first when that discards changes.
  int clear_buffer(EditBuffer& buffer);
  // Clears and forgets a buffer no window shows.
  int destroy_buffer(EditBuffer& buffer);
  int refuse_restricted();

  dos::Screen& screen() { return screen_; }
  dos::FileSystem& files() { return files_; }
  dos::Environment& environment() { return env_; }
  dos::ProcessRunner& processes() { return processes_; }

  // How a line's bytes make characters (KXCHARSET); the parts read it.
  dos::Charset charset;

 private:
  // The parts live here, so that a file using the editor includes the
  // headers of only the parts it uses.
  struct Parts;
  std::unique_ptr<Parts> parts_;

 public:
  Windows& windows;
  Text& text;
  Bindings& bindings;
  Keyboard& keyboard;
  Display& display;
  MessageLine& messages;
  MacroLanguage& macro_language;
  SearchState& search;
  // The cipher of the buffer being read or written, in use when
  // crypt_active is set.
  Cipher& cipher;
  bool crypt_active = false;

  // What the last command and the one running tell each other (CF_*), and
  // the column line motions keep.
  uint8_t this_flags = 0, last_flags = 0;
  int goal_column = 0;
  // Typed characters left before ASAVE mode saves ($acount), and the count
  // it starts again from ($asave).
  int acount = 256, asave = 256;
  // Set by -r: no shell commands, no other files.
  bool restricted_mode = false;
  // Shows `prompt` on the terminal while the screen is given back and waits
  // for the user (after a shell command); tests replace it.
  std::function<void(std::string_view prompt)> pause_on_terminal;

 private:
  dos::Screen& screen_;
  dos::FileSystem& files_;
  dos::Environment& env_;
  dos::ProcessRunner& processes_;
};

}  // namespace quill
