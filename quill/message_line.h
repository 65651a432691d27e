// The message line, the screen's last row: messages with their arguments
// and the echo of what a prompt reads.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/screen.h"
#include "dos/utf8.h"

namespace quill {

struct ScreenLayout;

// An argument of a message: a number or a string.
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

// Puts the terminal cursor at a cell, kept within the screen.
void place_cursor(dos::Screen& screen, int row, int col);

class MessageLine {
 public:
  // `charset` is the text's character set, which messages are shown in.
  MessageLine(dos::Screen& screen, const ScreenLayout& layout, const dos::Charset& charset)
      : screen_(screen), layout_(layout), charset_(charset) {}

  void write(std::string_view format, std::initializer_list<MessageArg> args = {});
  // Writes even while messages are switched off.
  void force(std::string_view format, std::initializer_list<MessageArg> args = {});
  void erase();
  // Writes characters at the message cursor (a prompt's echo).
  void put(std::string_view text);
  void backspace(int cells);
  // Whether a message is showing; the next command key erases it.
  bool present() const { return present_; }
  // A full redraw cleared the screen around the message line; without a
  // message there, echo starts again at its first column.
  void screen_cleared();

  // $discmd: messages are shown; $disinp: what prompts read is echoed.
  bool echo_messages = true;
  bool echo_input = true;

 private:
  dos::Screen& screen_;
  const ScreenLayout& layout_;
  const dos::Charset& charset_;
  void move_cursor();

  bool present_ = false;
  int column_ = 0;
};

}  // namespace quill
