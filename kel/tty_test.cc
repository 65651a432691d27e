// Names on the console: by default their bytes as code page glyphs; in the
// UTF-8 text mode their characters, fitted to the columns by screen cells.
#include "kel/tty.h"

#include <gtest/gtest.h>

#include "kel/painter.h"

namespace kel {
namespace {

TEST(ConsoleNames, FitByBytesOrByCellsAsTheCharacterSetSays) {
  const struct {
    dos::Charset charset;
    std::string shown;
  } cases[] = {
      {dos::Charset::cp437, "caf├⌐_|"},
      // 漢 needs two cells where one is left: it is cut and a blank pads.
      {dos::Charset::utf8, "café_ |"},
  };
  for (const auto& c : cases) {
    dos::HeadlessScreen screen(25, 80);
    dos::ScriptedKeySource keys;
    dos::Console console(screen, keys);
    ConsoleTty tty(console, c.charset);
    GlyphTable glyphs;
    const int updates = screen.updates();
    Painter(glyphs).at(1, 1).name("caf\xC3\xA9_\xE6\xBC\xA2x", 6).text("|").send(tty);
    EXPECT_EQ(screen.text(0).substr(0, c.shown.size()), c.shown);
    // The drawing appears at once, not piece by piece.
    EXPECT_EQ(screen.updates(), updates + 1);
  }
  dos::HeadlessScreen screen(25, 80);
  dos::ScriptedKeySource keys;
  dos::Console console(screen, keys);
  ConsoleTty tty(console, dos::Charset::utf8);
  GlyphTable glyphs;
  // A wide character and a byte that is not UTF-8 (its CP437 glyph).
  Painter(glyphs).at(1, 2).name("\xE6\xBC\xA2\x82!", 8).text("|").send(tty);
  EXPECT_EQ(screen.text(1).substr(0, 11), "漢é!    |");
  EXPECT_TRUE(screen.grid().at(1, 1).continuation());
}

}  // namespace
}  // namespace kel
