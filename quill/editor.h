// The editor's state: buffers, windows, the kill buffer, the virtual screen,
// the key bindings and the keyboard macro. One Editor runs one session; the
// host services (screen, keys, files, environment) are passed in, so tests
// drive it through a headless screen and scripted keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "dos/text.h"
#include "dos/utf8.h"
#include "quill/buffer.h"
#include "quill/cipher.h"
#include "quill/command.h"
#include "quill/keycode.h"
#include "quill/line_store.h"
#include "quill/search.h"
#include "quill/window.h"

namespace quill {

// What the keyboard macro is doing: get_char plays its keys back, or
// records the keys it reads.
enum class MacroState { stopped, playing, recording };

struct KeyBinding {
  uint16_t key;
  Command command;
};
constexpr size_t kBindingSlots = 256;

// One row of the virtual screen.
enum RowFlag : uint8_t { ROW_CHANGED = 0x01, ROW_EXTENDED = 0x02, ROW_COLOR = 0x10 };
struct ScreenRow {
  uint8_t flags = ROW_CHANGED;
  uint8_t fg = 7, bg = 0;
  uint8_t requested_fg = 7, requested_bg = 0;
  std::string text;
  // Per column, a character shown in place of the byte in `text` (0: the
  // byte's CP437 glyph); used in the UTF-8 text mode.
  std::vector<char32_t> unicode;
};

// An argument of message_write: a number or a string.
struct MessageArg {
  MessageArg(long long v) : number(v) {}
  MessageArg(int v) : number(v) {}
  MessageArg(long v) : number(v) {}
  MessageArg(unsigned long v) : number(static_cast<long long>(v)) {}
  MessageArg(unsigned v) : number(v) {}
  MessageArg(const char* s) : text(s), is_text(true) {}
  MessageArg(std::string_view s) : text(s), is_text(true) {}
  MessageArg(const std::string& s) : text(s), is_text(true) {}
  long long number = 0;
  std::string_view text;
  bool is_text = false;
};
// The message-line formatter: %d %o %x %D %s %f, "%" before anything else
// writes that character.
std::string format_message(std::string_view format, std::initializer_list<MessageArg> args);

// Display-column of a text prefix: tabs to the next multiple of 8, control
// characters (below 32, and 127) two columns.
int advance_column(int column, unsigned char c);
// The same for one character of text: in the UTF-8 text mode a character
// beyond ASCII takes its cells on the screen (a wide one two).
int advance_column(int column, dos::TextChar c);

// The state of the macro language between and during command lines.
struct UserVariable {
  std::string name;  // empty: a free slot
  std::optional<std::string> value;
};
constexpr size_t kUserVariables = 100;

struct MacroLanguage {
  // While set, prompts take the next argument of `command_rest`.
  bool executing_line = false;
  std::string command_rest;
  int skip_depth = 0;
  std::string goto_label;
  bool storing_macro = false;
  std::string store_buffer;  // the name of the buffer being stored into
  std::array<UserVariable, kUserVariables> user_variables;
  bool debug = false;
  bool status = true;
  int16_t seed = 0;
  std::string palette;
  bool flicker = false;
  std::string adapter = "CGA";
  // Buffers and files being run inside each other.
  int run_depth = 0;
};

struct StartOptions {
  bool restricted = false;
};

class Editor {
 public:
  Editor(dos::Screen& screen, dos::KeySource& keys, dos::FileSystem& files, dos::Environment& env,
         dos::ProcessRunner& processes);

  // Creates "main", "[List]" and the first window; false when they cannot
  // be allocated (the editor then exits with 1).
  bool start(const std::string& first_buffer = "main");
  // Runs the main loop until a command asks to leave; returns the exit
  // status. A test's key script running out ends it with ScriptExhausted.
  int run();
  // One pass of the main loop: read a command key with its argument, run it.
  void run_one_command();
  std::optional<int> exit_status;

  // ---- text store (lines, buffers, windows, kill buffer) ----
  std::vector<std::unique_ptr<EditBuffer>> buffer_list;
  std::vector<std::unique_ptr<EditWindow>> window_list;
  EditWindow* current_window = nullptr;
  EditBuffer* current_buffer = nullptr;
  EditBuffer* list_buffer = nullptr;
  uint16_t global_modes = 0;
  std::string kill_text;
  uint8_t this_flags = 0, last_flags = 0;
  int goal_column = 0;
  int fill_column = 72;
  int soft_tab_size = 0;
  bool restricted_mode = false;

  int refuse_in_view();
  int refuse_restricted();
  bool in_view() const { return current_buffer->modes & kModeView; }
  void buffer_touched(uint8_t flag);
  int linsert(long n, char c);
  // Inserts text holding no line end at dot, as linsert does.
  int insert_run(std::string_view run);
  int insert_newline();
  int delete_chars(long long n, bool to_kill);
  int join_next_line();
  void line_free(EditBuffer& buffer, LinePos line);
  void kill_clear();
  bool kill_append(char c);
  bool kill_append_text(std::string_view text);
  EditBuffer* find_buffer(std::string_view name, bool create, uint8_t flags);
  int clear_buffer(EditBuffer& buffer);
  int switch_buffer(EditBuffer& buffer);
  int destroy_buffer(EditBuffer& buffer);
  bool any_changed_buffer() const;
  int yank(bool f, int n);
  // Makes `window` current (its buffer becomes the current buffer).
  void select_window(EditWindow& window);
  // The window stops showing its buffer (saving dot and mark into it when
  // no other window shows it).
  void detach_window(EditWindow& window);
  void attach_window(EditWindow& window, EditBuffer& buffer);
  int split_current_window(bool f, int n);
  // The window save-window remembered.
  const EditWindow* saved_window = nullptr;
  int delete_window();
  void mark_all_mode_lines();
  // Characters of text: KXCHARSET=UTF-8 reads a line's bytes as UTF-8, so
  // motion, deletion and columns go by whole sequences; else every byte is
  // a character as on DOS.
  dos::Charset charset = dos::Charset::cp437;
  // The character at `offset` of a line (before its end).
  dos::TextChar char_at(const EditBuffer& buffer, LinePos line, size_t offset) const;
  // The offset where the character ending at `offset` starts (0 at 0).
  size_t char_start_before(const EditBuffer& buffer, LinePos line, size_t offset) const;
  // The bytes from dot that hold `n` characters, a line end counting one;
  // characters past the end of the buffer count one each, so that a
  // deletion there fails as it does by bytes.
  long long bytes_for_chars(long long n) const;
  // Motion with a goal column.
  int column_of(const EditBuffer& buffer, LinePos line, size_t offset) const;
  size_t offset_for_column(const EditBuffer& buffer, LinePos line, int column) const;
  void out_of_memory(size_t bytes);

  // ---- display ----
  int row_limit = 42;
  int last_row = 24;
  int col_limit = 80;
  int cols = 80;
  int margin = 8;
  int scroll_size = 64;
  int pause = 200;
  bool screen_garbled = true;
  bool message_present = false;
  bool echo_messages = true;  // $discmd
  bool echo_input = true;     // $disinp
  uint8_t global_fg = 7, global_bg = 0;
  int cursor_row = 0, cursor_col = 0, left_bound = 0;
  int update_screen(bool force);
  void frame_window(EditWindow& window);
  void draw_mode_line(EditWindow& window);
  void move_cursor(int row, int col);
  void message_erase();
  void message_write(std::string_view format, std::initializer_list<MessageArg> args = {});
  void message_force(std::string_view format, std::initializer_list<MessageArg> args = {});
  // Writes characters on the message line at the cursor (prompt echo).
  void message_put(std::string_view text);
  void message_backspace(int cells);
  void beep() { screen_.bell(); }
  void screen_tidy();
  int change_screen_size(int n);
  int change_screen_width(int n);
  void flush();

  // ---- keys, bindings, prompts, macros ----
  uint16_t meta_key = ctrl('[');
  uint16_t ctlx_key = ctrl('X');
  uint16_t repeat_key = ctrl('U');
  uint16_t abort_key = ctrl('G');
  uint16_t quote_key = ctrl('Q');
  std::vector<KeyBinding> bindings;
  MacroState macro_state = MacroState::stopped;
  std::vector<uint16_t> macro_keys;
  size_t macro_play = 0;
  int macro_repeat = 0;
  int last_key = 0;
  int acount = 256, asave = 256;

  int get_char();
  // Makes `c` the next character get_char returns (a key that ended a
  // search and is then run as a command).
  void push_back_char(int c) { pushed_back_.push_back(c); }
  bool type_ahead();
  // The text a self-inserting key types: the key's byte, and in the UTF-8
  // text mode the rest of the character it starts.
  std::string typed_character(uint16_t key);
  // True when the user pressed the abort key while long work (a macro)
  // runs. Looks at the keyboard only now and then, so it costs little; keys
  // typed before the abort key, or instead of it, are kept for later.
  bool abort_requested();
  uint16_t read_key();
  uint16_t read_command_key();
  int run_key(uint16_t key, bool f, int n);
  Command binding_of(uint16_t key) const;
  int bind_key(uint16_t key, Command command);
  int unbind_key(uint16_t key);
  static Command find_command_by_name(std::string_view name);
  static const char* name_of(Command command);
  Command read_command_name();
  int prompt_string(std::string_view prompt, std::string& reply, size_t size, uint16_t terminator);
  int prompt_reply(std::string_view prompt, std::string& reply, size_t size) {
    return prompt_string(prompt, reply, size, ctrl('J'));
  }
  int prompt_yes_no(std::string_view question);
  int abort_command();
  MacroLanguage macro_language;
  int build_binding_list(const std::string* apropos);

  // ---- search and replace ----
  SearchState search;
  int read_pattern(std::string_view prompt, std::string& pattern, bool is_search);
  int prepare_pattern();
  // One scan from dot; on success dot moves and WIN_MOVE is set.
  bool scan(bool reverse, bool leave_at_end);
  int search_command(bool reverse, int n, bool prompt);
  int replace_command(bool query, bool f, int n);
  int incremental_search(int n);

  // ---- files ----
  Cipher cipher;
  bool crypt_active = false;
  int prepare_crypt();
  int read_file_into(const std::string& name);
  int find_file(std::string name);
  int insert_file_lines(const std::string& name);
  int write_buffer_to(const std::string& name);
  // Hands the buffer's bytes as a file holds them to `take` in blocks, until
  // it returns false; the lines handed.
  long long file_text_blocks(const EditBuffer& b, const std::function<bool(const std::string&)>& take);
  void save_on_hang_up();
  int save_file();
  int set_encryption_key();
  static std::string buffer_name_from_file(std::string_view file_name);
  void make_name_unique(std::string& name) const;
  // Asks for a file name; returns the reply result.
  int prompt_file_name(std::string_view prompt, std::string& name) { return prompt_reply(prompt, name, kFileNameMax + 1); }

  dos::Screen& screen() { return screen_; }
  dos::FileSystem& files() { return files_; }
  dos::Environment& environment() { return env_; }
  dos::ProcessRunner& processes() { return processes_; }
  // Shows `prompt` on the terminal while the screen is given back and waits
  // for the user (after a shell command); tests replace it.
  std::function<void(std::string_view prompt)> pause_on_terminal;

  // Window of a position: rows between top line and `line` (-1 when the
  // line is not within `limit` lines of the top).
  int rows_to(const EditWindow& window, LinePos line, int limit) const;

 private:
  template <typename F>
  void for_each_window_on(const EditBuffer* buffer, F f) {
    for (auto& w : window_list)
      if (w->buffer == buffer) f(*w);
  }
  void draw_line_row(int row, const EditBuffer& buffer, LinePos line, int start_column, const EditWindow& w);
  void blank_row(int row, const EditWindow& w);
  void write_row(int row);
  void put_virtual(int row, int& column, int tab_offset, unsigned char c);
  void put_virtual_char(int row, int& column, int tab_offset, dos::TextChar c);
  void set_virtual(int row, int column, char ch, char32_t unicode = 0);
  void put_dollar(int row, int column);
  void reindex_bindings();
  bool sequence_byte_waiting() const;
  void install_default_bindings();
  int read_file_lines(LinePos insert_at, bool append_at_end, long long& count, bool& funny);

  dos::Screen& screen_;
  dos::KeySource& keys_;
  dos::FileSystem& files_;
  dos::Environment& env_;
  dos::ProcessRunner& processes_;
  std::vector<ScreenRow> vscreen_;
  int pending_scan_ = -1;
  // The further bytes of a character typed in the UTF-8 text mode.
  std::string pending_bytes_;
  // An Alt+letter read as the Meta prefix: the letter comes next.
  int pending_meta_key_ = -1;
  // Keys taken from the keyboard by abort_requested, in the order typed.
  std::deque<dos::PcKey> typed_ahead_;
  unsigned abort_polls_ = 0;
  int message_col_ = 0;
  std::vector<int> pushed_back_;
  std::vector<int16_t> binding_index_;  // key code -> index in bindings, -1 when unbound
};

}  // namespace quill
