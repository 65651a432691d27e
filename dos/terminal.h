// The real terminal: raw keys and the screen backend over the controlling
// terminal. The terminal is restored on exit, on fatal signals and around a
// shell escape (Screen::suspend/resume).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dos/keys.h"
#include "dos/screen.h"

namespace dos {

struct TerminalSession {
  std::unique_ptr<Screen> screen;
  std::unique_ptr<KeySource> keys;
};

// Opens the terminal for a full-screen program of `rows` x `cols`. Fails
// with a clear message in `error` when there is no terminal or it is
// smaller than the screen.
//
// The controlling terminal (/dev/tty) is put in raw mode: no echo, no line
// editing, no flow control (^S ^Q are keys) and no signals (^C is a key).
// The screen uses the alternate screen buffer; NO_COLOR (non-empty) makes
// it the monochrome adapter. suspend() leaves the alternate buffer in
// place, with the cursor where the program had it, so a child's output
// shows where DOS would show it. A terminal made smaller than the screen
// shows a message until it is large enough again. Cursor shapes are sent
// as DECSCUSR, except to the Linux console and a dumb terminal; the
// terminal's own shape is put back whenever the program gives it back.
//
// Keys: an ESC followed by nothing within 50 ms is the Esc key. An ESC that
// follows an Esc which was itself followed by that ESC is a key of its own,
// so that Esc Esc A typed (or sent) quickly is three keys; otherwise ESC and
// a letter sent together are Alt and the letter. read_key() throws
// std::runtime_error when the terminal has gone.
std::optional<TerminalSession> open_terminal(int rows, int cols, std::string& error);

}  // namespace dos
