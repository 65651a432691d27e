/*
 * Builds an editing session out of its parts and runs the command loop. Each pass redraws the
 * screen, reads a key, collects a numeric argument and hands both to run_key, which runs the bound
 * command or inserts the character. Commands reach the parts through the editor's public
 * references, which alias members of the one Parts object. this_flags and last_flags carry what
 * one command tells the next. start must have succeeded before run, because every pass works on
 * the current window and buffer.
 */
#include "quill/editor.h"

#include <algorithm>
#include <new>

#include "dos/pause.h"
#include "quill/bindings.h"
#include "quill/cipher.h"
#include "quill/commands.h"
#include "quill/display.h"
#include "quill/file_io.h"
#include "quill/keyboard.h"
#include "quill/keycode.h"
#include "quill/macro.h"
#include "quill/macro_language.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/screen_layout.h"
#include "quill/search.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr int kArgumentMax = 32767;

bool is_digit_key(uint16_t key) { return key >= '0' && key <= '9'; }

// Stops at the maximum instead of overflowing: 3276 followed by 8 would be 32768 and becomes
// 32767.
int grow_argument(int n, int digit) { return std::min(kArgumentMax, n * 10 + digit); }

}  // namespace

// The parts in the order they are built, each after the parts it works
// with, but for the display: the keyboard, built before it, updates it.
struct Editor::Parts {
  // Members are built in the order they are declared below, not in the order of this list. The
  // keyboard receives a reference to a display that does not exist yet, so its constructor must
  // not use it.
  Parts(dos::Screen& screen, dos::KeySource& keys, const dos::Charset& charset)
      : layout(layout_for(screen.rows(), screen.cols())),
        messages(screen, layout, charset),
        windows(messages),
        text(windows, messages, charset),
        bindings(messages),
        keyboard(keys, charset, bindings, display),
        display(screen, layout, windows, text, messages, keyboard) {}

  ScreenLayout layout;
  MessageLine messages;
  Windows windows;
  Text text;
  Bindings bindings;
  Keyboard keyboard;
  Display display;
  MacroLanguage macro_language;
  SearchState search;
  Cipher cipher;
};

Editor::Editor(dos::Screen& screen, dos::KeySource& keys, dos::FileSystem& files, dos::Environment& env,
               dos::ProcessRunner& processes)
    : charset(dos::charset_setting(env)),
      parts_(std::make_unique<Parts>(screen, keys, charset)),
      windows(parts_->windows),
      text(parts_->text),
      bindings(parts_->bindings),
      keyboard(parts_->keyboard),
      display(parts_->display),
      messages(parts_->messages),
      macro_language(parts_->macro_language),
      search(parts_->search),
      cipher(parts_->cipher),
      pause_on_terminal([](std::string_view prompt) { dos::wait_for_key_on_terminal(prompt); }),
      screen_(screen),
      files_(files),
      env_(env),
      processes_(processes) {
  // The callback holds a bare pointer to this editor, so the key source must not call it once the
  // editor is gone.
  keys.on_hang_up([this] { save_on_hang_up(*this); });
  // Too small a terminal shows nothing, so only the abort key is taken.
  keys.keys_while_too_small([](dos::PcKey key) { return key == dos::PcKey::character(0x07); });
  bindings.install_defaults();
}

// Defined here because the unique_ptr can only delete Parts where that type is complete.
Editor::~Editor() = default;

bool Editor::start(const std::string& first_buffer) {
  EditBuffer* first = text.find_buffer(first_buffer, true, 0);
  text.list_buffer = text.find_buffer("[List]", true, BUF_INVISIBLE);
  if (!first || !text.list_buffer) return false;
  // Leaves a row for the mode line above the last row: a last_row of 24 gives 23 text rows.
  return windows.open_first(*first, display.layout().last_row - 1);
}

// Running out of memory ends only the command at hand; other exceptions leave the loop.
// exit_status is looked at between commands, so a command that sets it still finishes.
int Editor::run() {
  while (!exit_status) {
    try {
      run_one_command();
    } catch (const std::bad_alloc&) {
      messages.write("Out of memory");
    }
  }
  return *exit_status;
}

uint16_t Editor::read_command_key() {
  if (macro_language.executing_line) {
    std::string name;
    next_argument(*this, name);
    return text_to_key(name);
  }
  const uint16_t key = keyboard.read_key();
  if (key == keyboard.meta_key || key == keyboard.ctlx_key) {
    uint16_t next = keyboard.read_key();
    // Letters after a prefix are folded to upper case, so ^X c and ^X C reach the same binding.
    if (next >= 'a' && next <= 'z') next = static_cast<uint16_t>(next - 32);
    return static_cast<uint16_t>(next | (key == keyboard.meta_key ? KEY_META : KEY_CTLX));
  }
  return key;
}

void Editor::run_one_command() {
  // run_key overwrites last_flags, so the value is put back to keep this extra key from breaking
  // the link between two user commands.
  const uint8_t saved = last_flags;
  run_key(KEY_META | KEY_SPEC | 'C', false, 1);
  last_flags = saved;

  display.update(false);
  uint16_t key = read_command_key();
  // A message stays up until the next key arrives.
  if (messages.present()) {
    messages.erase();
    display.update(false);
  }
  bool f = false;
  int n = 1;
  // Meta with a digit or '-' starts an argument. Meta-'-' then 5 first sets sign to -1, then n to
  // 5, and ends as -5. A '-' after a digit or another '-' ends the argument and is taken as the
  // command key.
  if ((key & ~0xFF) == KEY_META && (is_digit_key(key & 0xFF) || (key & 0xFF) == '-')) {
    f = true;
    n = 0;
    int sign = 1;
    key &= 0xFF;
    while (is_digit_key(key) || key == '-') {
      if (key == '-') {
        if (n != 0 || sign != 1) break;
        sign = -1;
      } else {
        n = grow_argument(n, key - '0');
      }
      if (n == 0 && sign == -1) {
        messages.write("Arg:");
      } else {
        messages.write("Arg: %d", {n * sign});
      }
      key = read_command_key();
    }
    n *= sign;
  }
  if (key == keyboard.repeat_key) {
    f = true;
    n = 4;
    // 0 until a digit or '-' is typed, then 1 or -1. The first digit replaces the starting 4,
    // while later ones append.
    int sign = 0;
    messages.write("Arg: 4");
    for (;;) {
      key = read_command_key();
      if (key == keyboard.repeat_key) {
        // Each further press multiplies by 4 in 16 bits. From 16384 the product 65536 wraps to 0,
        // and the count restarts at 1.
        const int16_t product = static_cast<int16_t>(n * 4);
        n = (product <= 0 && n > 0) ? 1 : product;
      } else if (key == '-') {
        if (sign != 0) break;
        n = 0;
        sign = -1;
      } else if (is_digit_key(key)) {
        if (sign == 0) {
          n = 0;
          sign = 1;
        }
        n = grow_argument(n, key - '0');
      } else {
        break;
      }
      messages.write("Arg: %d", {sign == -1 ? (n == 0 ? -1 : -n) : n});
    }
    // A '-' without digits counts as -1.
    if (sign == -1) n = n == 0 ? -1 : -n;
  }
  run_key(key, f, n);
}

int Editor::run_key(uint16_t key, bool f, int n) {
  if (Command command = bindings.binding_of(key)) {
    // Cleared first, so that last_flags afterwards holds only what this command set.
    this_flags = 0;
    const int result = command(*this, f, n);
    last_flags = this_flags;
    return result;
  }
  EditWindow& w = windows.current();
  EditBuffer& b = windows.current_buffer();
  // A space typed beyond the fill column runs the wrap binding before the space itself goes in.
  if (key == ' ' && (b.modes & kModeWrap) && text.fill_column > 0 && n >= 0 &&
      text.column_of(b, w.dot_line, w.dot_offset) > text.fill_column && !(b.modes & kModeView))
    run_key(KEY_META | KEY_SPEC | 'W', false, 1);
  if ((key >= 32 && key <= 126) || (key >= 128 && key <= 254)) {
    // A zero count succeeds without inserting; a negative one fails.
    if (n <= 0) {
      last_flags = 0;
      return n == 0 ? TRUE : FALSE;
    }
    this_flags = 0;
    const std::string typed = keyboard.typed_character(key);
    // Overwriting deletes one character before the insert, whatever n is. A tab is kept until the
    // offset is the last before a multiple of 8: at offset 3 the text goes in ahead of it, at
    // offset 7 the tab is replaced.
    if ((b.modes & kModeOver) && w.dot_offset < b.line_length(w.dot_line) &&
        (b.text.at(w.dot_line + w.dot_offset) != '\t' || w.dot_offset % 8 == 7))
      text.delete_chars(static_cast<long long>(text.char_at(b, w.dot_line, w.dot_offset).length), false);
    int result;
    if ((b.modes & kModeCMode) && (key == '}' || key == '#')) {
      result = insert_c_character(*this, static_cast<char>(key), n);
    } else if (typed.size() == 1) {
      result = text.linsert(n, static_cast<char>(key));
    } else {
      result = TRUE;
      // A character of several bytes goes in as a whole run, n times, stopping at the first
      // failure.
      for (int i = 0; i < n && result == TRUE; ++i) result = text.insert_run(typed);
    }
    if ((b.modes & kModeCMode) && (key == '}' || key == ')' || key == ']'))
      show_matching_fence(*this, static_cast<char>(key));
    // Counts keys, not copies: one key with an argument of 10 takes 1 off.
    if ((b.modes & kModeAsave) && --acount <= 0) {
      display.update(false);
      save_file(*this);
      acount = asave;
    }
    last_flags = this_flags;
    return result;
  }
  display.beep();
  messages.write("[Key not bound]");
  last_flags = 0;
  return FALSE;
}

int Editor::switch_buffer(EditBuffer& b) {
  windows.detach(windows.current());
  // read_file_into takes no buffer argument, so b has to be current before its file is read. The
  // read's result is not passed on, and b counts as active either way.
  windows.set_current_buffer(b);
  if (!b.active) {
    read_file_into(*this, b.file_name);
    b.dot_line = b.first_line();
    b.dot_offset = 0;
    b.active = true;
  }
  windows.attach(windows.current(), b);
  return TRUE;
}

int Editor::clear_buffer(EditBuffer& b) {
  // Invisible buffers are emptied without asking. Any answer but TRUE is returned as it is, and
  // the text stays.
  if (!(b.flags & BUF_INVISIBLE) && (b.flags & BUF_CHANGED)) {
    const int answer = prompt_yes_no(*this, "Discard changes");
    if (answer != TRUE) return answer;
  }
  text.clear(b);
  return TRUE;
}

int Editor::destroy_buffer(EditBuffer& b) {
  // Callers have to take the buffer out of every window first, as the pipe command does.
  if (b.window_count > 0) {
    messages.write("Buffer is being displayed");
    return FALSE;
  }
  const int cleared = clear_buffer(b);
  if (cleared != TRUE) return cleared;
  text.remove_buffer(b);
  return TRUE;
}

int Editor::refuse_restricted() {
  display.beep();
  messages.write("[That command is RESTRICTED]");
  return FALSE;
}

}  // namespace quill
