// The shell's console: bytes out (through ANSI.SYS) and keys in, without
// echo. A small interface so the engine can be tested without a screen.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/console.h"
#include "dos/keys.h"

namespace kel {

class Tty {
 public:
  virtual ~Tty() = default;
  virtual void write(std::string_view bytes) = 0;
  // The pieces of one drawing before its last write: shown with it.
  virtual void write_unshown(std::string_view bytes) { write(bytes); }
  // A name in exactly `width` columns, shown with the next write: by
  // default its bytes, cut or padded with blanks.
  virtual void write_text(std::string_view text, size_t width);
  // One key: a character, or an extended key (ch 0 and its scan code).
  virtual dos::PcKey read_key() = 0;
};

class ConsoleTty : public Tty {
 public:
  // In the UTF-8 text mode names show their UTF-8 characters, cut and
  // padded by screen cells.
  explicit ConsoleTty(dos::Console& console, dos::Charset charset = dos::Charset::cp437)
      : console_(console), charset_(charset) {}
  void write(std::string_view bytes) override { console_.write(bytes); }
  void write_unshown(std::string_view bytes) override { console_.write_unshown(bytes); }
  void write_text(std::string_view text, size_t width) override;
  dos::PcKey read_key() override;

 private:
  dos::Console& console_;
  dos::Charset charset_;
};

constexpr char kReturn = 13;
constexpr char kBell = 7;

// Writes `text` and a line end.
void write_line(Tty& tty, std::string_view text);
// " press <return> to continue", then waits for Return, ignoring other keys.
void press_return(Tty& tty);

}  // namespace kel
