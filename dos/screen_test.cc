#include "dos/screen.h"

#include <gtest/gtest.h>

#include "dos/cp437.h"

namespace dos {
namespace {

TEST(Cp437, TableGlyphsAndRoundTrip) {
  EXPECT_EQ(cp437_to_utf8(1), "☺");
  EXPECT_EQ(cp437_to_utf8(0x10), "►");
  EXPECT_EQ(cp437_to_utf8(0x1F), "▼");
  EXPECT_EQ(cp437_to_utf8(0x7F), "⌂");
  EXPECT_EQ(cp437_to_utf8(0xAF), "»");
  EXPECT_EQ(cp437_to_utf8(0xFA), "·");
  EXPECT_EQ(cp437_to_utf8(0xC9), "╔");
  EXPECT_EQ(cp437_to_utf8(0xDB), "█");
  EXPECT_EQ(cp437_to_utf8(0xE1), "ß");
  EXPECT_EQ(cp437_to_utf8(0xFF), "\u00A0");
  EXPECT_EQ(cp437_to_utf8(0), " ");
  EXPECT_EQ(cp437_to_unicode('A'), U'A');
  // Every byte but 0 (shown as a blank) comes back from its glyph.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp437(cp437_string_to_utf8(one)), one) << b;
  }
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
  EXPECT_EQ(utf8_to_cp437("a€\xff\xe2\x94"), "a???");
}

TEST(CellGrid, WriteFillAndClipping) {
  CellGrid g(3, 5);
  g.write(0, 3, "abc", 0x1F);  // clipped at the row's end
  EXPECT_EQ(g.at(0, 3), (Cell{'a', 0x1F}));
  EXPECT_EQ(g.at(0, 4), (Cell{'b', 0x1F}));
  EXPECT_EQ(g.at(1, 0), Cell{});
  g.put(-1, 0, Cell{'x', 1});
  g.put(3, 0, Cell{'x', 1});
  EXPECT_EQ(g.at(9, 9), Cell{});
  g.fill(1, 1, 5, 2, Cell{'#', 0x70});  // clipped at the bottom
  EXPECT_EQ(g.at(2, 2), (Cell{'#', 0x70}));
  EXPECT_EQ(g.at(2, 3), Cell{});
  g.clear(0x17);
  for (const Cell& c : g.cells()) EXPECT_EQ(c, (Cell{' ', 0x17}));
  g.resize(2, 4);
  EXPECT_EQ(g.cells().size(), 8u);
  EXPECT_EQ(g.at(1, 3), Cell{});
}

std::string column(const CellGrid& g, int col) {
  std::string s;
  for (int r = 0; r < g.rows(); ++r) s += static_cast<char>(g.at(r, col).ch);
  return s;
}

CellGrid lettered(int rows, int cols) {
  CellGrid g(rows, cols);
  for (int r = 0; r < rows; ++r) g.write(r, 0, std::string(static_cast<size_t>(cols), static_cast<char>('a' + r)), 7);
  return g;
}

TEST(CellGrid, ScrollsAsTheBiosDoes) {
  struct Case {
    int top, left, bottom, right, count;
    const char* col0;
    const char* col2;
  } cases[] = {
      {0, 0, 4, 2, 1, "bcde ", "bcde "},   // whole screen up
      {1, 0, 3, 2, 2, "ad  e", "ad  e"},   // a band up by two
      {0, 0, 4, 2, -1, " abcd", " abcd"},  // down
      {1, 0, 3, 2, 0, "a   e", "a   e"},   // 0 blanks the window
      {0, 0, 4, 2, 9, "     ", "     "},   // so does a count past the height
      {0, 1, 4, 2, 1, "abcde", "bcde "},   // a window of columns 1-2 only
  };
  for (const Case& c : cases) {
    CellGrid g = lettered(5, 3);
    g.scroll(c.top, c.left, c.bottom, c.right, c.count, 0x1E);
    EXPECT_EQ(column(g, 0), c.col0) << c.top << " " << c.bottom << " " << c.count;
    EXPECT_EQ(column(g, 2), c.col2) << c.top << " " << c.bottom << " " << c.count;
  }
  CellGrid g = lettered(5, 3);
  g.scroll(0, 4, 1, 0x1E);
  EXPECT_EQ(g.at(4, 1), (Cell{' ', 0x1E}));  // filled with the given attribute
}

TEST(HeadlessScreen, ReadsBackTextBytesAndAttributes) {
  HeadlessScreen s(3, 4);
  s.grid().write(1, 0, "\x01\xc4 ", 0x4F);
  EXPECT_EQ(s.text(1), "☺─  ");
  EXPECT_EQ(s.bytes(1), "\x01\xc4  ");
  EXPECT_EQ(s.attributes(1), "4F4F4F07");
  EXPECT_EQ(s.dump(), "\n☺─\n\n");
  EXPECT_FALSE(s.take_resize());
  s.resize(5, 6);
  EXPECT_TRUE(s.take_resize());
  EXPECT_FALSE(s.take_resize());
  EXPECT_EQ(s.rows(), 5);
  EXPECT_TRUE(s.set_rows(43));
  EXPECT_EQ(s.rows(), 43);
  EXPECT_EQ(s.cols(), 6);
}

TEST(AttributeSgr, ColourAndMonochrome) {
  struct Case {
    uint8_t attribute;
    const char* colour;
    const char* mono;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0m"},
      {0x01, "\x1b[0;34;40m", "\x1b[0;4m"},           // CGA blue is ANSI 4; MDA underlines
      {0x14, "\x1b[0;31;44m", "\x1b[0m"},             // red on blue
      {0x36, "\x1b[0;33;46m", "\x1b[0m"},             // brown on cyan
      {0x70, "\x1b[0;30;47m", "\x1b[0;7m"},           // reverse
      {0x0F, "\x1b[0;1;97;40m", "\x1b[0;1m"},         // intensity
      {0x8C, "\x1b[0;1;5;91;40m", "\x1b[0;1;5m"},     // blinking bright red
      {0xF8, "\x1b[0;1;5;90;47m", "\x1b[0;1;5;7m"},
      {0x00, "\x1b[0;30;40m", "\x1b[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attribute_sgr(c.attribute, false), c.colour) << int(c.attribute);
    EXPECT_EQ(attribute_sgr(c.attribute, true), c.mono) << int(c.attribute);
  }
  EXPECT_TRUE(monochrome_hidden(0x00));
  EXPECT_TRUE(monochrome_hidden(0x88));
  EXPECT_FALSE(monochrome_hidden(0x70));
}

TEST(RenderChanges, FullRedrawThenOnlyTheChangedCells) {
  CellGrid before(2, 3);
  before.write(0, 0, "ab", 0x07);
  std::string full = render_changes(nullptr, before, false);
  EXPECT_EQ(full, "\x1b[1;1H\x1b[0;37;40mab \x1b[2;1H   ");

  EXPECT_EQ(render_changes(&before, before, false), "");

  CellGrid after = before;
  after.put(1, 1, Cell{0xC9, 0x1F});
  after.put(1, 2, Cell{'x', 0x1F});
  after.put(0, 0, Cell{'A', 0x07});
  EXPECT_EQ(render_changes(&before, after, false),
            "\x1b[1;1H\x1b[0;37;40mA"
            "\x1b[2;2H\x1b[0;1;97;44m╔x");
}

TEST(RenderChanges, PlacesTheCursorAnewAfterTheLastColumn) {
  CellGrid before(2, 2), after(2, 2);
  after.write(0, 1, "a", 7);
  after.write(1, 0, "b", 7);
  EXPECT_EQ(render_changes(&before, after, false), "\x1b[1;2H\x1b[0;37;40ma\x1b[2;1Hb");
}

TEST(RenderChanges, MonochromeAndAGridOfAnotherSize) {
  CellGrid g(1, 3);
  g.put(0, 0, Cell{'a', 0x70});
  g.put(0, 1, Cell{'b', 0x00});  // hidden on the MDA
  EXPECT_EQ(render_changes(nullptr, g, true), "\x1b[1;1H\x1b[0;7ma\x1b[0m \x1b[0m ");
  CellGrid bigger(1, 4);
  EXPECT_EQ(render_changes(&g, bigger, true), "\x1b[1;1H\x1b[0m    ");
}

}  // namespace
}  // namespace dos
