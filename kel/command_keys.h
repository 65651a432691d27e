// The key reader: keystrokes become the shell's 29 command codes.
#pragma once

#include "kel/tty.h"

namespace kel {

namespace command {
enum Command : int {
  up = 0,
  left = 1,
  down = 2,
  right = 3,
  tab = 4,
  descend = 5,
  ascend = 6,
  enter = 7,
  preview = 8,
  cycle = 10,
  set_done = 11,
  leave = 12,
  abandon = 13,
  dos_prompt = 14,
  redraw = 15,
  execute = 16,
  mark_all_done = 17,
  screen_size = 18,
  make = 19,
  listing = 20,
  print = 21,
  rebuild = 22,
  save = 23,
  subunit_switch = 24,
  use = 25,
  view = 26,
  all_na = 27,
  help = 28
};
}

// Reads keys until one makes a command; others are ignored.
int read_command(Tty& tty);

}  // namespace kel
