/*
 * Drives the console with escape sequences and scripted keys on a headless screen, then compares
 * the cells, attributes, cursor, bell count and returned bytes. Each test starts from a new
 * screen, but the steps inside one test share cursor, attribute and wrap state, so their order
 * matters. The grid has 5 rows and 10 columns, which puts the edges within reach of short strings.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

struct Ansi : testing::Test {
  HeadlessScreen screen{5, 10};
  ScriptedKeySource keys;
  // Declared last because it holds references to the screen and the keys.
  Console console{screen, keys};
  std::string row(int r) { return screen.bytes(r); }
  std::pair<int, int> cursor() { return {screen.cursor_row(), screen.cursor_col()}; }
};

TEST_F(Ansi, CursorPositionAndMovesClippedAtTheEdges) {
  struct Case {
    const char* sequence;
    std::pair<int, int> cursor;
  } cases[] = {
      {"\x1b[3;4H", {2, 3}}, {"\x1b[3;4f", {2, 3}}, {"\x1b[H", {0, 0}},      {"\x1b[f", {0, 0}},
      {"\x1b[2H", {1, 0}},   {"\x1b[;5H", {0, 4}},  {"\x1b[99;99H", {4, 9}}, {"\x1b[0;0H", {0, 0}},
      {"\x1b[3;4H\x1b[2A", {0, 3}}, {"\x1b[3;4H\x1b[9A", {0, 3}}, {"\x1b[3;4H\x1b[A", {1, 3}},
      {"\x1b[3;4H\x1b[B", {3, 3}},  {"\x1b[3;4H\x1b[9B", {4, 3}}, {"\x1b[3;4H\x1b[2C", {2, 5}},
      {"\x1b[3;4H\x1b[20C", {2, 9}}, {"\x1b[3;4H\x1b[D", {2, 2}}, {"\x1b[3;4H\x1b[9D", {2, 0}},
      {"\x1b[2;2H\x1b[s\x1b[5;5H\x1b[u", {1, 1}},
  };
  // The cases share one screen, yet each begins with an absolute position, so none depends on the
  // one before.
  for (const Case& c : cases) {
    console.write(c.sequence);
    EXPECT_EQ(cursor(), c.cursor) << testing::PrintToString(std::string(c.sequence));
  }
}

TEST_F(Ansi, EraseScreenAndLineWithTheCurrentAttribute) {
  console.write("0123456789abcdefghij");
  console.write("\x1b[1;4H\x1b[K");
  EXPECT_EQ(row(0), "012       ");
  EXPECT_EQ(row(1), "abcdefghij");
  console.write("\x1b[44m\x1b[2;3H\x1b[K");
  // Two hex digits describe a cell: columns 0 and 1 keep 07, and the eight erased ones take blue
  // background 1 with foreground 7.
  EXPECT_EQ(screen.attributes(1), "07071717171717171717");
  console.write("\x1b[2J");
  EXPECT_EQ(cursor(), (std::pair{0, 0}));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(screen.attributes(r), "17171717171717171717") << r;
  EXPECT_EQ(row(1), "          ");
}

TEST_F(Ansi, GraphicRenditions) {
  struct Case {
    const char* sgr;
    uint8_t attribute;
  } cases[] = {
      {"\x1b[0m", 0x07},      {"\x1b[1m", 0x0F},      {"\x1b[5m", 0x87},     {"\x1b[7m", 0x70},
      {"\x1b[1;5m", 0x8F},    {"\x1b[0m\x1b[7m", 0x70}, {"\x1b[4m", 0x01},   {"\x1b[8m", 0x00},
      {"\x1b[31m", 0x04},     {"\x1b[34;41m", 0x41},  {"\x1b[1;33;44m", 0x1E}, {"\x1b[32;7m", 0x20},
      {"\x1b[1;7m", 0x78},    {"\x1b[m", 0x07},       {"\x1b[37;40m", 0x07},
  };
  for (const Case& c : cases) {
    // Attributes carry over between writes, so they are reset before each case.
    console.write("\x1b[0m");
    console.write(c.sgr);
    console.write("\x1b[1;1HX");
    EXPECT_EQ(screen.grid().at(0, 0), (Cell{'X', c.attribute})) << testing::PrintToString(std::string(c.sgr));
  }
}

TEST_F(Ansi, ControlCharactersAndGlyphs) {
  // The literal is split after \x08 because the following c would be read as another hex digit.
  // Backspace only moves, so c replaces b, and d then replaces a.
  console.write("ab\x08" "c\rd\n\x01\x02\x10\x1f\xc4\x07");
  EXPECT_EQ(row(0), "dc        ");
  EXPECT_EQ(row(1), " \x01\x02\x10\x1f\xc4    ");  // LF keeps the column; 1-31 are glyphs
  EXPECT_EQ(screen.bells(), 1);
  console.write("\r\x08\x1b[3;1Hx\ty");
  EXPECT_EQ(cursor(), (std::pair{2, 9}));
  EXPECT_EQ(row(2), "x       y ");
  // A split sequence is kept across writes; a stray ESC is dropped.
  console.write("\x1b[4;");
  console.write("2Hz\x1bq");
  EXPECT_EQ(row(3), " zq       ");
}

TEST_F(Ansi, WrapsAtTheLastColumnAndScrollsAtTheBottom) {
  console.write("\x1b[5;9Hxy");
  EXPECT_EQ(row(3), "        xy");  // the last cell written scrolled the screen
  EXPECT_EQ(cursor(), (std::pair{4, 0}));
  // The line feed on the last row moves "last" up to row 3 and pushes "top" off the screen.
  console.write("\x1b[1;1Htop\x1b[5;1H\x1b[41mlast\n");
  EXPECT_EQ(row(3), "last      ");
  EXPECT_EQ(row(4), "          ");
  EXPECT_EQ(screen.attributes(4).substr(0, 2), "47");  // filled in the current attribute
  EXPECT_EQ(row(0), "          ");
  console.write("\x1b[0m\x1b[=7l\x1b[1;9Habc");  // wrap off: the last column is overwritten
  EXPECT_EQ(row(0), "        ac");
  EXPECT_EQ(cursor(), (std::pair{0, 9}));
  console.write("\x1b[=7h\x1b[1;10Hd");
  EXPECT_EQ(cursor(), (std::pair{1, 0}));
}

TEST_F(Ansi, IgnoresWhatAnsiSysDoesNotShow) {
  // The quoted letters must not end the first sequence; its final byte is p.
  console.write("\x1b[0;59;\"dir\";13pA\x1b[6nB\x1b[=3hC\x1b[?25lD");
  EXPECT_EQ(row(0), "ABCD      ");
  EXPECT_GE(screen.updates(), 1);
}

TEST_F(Ansi, ReadCharGivesZeroThenTheScanCode) {
  // NUL arrives as an extended key with scan code 3, so it also takes two reads.
  keys.push("a<F1><Up><NUL>");
  EXPECT_TRUE(console.char_ready());
  EXPECT_EQ(console.read_char(), 'a');
  EXPECT_EQ(console.read_char(), 0);
  EXPECT_TRUE(console.char_ready());
  EXPECT_EQ(console.read_char(), 0x3B);
  EXPECT_EQ(console.read_char(), 0);
  EXPECT_EQ(console.read_char(), 0x48);
  EXPECT_EQ(console.read_char(), 0);
  EXPECT_EQ(console.read_char(), 3);
  EXPECT_FALSE(console.char_ready());
  EXPECT_THROW(console.read_char(), ScriptExhausted);
}

}  // namespace
}  // namespace dos
