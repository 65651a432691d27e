/*
 * Turns keystrokes into command codes through three tables: extended keys by scan code, plain
 * characters, and letters typed after two Escapes. Each table answers -1 for a key without a
 * command, and read_command then starts over with the next key. Letters are folded to upper case
 * first, so the tables list capitals only.
 */
#include "kel/command_keys.h"

#include "dos/keys.h"

namespace kel {

namespace {

constexpr char kEsc = 27;

char upper(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

int extended_command(uint8_t scan) {
  switch (scan) {
    case dos::scan::up:
      return command::up;
    case dos::scan::left:
      return command::left;
    case dos::scan::down:
      return command::down;
    case dos::scan::right:
      return command::right;
    case dos::scan::page_down:
      return command::descend;
    case dos::scan::page_up:
      return command::ascend;
    case dos::scan::del:
      return command::cycle;
    case dos::scan::insert:
      return command::set_done;
    case dos::scan::end:
      return command::leave;
    default:
      return -1;
  }
}

// The numbers are control characters: Ctrl-K is 11, Ctrl-J 10 and Ctrl-L 12, while 8 is Backspace,
// 9 Tab and 13 Enter.
int key_command(char c) {
  switch (c) {
    case 11:
      return command::up;
    case 8:
      return command::left;
    case 10:
      return command::down;
    case 12:
      return command::right;
    case 9:
      return command::tab;
    case 'N':
      return command::descend;
    case 'P':
      return command::ascend;
    case 13:
      return command::enter;
    case ' ':
      return command::preview;
    case 'D':
      return command::cycle;
    case 'I':
      return command::set_done;
    case 'E':
      return command::leave;
    case '?':
      return command::help;
    default:
      return -1;
  }
}

// A letter can mean something else here than alone: D redraws after two Escapes but cycles the
// status without them.
int escape_command(char c) {
  switch (c) {
    case 'A':
      return command::abandon;
    case 'C':
      return command::dos_prompt;
    case 'D':
      return command::redraw;
    case 'E':
      return command::execute;
    case 'F':
      return command::mark_all_done;
    case 'L':
      return command::screen_size;
    case 'M':
      return command::make;
    case 'O':
      return command::listing;
    case 'P':
      return command::print;
    case 'R':
      return command::rebuild;
    case 'S':
      return command::save;
    case 'T':
      return command::subunit_switch;
    case 'U':
      return command::use;
    case 'V':
      return command::view;
    case 'W':
      return command::all_na;
    default:
      return -1;
  }
}

}  // namespace

int read_command(Tty& tty) {
  for (;;) {
    dos::PcKey key = tty.read_key();
    if (key.extended()) {
      // The test is >= 0 because up has code 0.
      if (int code = extended_command(key.scan); code >= 0) return code;
      continue;
    }
    char c = upper(key.ch);
    if (c != kEsc) {
      if (int code = key_command(c); code >= 0) return code;
      continue;
    }
    // The key after a single Escape is used up even if it is a command by itself: Escape, e, ?
    // gives help, not leave.
    if (tty.read_key() != dos::PcKey::character(kEsc)) continue;
    dos::PcKey letter = tty.read_key();
    if (letter.extended()) continue;
    if (int code = escape_command(upper(letter.ch)); code >= 0) return code;
  }
}

}  // namespace kel
