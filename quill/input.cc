// Keys, the main loop with its numeric arguments, the keyboard macro and
// the prompt line editor.
#include <algorithm>
#include <cstring>
#include <new>

#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/macro.h"

namespace quill {

namespace {

// Turns key presses, macro playback and pushed-back characters into one stream of characters,
// builds key codes from it and runs the command bound to each. The main loop reads a key, gathers
// a numeric argument if one is typed, and hands key and count to run_key, which runs a binding or
// inserts the character itself. The prompts read through the same stream, so a recorded macro can
// answer them. While a macro line is executing, keys, replies and command names come from the
// arguments of that line instead.
constexpr size_t kMacroKeys = 255;
constexpr int kArgumentMax = 32767;

bool is_digit_key(uint16_t key) { return key >= '0' && key <= '9'; }

// Since n never exceeds 32767 here, n * 10 + digit stays below 327680 and cannot overflow an int
// before it is clamped.
int grow_argument(int n, int digit) { return std::min(kArgumentMax, n * 10 + digit); }

// The key code of a character, or of an extended key (character 0) with its
// scan code.
uint16_t key_code(int c, int scan) {
  if (c == 0) {
    // Low scan codes move up by 64 and gain KEY_CTRL, so scan code 3 becomes KEY_SPEC, KEY_CTRL
    // and 67.
    if (scan < 32) return static_cast<uint16_t>(KEY_SPEC | KEY_CTRL | (scan + 64));
    return static_cast<uint16_t>(KEY_SPEC | scan);
  }
  if (c < 32) return static_cast<uint16_t>(KEY_CTRL | (c + 64));
  return static_cast<uint16_t>(c);
}

// The macro lines run between two looks at the keyboard for the abort key.
constexpr unsigned kAbortPollInterval = 32;

// A key turned back into the character it stands for in typed text.
int key_character(uint16_t key) {
  // The XOR undoes the 64 added by key_code: ^G is stored as 71 with KEY_CTRL and comes back as 7.
  if (key & KEY_CTRL) return (key & 0xFF) ^ 0x40;
  return key & 0xFF;
}

}  // namespace

int Editor::get_char() {
  // Pushed-back characters return before the recording step below, so a character read twice is
  // not recorded twice.
  if (!pushed_back_.empty()) {
    const int c = pushed_back_.back();
    pushed_back_.pop_back();
    return c;
  }
  if (macro_state == MacroState::playing) {
    // The repeat count drops only when a pass has run out. With a count of 3 it goes to 2 and 1,
    // each restarting the macro, then to 0, which ends it after three passes. An empty macro is
    // never restarted.
    if (macro_play >= macro_keys.size() && --macro_repeat >= 1 && !macro_keys.empty()) macro_play = 0;
    if (macro_play < macro_keys.size()) return macro_keys[macro_play++];
    macro_state = MacroState::stopped;
    update_screen(false);
  }
  int c;
  // An extended key takes two calls: the first returns its character and parks the scan code, and
  // the next returns the scan code before any new key is read.
  if (pending_scan_ >= 0) {
    c = pending_scan_;
    pending_scan_ = -1;
  } else if (!pending_bytes_.empty()) {
    c = static_cast<unsigned char>(pending_bytes_.front());
    pending_bytes_.erase(0, 1);
  } else {
    dos::PcKey key;
    if (!typed_ahead_.empty()) {
      key = typed_ahead_.front();
      typed_ahead_.pop_front();
    } else {
      key = keys_.read_key();
    }
    if (key.extended()) pending_scan_ = key.scan;
    c = key.ch;
    // A typed character is its UTF-8 bytes, one key each, so that macros
    // and the prompts take it as text.
    if (key.unicode && !key.extended() && charset == dos::Charset::utf8) {
      // The first byte is returned now and the others wait for later calls: U+00E9 gives 0xC3,
      // then 0xA9.
      pending_bytes_ = dos::utf8_encode(key.unicode);
      c = static_cast<unsigned char>(pending_bytes_.front());
      pending_bytes_.erase(0, 1);
    }
  }
  last_key = c;
  if (macro_state == MacroState::recording) {
    macro_keys.push_back(static_cast<uint16_t>(c));
    // The key that fills the macro is still stored and returned; only the recording ends.
    if (macro_keys.size() >= kMacroKeys) {
      macro_state = MacroState::stopped;
      beep();
    }
  }
  return c;
}

bool Editor::type_ahead() {
  return !pushed_back_.empty() || pending_scan_ >= 0 || !pending_bytes_.empty() || pending_meta_key_ >= 0 ||
         !typed_ahead_.empty() || keys_.key_ready();
}

std::string Editor::typed_character(uint16_t key) {
  std::string text(1, static_cast<char>(key));
  if (charset == dos::Charset::cp437 || key < 0xC0) return text;
  // The rest of a UTF-8 sequence follows as keys of their own; only keys
  // already there are taken, so a stray lead byte never waits for more.
  const size_t length = key >= 0xF0 ? 4 : key >= 0xE0 ? 3 : 2;
  while (text.size() < length && sequence_byte_waiting()) {
    const int next = get_char();
    // Continuation bytes have the top bits 10. Anything else starts a new key, so it goes back to
    // be read next and the text stays short.
    if ((next & 0xC0) != 0x80) {
      push_back_char(next);
      break;
    }
    text += static_cast<char>(next);
  }
  return text;
}

bool Editor::sequence_byte_waiting() const {
  // Only bytes already queued or left in the playing macro count. Keys in typed_ahead_ or at the
  // keyboard are separate presses and cannot complete this character.
  if (!pushed_back_.empty() || !pending_bytes_.empty()) return true;
  return macro_state == MacroState::playing && macro_play < macro_keys.size();
}

bool Editor::abort_requested() {
  if (++abort_polls_ % kAbortPollInterval != 0) return false;
  while (keys_.key_ready()) {
    const dos::PcKey key = keys_.read_key();
    // Keys ahead of the abort key are kept in order for get_char, while the abort key itself is
    // consumed here.
    if (key_code(key.ch, key.scan) == abort_key) return true;
    typed_ahead_.push_back(key);
  }
  return false;
}

uint16_t Editor::read_key() {
  if (pending_meta_key_ >= 0) {
    const uint16_t key = static_cast<uint16_t>(pending_meta_key_);
    pending_meta_key_ = -1;
    return key;
  }
  int c = get_char();
  if (c != 0) return key_code(c, 0);
  const int scan = get_char();
  const uint16_t key = key_code(0, scan);
  // A terminal's Alt+letter (Esc and the letter in one read) acts as the
  // Meta prefix and the letter, as typing Esc and then the letter does,
  // unless the Alt key itself has been bound.
  if (const char letter = dos::scan::alt_key_character(static_cast<uint8_t>(scan)); letter && !binding_of(key)) {
    // The letter is held as a finished key, outside get_char. A macro being recorded therefore
    // holds only the 0 and the scan code, and playback goes through this translation again.
    pending_meta_key_ = static_cast<uint8_t>(letter);
    return meta_key;
  }
  return key;
}

uint16_t Editor::read_command_key() {
  if (macro_language.executing_line) {
    std::string name;
    next_argument(*this, name);
    return text_to_key(name);
  }
  const uint16_t key = read_key();
  if (key == meta_key || key == ctlx_key) {
    uint16_t next = read_key();
    // Letters after a prefix are folded to upper case, so bindings with a prefix must be stored
    // with capitals: 'x' (120) is looked up as 'X' (88).
    if (next >= 'a' && next <= 'z') next = static_cast<uint16_t>(next - 32);
    return static_cast<uint16_t>(next | (key == meta_key ? KEY_META : KEY_CTLX));
  }
  return key;
}

int Editor::run() {
  while (!exit_status) {
    try {
      // Running out of memory ends only the current command; the loop then goes on with the next
      // key.
      run_one_command();
    } catch (const std::bad_alloc&) {
      message_write("Out of memory");
    }
  }
  return *exit_status;
}

void Editor::run_one_command() {
  const uint8_t saved = last_flags;
  // This hook key runs before every command. It needs a binding, or run_key would beep and report
  // it each time. run_key also overwrites last_flags, so the value is saved and restored to let
  // the next command see what the previous one left.
  run_key(KEY_META | KEY_SPEC | 'C', false, 1);
  last_flags = saved;

  update_screen(false);
  uint16_t key = read_command_key();
  // The old message is erased only after a key has arrived, so it stays readable while the editor
  // waits.
  if (message_present) {
    message_erase();
    update_screen(false);
  }
  bool f = false;
  int n = 1;
  if ((key & ~0xFF) == KEY_META && (is_digit_key(key & 0xFF) || (key & 0xFF) == '-')) {
    f = true;
    n = 0;
    int sign = 1;
    key &= 0xFF;
    while (is_digit_key(key) || key == '-') {
      if (key == '-') {
        // A minus counts only as the first key of the argument; later it ends the argument and
        // becomes the command key.
        if (n != 0 || sign != 1) break;
        sign = -1;
      } else {
        n = grow_argument(n, key - '0');
      }
      if (n == 0 && sign == -1) {
        message_write("Arg:");
      } else {
        message_write("Arg: %d", {n * sign});
      }
      key = read_command_key();
    }
    n *= sign;
  }
  // The key that ended a meta argument is tested here too, and a repeat key discards that
  // argument: Meta-12, repeat key, 2 gives 2.
  if (key == repeat_key) {
    f = true;
    n = 4;
    int sign = 0;
    message_write("Arg: 4");
    for (;;) {
      key = read_command_key();
      if (key == repeat_key) {
        // The product wraps at 16 bits. Seven presses reach 16384; the eighth gives 65536, which
        // wraps to 0 and is replaced by 1.
        const int16_t product = static_cast<int16_t>(n * 4);
        n = (product <= 0 && n > 0) ? 1 : product;
      } else if (key == '-') {
        if (sign != 0) break;
        n = 0;
        sign = -1;
      } else if (is_digit_key(key)) {
        // The first digit replaces the default 4 instead of extending it. Setting sign to 1 also
        // makes a later minus end the argument.
        if (sign == 0) {
          n = 0;
          sign = 1;
        }
        n = grow_argument(n, key - '0');
      } else {
        break;
      }
      message_write("Arg: %d", {sign == -1 ? (n == 0 ? -1 : -n) : n});
    }
    // n holds the magnitude until here, and a minus without digits means -1.
    if (sign == -1) n = n == 0 ? -1 : -n;
  }
  run_key(key, f, n);
}

Command Editor::binding_of(uint16_t key) const {
  // The index is addressed by the low 12 bits of the key and holds a position in bindings,
  // negative when unbound. Each change to bindings must keep it in step.
  const int16_t index = binding_index_[key & 0xFFF];
  return index < 0 ? nullptr : bindings[index].command;
}

void Editor::reindex_bindings() {
  std::fill(binding_index_.begin(), binding_index_.end(), -1);
  for (size_t i = 0; i < bindings.size(); ++i) binding_index_[bindings[i].key & 0xFFF] = static_cast<int16_t>(i);
}

int Editor::bind_key(uint16_t key, Command command) {
  const int16_t index = binding_index_[key & 0xFFF];
  // Rebinding reuses the existing entry, so it works even when the table is full.
  if (index >= 0) {
    bindings[index].command = command;
    return TRUE;
  }
  if (bindings.size() >= kBindingSlots - 1) {
    message_write("Binding table FULL!");
    return FALSE;
  }
  bindings.push_back({key, command});
  binding_index_[key & 0xFFF] = static_cast<int16_t>(bindings.size() - 1);
  return TRUE;
}

int Editor::unbind_key(uint16_t key) {
  const int16_t index = binding_index_[key & 0xFFF];
  if (index < 0) return FALSE;
  // The last entry fills the gap, which changes its position, so the index is rebuilt afterwards.
  // Positions in bindings do not survive an unbind.
  bindings[index] = bindings.back();
  bindings.pop_back();
  reindex_bindings();
  return TRUE;
}

int Editor::run_key(uint16_t key, bool f, int n) {
  if (Command command = binding_of(key)) {
    // Commands set this_flags as they run; copying it to last_flags afterwards shows the next
    // command what kind of command came before.
    this_flags = 0;
    const int result = command(*this, f, n);
    last_flags = this_flags;
    return result;
  }
  EditWindow& w = *current_window;
  EditBuffer& b = *current_buffer;
  // The wrap hook runs before the space is inserted, and may move dot, so the code below reads the
  // window's position afresh.
  if (key == ' ' && (b.modes & kModeWrap) && fill_column > 0 && n >= 0 &&
      column_of(b, w.dot_line, w.dot_offset) > fill_column && !(b.modes & kModeView))
    run_key(KEY_META | KEY_SPEC | 'W', false, 1);
  if ((key >= 32 && key <= 126) || (key >= 128 && key <= 254)) {
    // A count of zero succeeds without inserting anything, and a negative one fails.
    if (n <= 0) {
      last_flags = 0;
      return n == 0 ? TRUE : FALSE;
    }
    this_flags = 0;
    const std::string text = typed_character(key);
    // One character is removed whatever the count, by its full byte length. Nothing is removed at
    // the end of the line, and a tab goes only when the offset is 7 modulo 8.
    if ((b.modes & kModeOver) && w.dot_offset < b.line_length(w.dot_line) &&
        (b.text.at(w.dot_line + w.dot_offset) != '\t' || w.dot_offset % 8 == 7))
      delete_chars(static_cast<long long>(char_at(b, w.dot_line, w.dot_offset).length), false);
    int result;
    if ((b.modes & kModeCMode) && (key == '}' || key == '#')) {
      result = insert_c_character(*this, static_cast<char>(key), n);
    } else if (text.size() == 1) {
      result = linsert(n, static_cast<char>(key));
    } else {
      result = TRUE;
      // A multi-byte character is inserted whole n times, stopping at the first failure.
      for (int i = 0; i < n && result == TRUE; ++i) result = insert_run(text);
    }
    if ((b.modes & kModeCMode) && (key == '}' || key == ')' || key == ']')) show_matching_fence(*this, static_cast<char>(key));
    if ((b.modes & kModeAsave) && --acount <= 0) {
      update_screen(false);
      save_file();
      acount = asave;
    }
    last_flags = this_flags;
    return result;
  }
  beep();
  message_write("[Key not bound]");
  last_flags = 0;
  return FALSE;
}

Command Editor::find_command_by_name(std::string_view name) {
  for (const CommandName& entry : kCommandNames)
    if (name == entry.name) return entry.command;
  return nullptr;
}

const char* Editor::name_of(Command command) {
  for (const CommandName& entry : kCommandNames)
    if (entry.command == command) return entry.name;
  return nullptr;
}

int Editor::abort_command() {
  beep();
  macro_state = MacroState::stopped;
  message_write("[Aborted]");
  return ABORT;
}

int Editor::prompt_string(std::string_view prompt, std::string& reply, size_t size, uint16_t terminator) {
  if (macro_language.executing_line) {
    const int status = next_argument(*this, reply);
    // size counts like a C buffer with its terminator, so a reply holds at most size - 1 bytes,
    // here and in the typed path.
    if (size > 0 && reply.size() >= size) reply.resize(size - 1);
    return status;
  }
  message_write(prompt);
  reply.clear();
  const bool echo = echo_messages && echo_input;
  auto erase_last = [&] {
    if (reply.empty()) return;
    const size_t start = dos::previous_char_start(reply, reply.size(), charset);
    const dos::TextChar last = dos::text_char_at(reply, start, charset);
    reply.resize(start);
    // The columns to erase must match what was echoed: 4 for "<NL>", 2 for a caret pair, otherwise
    // the character's own width.
    if (echo) message_backspace(last.code == '\n' ? 4 : (last.code < 32 || last.code == 127) ? 2 : advance_column(0, last));
  };
  bool quoted = false;
  for (;;) {
    uint16_t key = read_key();
    // Enter is turned into a line feed before the terminator test, so a caller that ends on Enter
    // must pass ctrl('J').
    if (key == ctrl('M')) key = ctrl('J');
    // A quoted key skips the terminator, abort and editing tests and goes in as text.
    if (!quoted) {
      if (key == terminator) {
        message_erase();
        return reply.empty() ? FALSE : TRUE;
      }
      if (key == abort_key) return abort_command();
    }
    const int c = key_character(key);
    if (!quoted) {
      if (c == 127 || c == 8) {
        erase_last();
        continue;
      }
      if (c == 21) {
        while (!reply.empty()) erase_last();
        continue;
      }
      if (key == quote_key) {
        quoted = true;
        continue;
      }
    }
    quoted = false;
    if (charset == dos::Charset::utf8 && !(key & ~0xFF) && c >= 0xC0) {
      // A typed character beyond ASCII goes in whole or not at all.
      const std::string text = typed_character(key);
      // typed_character has already consumed the whole sequence, so a character that does not fit
      // leaves no stray bytes behind.
      if (reply.size() + text.size() >= size) continue;
      reply += text;
      if (echo) message_put(text);
      continue;
    }
    if (reply.size() + 1 >= size) continue;
    reply += static_cast<char>(c);
    if (!echo) continue;
    if (c == '\n') {
      message_put("<NL>");
    } else if (c < 32 || c == 127) {
      const char shown[2] = {'^', static_cast<char>(c ^ 0x40)};
      message_put(std::string_view(shown, 2));
    } else {
      const char shown = static_cast<char>(c);
      message_put(std::string_view(&shown, 1));
    }
  }
}

int Editor::prompt_yes_no(std::string_view question) {
  const std::string text = std::string(question) + " [y/n]? ";
  for (;;) {
    message_write(text);
    const uint16_t key = read_key();
    if (key == abort_key) {
      macro_state = MacroState::stopped;
      return ABORT;
    }
    if (key == 'y' || key == 'Y') return TRUE;
    if (key == 'n' || key == 'N') return FALSE;
  }
}

Command Editor::read_command_name() {
  if (macro_language.executing_line) {
    std::string name;
    if (next_argument(*this, name) != TRUE) return nullptr;
    return find_command_by_name(name);
  }
  std::string typed;
  auto echo = [&](std::string_view text) {
    if (echo_messages) message_put(text);
  };
  for (;;) {
    const uint16_t key = read_key();
    // Enter needs the exact name; an unfinished one gives nullptr.
    if (key == ctrl('M')) return find_command_by_name(typed);
    if (key == abort_key) {
      abort_command();
      return nullptr;
    }
    if (key == 127 || key == ctrl('H')) {
      if (!typed.empty()) {
        typed.pop_back();
        if (echo_messages) message_backspace(1);
      }
      continue;
    }
    if (key == ctrl('U')) {
      if (echo_messages) message_backspace(static_cast<int>(typed.size()));
      typed.clear();
      continue;
    }
    if (key == ' ') {
      auto starts = [&](size_t i) { return std::string_view(kCommandNames[i].name).starts_with(typed); };
      size_t first = 0;
      while (first < kCommandNames.size() && !starts(first)) ++first;
      if (first == kCommandNames.size()) {
        beep();
        continue;
      }
      // Only the following entry is checked, so names sharing a prefix must be neighbours in the
      // table. A unique match is taken at once, without Enter.
      if (first + 1 == kCommandNames.size() || !starts(first + 1)) {
        echo(std::string_view(kCommandNames[first].name).substr(typed.size()));
        return kCommandNames[first].command;
      }
      // Adds the letters that the run of matching names shares, one at a time, and stops where
      // they differ or the first name ends. "descr" grows to "describe-" and waits for more.
      for (;;) {
        const std::string_view head = kCommandNames[first].name;
        if (head.size() <= typed.size()) break;
        const char next = head[typed.size()];
        bool agree = true;
        for (size_t i = first + 1; i < kCommandNames.size() && starts(i); ++i) {
          const std::string_view other = kCommandNames[i].name;
          if (other.size() <= typed.size() || other[typed.size()] != next) {
            agree = false;
            break;
          }
        }
        if (!agree) break;
        typed += next;
        echo(std::string_view(&next, 1));
      }
      continue;
    }
    if (key > ' ' && key < 256 && typed.size() < 127) {
      typed += static_cast<char>(key);
      const char c = static_cast<char>(key);
      echo(std::string_view(&c, 1));
    }
  }
}

}  // namespace quill
