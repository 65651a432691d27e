// The DOS console with ANSI.SYS: bytes a program writes are interpreted as
// ANSI.SYS interprets them into the cell grid; keys are read without echo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/keys.h"
#include "dos/screen.h"

namespace dos {

// ANSI.SYS: cursor position and moves (CUP, HVP, CUU/CUD/CUF/CUB), save and
// restore (ESC[s, ESC[u), erase screen (ESC[2J) and line (ESC[K), SGR
// attributes (0, 1 bold, 4 underline, 5 blink, 7 reverse, 8 concealed,
// 30-37, 40-47), line wrap on and off (ESC[=7h, ESC[=7l), CR, LF, BS, TAB,
// BEL and the CP437 bytes, 1-31 included, drawn as glyphs. Output past the
// last column wraps to the next row and a line feed on the last row scrolls
// the screen up, as the BIOS teletype output under ANSI.SYS does; erasing
// and scrolling fill with the current attribute. Underline is foreground 1,
// which the monochrome adapter underlines and a colour one shows blue.
// Sequences ANSI.SYS ignores or that have no effect here (key reassignment,
// screen modes, device status) are consumed without effect. Erasing the
// whole screen erases the terminal as well, output that a program started
// from the shell left there included.
class AnsiEmulator {
 public:
  explicit AnsiEmulator(Screen& screen);
  void write(std::string_view bytes);
  // Writes text in a character set at the cursor in exactly `width` cells,
  // cut before a character that does not fit and padded with blanks: in
  // the code page its bytes as write() takes them, in the UTF-8 text mode
  // each UTF-8 sequence as its character.
  void write_text(std::string_view text, int width, Charset charset);
  uint8_t attribute() const { return attribute_; }

 private:
  void put_glyph(uint8_t byte);
  void control(uint8_t byte);
  void finish_sequence(char final_byte);
  void select_graphic_rendition();
  void line_feed();
  void move_to(int row, int col);
  Screen& screen_;
  uint8_t attribute_ = attr::normal;
  bool bold_ = false, underline_ = false, blink_ = false, reverse_ = false, concealed_ = false;
  uint8_t foreground_ = 7, background_ = 0;
  int saved_row_ = 0, saved_col_ = 0;
  bool wrap_ = true;
  enum class State { text, escape, csi, quoted } state_ = State::text;
  std::string parameters_;
};

class Console {
 public:
  Console(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys), ansi_(screen) {}
  // Writes through ANSI.SYS and shows the result.
  void write(std::string_view bytes);
  // Writes without showing yet (the next write shows it all), so that a
  // drawing made of several pieces appears at once.
  void write_unshown(std::string_view bytes) { ansi_.write(bytes); }
  void write_text(std::string_view text, int width, Charset charset) { ansi_.write_text(text, width, charset); }
  // Reads one byte without echo (function 07h/08h): an extended key gives 0
  // and then its scan code on the next call.
  uint8_t read_char();
  // True when a byte is waiting (function 0Bh).
  bool char_ready();
  Screen& screen() { return screen_; }
  KeySource& keys() { return keys_; }

 private:
  Screen& screen_;
  KeySource& keys_;
  AnsiEmulator ansi_;
  int pending_scan_ = -1;
};

// Whether standard output is a terminal (not a file or a pipe): DOS's
// IOCTL "is device" of handle 1.
bool standard_output_is_terminal();

}  // namespace dos
