// Keys in PC form: a character, or 0 and a scan code for an extended key,
// as BIOS interrupt 16h and DOS console input deliver them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct PcKey {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key
  // In the UTF-8 text mode, a typed character beyond ASCII (`ch` then holds
  // its CP437 form, or '?'); 0 otherwise.
  char32_t unicode = 0;
  bool extended() const { return ch == 0; }
  // The 16-bit form of interrupt 16h: scan code high, character low.
  uint16_t bios_code() const { return static_cast<uint16_t>(scan << 8 | ch); }
  static PcKey character(uint8_t c) { return {c, 0}; }
  static PcKey extended_key(uint8_t s) { return {0, s}; }
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// Scan codes of the extended keys.
namespace scan {
enum ScanCode : uint8_t {
  home = 0x47,
  up = 0x48,
  page_up = 0x49,
  left = 0x4B,
  right = 0x4D,
  end = 0x4F,
  down = 0x50,
  page_down = 0x51,
  insert = 0x52,
  del = 0x53,
  f1 = 0x3B,        // F1-F10: 0x3B-0x44
  shift_f1 = 0x54,  // Shift-F1-F10: 0x54-0x5D
  ctrl_f1 = 0x5E,   // Ctrl-F1-F10: 0x5E-0x67
  alt_f1 = 0x68,    // Alt-F1-F10: 0x68-0x71
  ctrl_left = 0x73,
  ctrl_right = 0x74,
  ctrl_end = 0x75,
  ctrl_page_down = 0x76,
  ctrl_home = 0x77,
  ctrl_page_up = 0x84,
  shift_tab = 0x0F,
};
// Alt+letter: the scan code of the letter's key.
uint8_t alt_letter(char letter);  // 'a'-'z' -> 0x1E.. (QWERTY key codes); 0 otherwise
uint8_t alt_digit(char digit);    // '1'-'9','0' -> 0x78-0x81; 0 otherwise
// The lower-case letter or digit of an Alt+letter or Alt+digit scan code;
// 0 for any other code.
char alt_key_character(uint8_t code);
}  // namespace scan

// Decoding terminal bytes into PC keys. One pure function serves every
// program; it knows the xterm, VT220 and Linux-console forms.
struct DecodedKey {
  enum class Status { key, need_more, empty };
  Status status = Status::empty;
  PcKey key;
  size_t consumed = 0;
};
// Decodes the first key in `input`. With `timed_out` false an incomplete
// escape sequence (a lone ESC too) asks for more bytes; with it true a lone
// ESC is the Esc key. A sequence that names no PC key is given as its bytes
// (first the ESC as the Esc key). The PC forms: DEL is backspace 8, NUL
// (Ctrl-@) is 0 with scan code 3, ESC + letter or digit is Alt + that key,
// xterm modifiers pick the Shift, Ctrl or Alt scan code (Alt over Ctrl over
// Shift; Shift on the grey keys gives the plain code), and UTF-8 input of a
// code page 437 character is that byte ('?' for one without a CP437 form).
// In the UTF-8 text mode (`utf8_text`) a typed character beyond ASCII also
// carries its code point in `unicode`.
DecodedKey decode_key(std::string_view input, bool timed_out, bool utf8_text = false);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key. A terminal's size change wakes the wait and
  // redraws the screen at once; a hang-up wakes it and calls the hang-up
  // handler.
  virtual PcKey read_key() = 0;
  // True when a key is waiting (interrupt 16h function 1).
  virtual bool key_ready() = 0;

  // Called once on a hang-up (SIGHUP or SIGTERM, or the terminal gone)
  // while the program waits for a key or asks key_ready(): the program saves
  // its work; when the handler returns it ends as the signal ends it. With
  // no handler the signal ends the program at once.
  virtual void on_hang_up(std::function<void()> handler) { hang_up_handler_ = std::move(handler); }
  // While the screen is too small to show the program, only keys this
  // accepts are taken; the rest are refused with a beep (none taken when
  // unset), so nothing changes unseen.
  void keys_while_too_small(std::function<bool(PcKey)> accepts) { accepts_while_too_small_ = std::move(accepts); }

 protected:
  void hang_up() {
    if (!hang_up_handler_) return;
    auto handler = std::move(hang_up_handler_);
    hang_up_handler_ = nullptr;
    handler();
  }
  bool accepted_while_too_small(PcKey key) const { return accepts_while_too_small_ && accepts_while_too_small_(key); }

 private:
  std::function<void()> hang_up_handler_;
  std::function<bool(PcKey)> accepts_while_too_small_;
};

// Thrown by ScriptedKeySource when a test's script is used up, so a program
// loop under test ends instead of waiting forever.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// Parses a key script: plain characters stand for themselves (UTF-8 ones
// for their code page 437 byte); <Name> is a named key, in any letter case:
// <Enter> <Esc> <Tab> <BS> <Space> <Up> <Down> <Left> <Right> <Home> <End>
// <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>, prefixes S- C- A- for Shift, Ctrl,
// Alt (<C-x> is the control character, <A-x> and <A-1> Alt+key, <C-F1>,
// <S-Tab>, <C-Left>, <C-Enter> line feed), <NUL> (0 and scan code 3, as
// Ctrl-@), <U+20AC> for a character typed in the UTF-8 text mode, and <<>
// for a literal '<'. A malformed script, or a key the PC
// keyboard cannot give, throws std::invalid_argument.
std::vector<PcKey> parse_key_script(std::string_view script);

class ScriptedKeySource : public KeySource {
 public:
  ScriptedKeySource() = default;
  explicit ScriptedKeySource(std::string_view script) { push(script); }
  void push(std::string_view script);
  void push(PcKey key) { keys_.push_back(key); }
  // A hang-up that comes before the key pushed next (for tests of the
  // handler); the source then ends like an exhausted script.
  void push_hang_up() { hang_up_at_ = taken_ + keys_.size(); }
  PcKey read_key() override;
  bool key_ready() override { return !keys_.empty(); }
  size_t remaining() const { return keys_.size(); }

 private:
  std::deque<PcKey> keys_;
  // The position of the key before which a hang-up comes, counted from the
  // first key.
  std::optional<size_t> hang_up_at_;
  size_t taken_ = 0;
};

}  // namespace dos
