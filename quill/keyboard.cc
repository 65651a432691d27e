#include "quill/keyboard.h"

#include <algorithm>

#include "quill/bindings.h"
#include "quill/display.h"
#include "quill/keycode.h"

namespace quill {

namespace {

constexpr size_t kMacroKeys = 255;

// The macro lines run between two looks at the keyboard for the abort key.
constexpr unsigned kAbortPollInterval = 32;

}  // namespace

uint16_t key_code(int c, int scan) {
  if (c == 0) {
    if (scan < 32) return static_cast<uint16_t>(KEY_SPEC | KEY_CTRL | (scan + 64));
    return static_cast<uint16_t>(KEY_SPEC | scan);
  }
  if (c < 32) return static_cast<uint16_t>(KEY_CTRL | (c + 64));
  return static_cast<uint16_t>(c);
}

int Keyboard::get_char() {
  if (!pushed_back_.empty()) {
    const int c = pushed_back_.back();
    pushed_back_.pop_back();
    return c;
  }
  if (macro_state_ == MacroState::playing) {
    if (macro_play_ >= macro_keys_.size() && --macro_repeat_ >= 1 && !macro_keys_.empty()) macro_play_ = 0;
    if (macro_play_ < macro_keys_.size()) return macro_keys_[macro_play_++];
    macro_state_ = MacroState::stopped;
    display_.update(false);
  }
  int c;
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
    if (key.unicode && !key.extended() && charset_ == dos::Charset::utf8) {
      pending_bytes_ = dos::utf8_encode(key.unicode);
      c = static_cast<unsigned char>(pending_bytes_.front());
      pending_bytes_.erase(0, 1);
    }
  }
  last_key = c;
  if (macro_state_ == MacroState::recording) {
    macro_keys_.push_back(static_cast<uint16_t>(c));
    if (macro_keys_.size() >= kMacroKeys) {
      macro_state_ = MacroState::stopped;
      display_.beep();
    }
  }
  return c;
}

bool Keyboard::type_ahead() {
  return !pushed_back_.empty() || pending_scan_ >= 0 || !pending_bytes_.empty() || pending_meta_key_ >= 0 ||
         !typed_ahead_.empty() || keys_.key_ready();
}

std::string Keyboard::typed_character(uint16_t key) {
  std::string text(1, static_cast<char>(key));
  if (charset_ == dos::Charset::cp437 || key < 0xC0) return text;
  // The rest of a UTF-8 sequence follows as keys of their own; only keys
  // already there are taken, so a stray lead byte never waits for more.
  const size_t length = key >= 0xF0 ? 4 : key >= 0xE0 ? 3 : 2;
  while (text.size() < length && sequence_byte_waiting()) {
    const int next = get_char();
    if ((next & 0xC0) != 0x80) {
      push_back_char(next);
      break;
    }
    text += static_cast<char>(next);
  }
  return text;
}

bool Keyboard::sequence_byte_waiting() const {
  if (!pushed_back_.empty() || !pending_bytes_.empty()) return true;
  return macro_state_ == MacroState::playing && macro_play_ < macro_keys_.size();
}

bool Keyboard::abort_requested() {
  if (++abort_polls_ % kAbortPollInterval != 0) return false;
  while (keys_.key_ready()) {
    const dos::PcKey key = keys_.read_key();
    if (key_code(key.ch, key.scan) == abort_key) return true;
    typed_ahead_.push_back(key);
  }
  return false;
}

uint16_t Keyboard::read_key() {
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
  if (const char letter = dos::scan::alt_key_character(static_cast<uint8_t>(scan)); letter && !bindings_.binding_of(key)) {
    pending_meta_key_ = static_cast<uint8_t>(letter);
    return meta_key;
  }
  return key;
}

void Keyboard::start_recording() {
  macro_keys_.clear();
  macro_state_ = MacroState::recording;
}

void Keyboard::end_recording() {
  if (macro_state_ == MacroState::recording) macro_state_ = MacroState::stopped;
}

void Keyboard::play_macro(int times) {
  macro_repeat_ = times;
  macro_play_ = 0;
  macro_state_ = MacroState::playing;
}

}  // namespace quill
