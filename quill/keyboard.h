// The keys: characters from the keyboard (or from the keyboard macro as it
// plays back), key codes with their prefixes, and the prefix keys
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dos/keys.h"
#include "dos/utf8.h"
#include "quill/keycode.h"
#include "quill/pending_input.h"

namespace quill {

class Bindings;
class Display;

// What the keyboard macro is doing: get_char plays its keys back, or
// records the keys it reads.
enum class MacroState { stopped, playing, recording };

class Keyboard : public PendingInput {
 public:
  // `charset` is the text's: in the UTF-8 text mode a typed character
  // beyond ASCII arrives as its bytes, one key each.
  Keyboard(dos::KeySource& keys, const dos::Charset& charset, const Bindings& bindings, Display& display)
      : keys_(keys), charset_(charset), bindings_(bindings), display_(display) {}

  int get_char();
  // Makes `c` the next character get_char returns (a key that ended a
  // search and is then run as a command).
  void push_back_char(int c) { pushed_back_.push_back(c); }
  bool type_ahead() override;
  bool playing_macro() const override { return macro_state_ == MacroState::playing; }
  // The text a self-inserting key types: the key's byte, and in the UTF-8
  // text mode the rest of the character it starts.
  std::string typed_character(uint16_t key);
  // True when the user pressed the abort key while long work (a macro)
  // runs. Looks at the keyboard only now and then, so it costs little; keys
  // typed before the abort key, or instead of it, are kept for later.
  bool abort_requested();
  // One key code: a character, or an extended key with KEY_SPEC.
  uint16_t read_key();

  // ---- the keyboard macro ----
  MacroState macro_state() const { return macro_state_; }
  void start_recording();
  void end_recording();
  void play_macro(int times);
  void stop_macro() { macro_state_ = MacroState::stopped; }

  // The prefix keys and the keys prompts treat specially, as bound.
  uint16_t meta_key = ctrl('[');
  uint16_t ctlx_key = ctrl('X');
  uint16_t repeat_key = ctrl('U');
  uint16_t abort_key = ctrl('G');
  uint16_t quote_key = ctrl('Q');
  // The last character read ($lastkey).
  int last_key = 0;

 private:
  bool sequence_byte_waiting() const;

  dos::KeySource& keys_;
  const dos::Charset& charset_;
  const Bindings& bindings_;
  Display& display_;
  MacroState macro_state_ = MacroState::stopped;
  std::vector<uint16_t> macro_keys_;
  size_t macro_play_ = 0;
  int macro_repeat_ = 0;
  int pending_scan_ = -1;
  // The further bytes of a character typed in the UTF-8 text mode.
  std::string pending_bytes_;
  // An Alt+letter read as the Meta prefix: the letter comes next.
  int pending_meta_key_ = -1;
  // Keys taken from the keyboard by abort_requested, in the order typed.
  std::deque<dos::PcKey> typed_ahead_;
  unsigned abort_polls_ = 0;
  std::vector<int> pushed_back_;
};

// The key code of a character, or of an extended key (character 0) with its
// scan code.
uint16_t key_code(int c, int scan);

}  // namespace quill
