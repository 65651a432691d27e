/*
 * Fits names to a column width, by bytes or through the console's character set, and turns console
 * bytes into keys.
 */
#include "kel/tty.h"

#include "kel/painter.h"

namespace kel {

void Tty::write_text(std::string_view text, size_t width) { write(fit(text, width)); }

void ConsoleTty::write_text(std::string_view text, size_t width) {
  console_.write_text(text, static_cast<int>(width), charset_);
}

dos::PcKey ConsoleTty::read_key() {
  uint8_t ch = console_.read_char();
  if (ch != 0) return dos::PcKey::character(ch);
  // The byte after a 0 must be taken here, or the next call would return it as a key of its own.
  return dos::PcKey::extended_key(console_.read_char());
}

void write_line(Tty& tty, std::string_view text) {
  tty.write(text);
  tty.write("\r\n");
}

void press_return(Tty& tty) {
  tty.write(" press <return> to continue");
  while (tty.read_key() != dos::PcKey::character(kReturn)) {
  }
}

}  // namespace kel
