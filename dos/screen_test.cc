/*
 * Checks the CP437 tables, the cell grid, the renderer and the terminal backend. Grid and
 * conversion tests compare values directly, while renderer tests either pin the exact bytes or
 * feed them to a model terminal and compare what it shows with the grid that was meant. The
 * backend tests fork a child that opens a real terminal session on a pseudo-terminal; the parent
 * types keys, changes the size and collects the output, and the child reports its own checks
 * through its exit status. Random tests draw from generators with fixed seeds, so a failing trial
 * comes back on the next run.
 */
#include "dos/screen.h"

#include <gtest/gtest.h>

#include <random>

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
  // Byte 0 is left out of the loop because it shows as a blank, and a blank converts back to 0x20,
  // not to 0.
  EXPECT_EQ(cp437_to_unicode('A'), U'A');
  // Every byte but 0 (shown as a blank) comes back from its glyph.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp437(cp437_string_to_utf8(one)), one) << b;
  }
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
  // Three marks for three failures: the euro sign has no CP437 form, FF cannot start a UTF-8
  // sequence, and the cut-off pair E2 94 counts once, not once per byte.
  EXPECT_EQ(utf8_to_cp437("a€\xff\xe2\x94"), "a???");
}

TEST(CellGrid, WriteFillAndClipping) {
  CellGrid g(3, 5);
  // Columns 3 and 4 take a and b; c would fall on column 5 and is dropped. The check of (1, 0)
  // shows that it does not run on into the next row.
  g.write(0, 3, "abc", 0x1F);  // clipped at the row's end
  EXPECT_EQ(g.at(0, 3), (Cell{'a', 0x1F}));
  EXPECT_EQ(g.at(0, 4), (Cell{'b', 0x1F}));
  EXPECT_EQ(g.at(1, 0), Cell{});
  // Rows -1 and 3 lie just outside a grid of rows 0 to 2. Both writes must leave the storage
  // alone, since a row-major index made from them would miss the cells.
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

// Reads one column from top to bottom as a string with one byte per row, so the result of a scroll
// can be written down as a short literal.
std::string column(const CellGrid& g, int col) {
  std::string s;
  for (int r = 0; r < g.rows(); ++r) s += static_cast<char>(g.at(r, col).ch);
  return s;
}

// Fills row r with the letter 'a' + r, so five rows read "abcde" in each column and every letter
// tells which row it came from.
CellGrid lettered(int rows, int cols) {
  CellGrid g(rows, cols);
  for (int r = 0; r < rows; ++r) g.write(r, 0, std::string(static_cast<size_t>(cols), static_cast<char>('a' + r)), 7);
  return g;
}

TEST(CellGrid, ScrollsAsTheBiosDoes) {
  // col0 and col2 are the expected columns after the scroll of a 5 by 3 grid. Example: rows 1 to 3
  // hold b, c, d; up by two leaves d in row 1 and blanks in rows 2 and 3, so the column reads "ad
  // e". In the last case the window starts at column 1, so column 0 must stay as it was.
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
  // The overload without columns: rows 0 to 4, up by one, over the full width.
  g.scroll(0, 4, 1, 0x1E);
  EXPECT_EQ(g.at(4, 1), (Cell{' ', 0x1E}));  // filled with the given attribute
}

TEST(HeadlessScreen, ReadsBackTextBytesAndAttributes) {
  HeadlessScreen s(3, 4);
  s.grid().write(1, 0, "\x01\xc4 ", 0x4F);
  EXPECT_EQ(s.text(1), "☺─  ");
  EXPECT_EQ(s.bytes(1), "\x01\xc4  ");
  // Only three cells were written, so the fourth keeps the default attribute 07. The dump drops
  // the written blank too, as trimming goes by the character and not by its attribute.
  EXPECT_EQ(s.attributes(1), "4F4F4F07");
  EXPECT_EQ(s.dump(), "\n☺─\n\n");
  EXPECT_FALSE(s.take_resize());
  s.resize(5, 6);
  // The flag is cleared by reading it: one size change gives true once and false after that.
  EXPECT_TRUE(s.take_resize());
  EXPECT_FALSE(s.take_resize());
  EXPECT_EQ(s.rows(), 5);
  EXPECT_TRUE(s.set_rows(43));
  EXPECT_EQ(s.rows(), 43);
  EXPECT_EQ(s.cols(), 6);
}

TEST(AttributeSgr, ColourAndMonochrome) {
  // CGA counts blue as 1 and red as 4, ANSI the other way round, so bits 0 and 2 change places.
  // Example: 0x14 has foreground 4 and background 1, which become ANSI 1 and 4, hence 31;44. Brown
  // on cyan, 0x36, turns 6 into 3 and 3 into 6, hence 33;46.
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
  // 0x88 is black on black with the intensity and blink bits set; those bits do not make it
  // visible. The SGR string has no code for hiding, so the renderer must write a blank in place of
  // the glyph.
  EXPECT_TRUE(monochrome_hidden(0x88));
  EXPECT_FALSE(monochrome_hidden(0x70));
}

TEST(RenderChanges, FullRedrawThenOnlyTheChangedCells) {
  CellGrid before(2, 3);
  before.write(0, 0, "ab", 0x07);
  std::string full = render_changes(nullptr, before, false);
  // The blanks are written out here because they are no longer than the three bytes of
  // erase-to-end-of-line. CR LF starts the second row, since the cursor is waiting to wrap after
  // the last column.
  EXPECT_EQ(full, "\x1b[H\x1b[0;37;40mab \r\n   ");

  EXPECT_EQ(render_changes(&before, before, false), "");

  CellGrid after = before;
  after.put(1, 1, Cell{0xC9, 0x1F});
  after.put(1, 2, Cell{'x', 0x1F});
  after.put(0, 0, Cell{'A', 0x07});
  // After A the cursor stands at column 1 of row 0, directly above the next changed cell, so one
  // step down is enough. The second SGR has no leading 0: it adds intensity and replaces both
  // colours, leaving everything else as the first one set it.
  EXPECT_EQ(render_changes(&before, after, false),
            "\x1b[H\x1b[0;37;40mA"
            "\x1b[B\x1b[1;97;44m╔x");  // down a row; only the changed SGR parameters
}

TEST(RenderChanges, PlacesTheCursorAnewAfterTheLastColumn) {
  CellGrid before(2, 2), after(2, 2);
  after.write(0, 1, "a", 7);
  after.write(1, 0, "b", 7);
  // The a lands in the last column, where a relative move would start from a cursor that is
  // waiting to wrap. CR LF gives a known position on the next row.
  EXPECT_EQ(render_changes(&before, after, false), "\x1b[1;2H\x1b[0;37;40ma\r\nb");
}

TEST(RenderChanges, MonochromeAndAGridOfAnotherSize) {
  CellGrid g(1, 3);
  g.put(0, 0, Cell{'a', 0x70});
  g.put(0, 1, Cell{'b', 0x00});  // hidden on the MDA
  // Attributes 00 and 07 both map to a plain reset on monochrome, and the reset appears once for
  // each of them. The b itself must not appear in the output.
  EXPECT_EQ(render_changes(nullptr, g, true), "\x1b[H\x1b[0;7ma\x1b[0m \x1b[0m ");
  CellGrid bigger(1, 4);
  // The grids differ in width, so the old one is ignored and the row is drawn in full. Four blanks
  // are longer than the erase sequence, which is why it is used here; the attribute goes first
  // because the erased cells take the current colours.
  EXPECT_EQ(render_changes(&g, bigger, true), "\x1b[H\x1b[0m\x1b[K");  // a blank row is erased
}


// A small model of an xterm-like terminal: enough to replay what
// render_changes writes and compare the result with the grid it meant.
class ModelTerminal {
 public:
  // The defaults are what SGR 0 restores, so a reset is simply a fresh Pen.
  struct Pen {
    bool bold = false, blink = false;
    int fg = 7, bg = 0;  // ANSI numbers; fg 8-15 for the bright forms
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  // A cell starts as "?" so that one the renderer never drew cannot pass for a blank. An empty
  // glyph marks the right half of a wide character.
  struct Shown {
    std::string glyph = "?";
    Pen pen;
  };

  ModelTerminal(int rows, int cols) : rows_(rows), cols_(cols), cells_(rows * cols) {}

  // Replays the bytes in order: escape sequences go to csi(), control characters move the cursor,
  // and the rest is decoded as UTF-8 and drawn with the current pen. It returns nothing because
  // the ASSERT macros need a void function.
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        // Looks for the final byte, a letter or '@'; digits, ';' and '?' are passed over. For ESC
        // [ ? 2 5 l starting at 0, j ends at 5, and the mode string of j - i - 1 = 4 bytes keeps
        // the final letter. csi() gets the parameters without it.
        size_t j = i + 2;
        while (j < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[j])) && bytes[j] != '@') ++j;
        ASSERT_LT(j, bytes.size());
        if (bytes[i + 2] == '?') {
          // Private modes: the cursor shown or hidden.
          const std::string mode = bytes.substr(i + 2, j - i - 1);
          ASSERT_TRUE(mode == "?25l" || mode == "?25h") << mode;
          cursor_visible_ = mode == "?25h";
        } else {
          csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        }
        i = j + 1;
      } else if (b == '\r') {
        col_ = 0, wrap_ = false, ++i;
      } else if (b == '\b') {
        col_ = std::max(0, col_ - 1), wrap_ = false, ++i;
      } else if (b == '\n') {
        ++row_, ++i;
        // A line feed on the last row would scroll a real terminal and spoil the picture, so the
        // renderer may not write one there.
        ASSERT_LT(row_, rows_);
      } else {
        // The lead byte gives the length of the sequence: below 80 one byte, below E0 two, below
        // F0 three, else four. The box corner E2 95 94 is read as three bytes.
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const char32_t code = decode_utf8(bytes.substr(i, n))->code_point;
        const int width = character_width(code);
        if (width == 0) {  // a combining mark joins the cell before
          // With a wrap pending the cursor has not left the character just drawn, so a combining
          // mark joins the cell at col_ itself; otherwise that character is one cell back. At the
          // very start of a row there is nothing to join.
          ASSERT_GT(col_ + (wrap_ ? 1 : 0), 0);
          at(row_, wrap_ ? col_ : col_ - 1).glyph += bytes.substr(i, n);
          i += n;
          continue;
        }
        // The wrap is delayed as on xterm: filling the last column only sets the flag, and the
        // move to the next row happens when another character arrives. This lets the bottom right
        // cell be drawn without scrolling.
        if (wrap_) col_ = 0, ++row_, wrap_ = false;
        ASSERT_LT(row_, rows_);
        ASSERT_LE(col_ + width, cols_) << "a wide character past the row's end";
        // Writing over either half of a wide character blanks the other.
        for (int c = col_; c < col_ + width; ++c) {
          if (at(row_, c).glyph.empty() && c > 0) at(row_, c - 1).glyph = " ";
          if (c + 1 < cols_ && at(row_, c + 1).glyph.empty()) at(row_, c + 1).glyph = " ";
        }
        at(row_, col_) = {bytes.substr(i, n), pen_};
        if (width == 2) at(row_, col_ + 1) = {"", pen_};
        if (col_ + width < cols_) col_ += width;
        else wrap_ = true;
        i += n;
      }
    }
  }

  // The pen an attribute is drawn with.
  static Pen pen_of(uint8_t attribute) {
    // The expected pen comes from attribute_sgr() itself, run through a terminal of one cell. A
    // wrong colour table would therefore agree with itself here; the exact strings in the
    // AttributeSgr test are what pin the table.
    ModelTerminal t(1, 1);
    t.feed(attribute_sgr(attribute, false));
    return t.pen_;
  }

  Shown& at(int r, int c) { return cells_[r * cols_ + c]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  void csi(const std::string& text, char final_byte) {
    std::vector<int> p;
    std::string number;
    // The added ';' closes the last number, so no special case is needed after the loop. "1;4"
    // gives 1 and 4, and an empty text gives a single -1, which stands for an omitted parameter.
    for (char ch : text + ";") {
      if (ch == ';') {
        p.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else {
        number += ch;
      }
    }
    auto arg = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };
    // Every sequence drops a pending wrap, colour changes included, and the cursor stays on the
    // last column. Output that counted on the wrap after such a sequence would overwrite that
    // column, and the comparison would show it.
    wrap_ = false;
    switch (final_byte) {
      case 'H': row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1; break;
      case 'C': col_ = std::min(cols_ - 1, col_ + arg(0, 1)); break;
      case 'D': col_ = std::max(0, col_ - arg(0, 1)); break;
      // Moves up and down stop at the margins of the scrolling region, not at the edges of the
      // screen.
      case 'A': row_ = std::max(top_, row_ - arg(0, 1)); break;
      case 'B': row_ = std::min(bottom_, row_ + arg(0, 1)); break;
      // Setting the region also sends the cursor home, so the renderer has to place it again
      // afterwards. "1;4" gives rows 0 to 3, no parameters give the whole screen, and a region
      // needs at least two rows.
      case 'r':
        top_ = arg(0, 1) - 1, bottom_ = arg(1, rows_) - 1;
        ASSERT_LT(top_, bottom_);
        row_ = col_ = 0;
        break;
      case 'S':
      case 'T': {
        // Rows scrolled in are blank in a colour the renderer may not rely on.
        const int n = arg(0, 1);
        // Each step moves the region by one row, copying in the direction that reads a row before
        // it is overwritten. The new row gets background 5, which none of the attributes in the
        // random tests produce, so a row left undrawn after the scroll fails the comparison.
        for (int k = 0; k < n; ++k) {
          if (final_byte == 'S') {
            for (int r = top_; r < bottom_; ++r)
              for (int c = 0; c < cols_; ++c) at(r, c) = at(r + 1, c);
            for (int c = 0; c < cols_; ++c) at(bottom_, c) = {" ", Pen{false, false, 7, 5}};
          } else {
            for (int r = bottom_; r > top_; --r)
              for (int c = 0; c < cols_; ++c) at(r, c) = at(r - 1, c);
            for (int c = 0; c < cols_; ++c) at(top_, c) = {" ", Pen{false, false, 7, 5}};
          }
        }
        break;
      }
      case 'K':
        // Erased cells take the current pen, so the right background must be set before the erase.
        for (int c = col_; c < cols_; ++c) at(row_, c) = {" ", pen_};
        break;
      case '@': {
        int n = arg(0, 1);
        // Works from the right so that each source cell is read before it is overwritten; what is
        // pushed past the last column is lost.
        for (int c = cols_ - 1; c >= col_ + n; --c) at(row_, c) = at(row_, c - n);
        for (int c = col_; c < std::min(cols_, col_ + n); ++c) at(row_, c) = {" ", pen_};
        break;
      }
      case 'P': {
        int n = arg(0, 1);
        for (int c = col_; c + n < cols_; ++c) at(row_, c) = at(row_, c + n);
        // The larger of the two starts keeps cells left of the cursor intact when n exceeds what
        // remains. At column 23 of 24 with n = 3, cols_ - n is 21, but only column 23 is blanked.
        for (int c = std::max(col_, cols_ - n); c < cols_; ++c) at(row_, c) = {" ", pen_};
        break;
      }
      case 'm':
        // An omitted parameter arrives as -1 and resets the pen like 0. Codes not listed, such as
        // 4 and 7 from the monochrome forms, are passed over, so the model is meant for colour
        // output.
        for (int v : p) {
          if (v <= 0) pen_ = Pen{};
          else if (v == 1) pen_.bold = true;
          else if (v == 22) pen_.bold = false;
          else if (v == 5) pen_.blink = true;
          else if (v == 25) pen_.blink = false;
          else if (v >= 30 && v <= 37) pen_.fg = v - 30;
          else if (v >= 90 && v <= 97) pen_.fg = v - 90 + 8;
          else if (v >= 40 && v <= 47) pen_.bg = v - 40;
        }
        break;
      default: FAIL() << "unexpected sequence " << final_byte;
    }
  }

  int rows_, cols_;
  std::vector<Shown> cells_;
  int row_ = 0, col_ = 0;
  // The initializer reads rows_, and members are initialized in the order they are declared, so
  // rows_ must stay above this line.
  int top_ = 0, bottom_ = rows_ - 1;  // the scrolling region
  bool wrap_ = false;
  bool cursor_visible_ = true;
  Pen pen_;
};

// The terminal shows `grid`: glyphs and pens, blanks by background alone.
void expect_shows(ModelTerminal& t, const CellGrid& grid, const std::string& context) {
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < grid.cols(); ++c) {
      Cell cell = grid.at(r, c);
      auto& shown = t.at(r, c);
      ModelTerminal::Pen pen = ModelTerminal::pen_of(cell.attr);
      std::string glyph(cp437_to_utf8(cell.ch));
      const bool wide = cell.unicode && !cell.continuation() && character_width(cell.unicode) == 2;
      // A continuation cell counts as the right half only if the cell before it still holds a wide
      // character. Otherwise its other half was overwritten, and the terminal must show a blank
      // there.
      if (cell.continuation()) {
        const Cell lead = grid.at(r, c - 1);
        glyph = c > 0 && lead.unicode && !lead.continuation() && character_width(lead.unicode) == 2 ? "" : " ";
      } else if (wide && !grid.at(r, c + 1).continuation()) {
        glyph = " ";  // the half of a character whose other half is gone
      } else if (cell.unicode) {
        // A combining mark alone in a cell is expected on top of a space; sent bare it would join
        // the character in the cell before.
        glyph = (character_width(cell.unicode) == 0 ? " " : "") + utf8_encode(cell.unicode);
      }
      ASSERT_EQ(shown.glyph, glyph) << context << " at " << r << "," << c;
      // A blank has no visible foreground or intensity, so the renderer may draw or erase it under
      // whichever it has set. Only the background and blink must match.
      if (glyph == " ") {
        ASSERT_EQ(shown.pen.bg, pen.bg) << context << " at " << r << "," << c;
        ASSERT_EQ(shown.pen.blink, pen.blink) << context << " at " << r << "," << c;
      } else {
        ASSERT_EQ(shown.pen, pen) << context << " at " << r << "," << c;
      }
    }
}

TEST(RenderChanges, ReplayedOnATerminalGivesTheGrid) {
  std::mt19937 rng(7);
  const int rows = 6, cols = 24;
  const uint8_t attrs[] = {0x07, 0x70, 0x1F, 0x0F, 0x87, 0x4E};
  // Two of the six glyphs are blanks, which makes unchanged gaps and blank row ends common. The
  // index stops at 6 because the array's seventh byte is the terminating zero.
  auto random_cell = [&] {
    const char glyphs[] = "ab  \xC9\xCD";
    return Cell{static_cast<uint8_t>(glyphs[rng() % 6]), attrs[rng() % 6]};
  };
  for (auto [shifts, scrolls] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    for (int trial = 0; trial < 300; ++trial) {
      CellGrid before(rows, cols);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) before.put(r, c, random_cell());
      CellGrid after = before;
      int r = static_cast<int>(rng() % rows);
      switch (rng() % 5) {
        case 0:  // scattered cells
          for (int n = 0; n < 5; ++n) after.put(static_cast<int>(rng() % rows), static_cast<int>(rng() % cols), random_cell());
          break;
        case 1: {  // cells inserted in a row
          int at = static_cast<int>(rng() % cols), k = 1 + static_cast<int>(rng() % 3);
          // Reads from before, not from after, so the order of the copies does not matter. The
          // deletion case below does the same in the other direction.
          for (int c = cols - 1; c >= at + k; --c) after.put(r, c, before.at(r, c - k));
          for (int c = at; c < std::min(cols, at + k); ++c) after.put(r, c, random_cell());
          break;
        }
        case 2: {  // cells deleted from a row
          int at = static_cast<int>(rng() % cols), k = 1 + static_cast<int>(rng() % 3);
          for (int c = at; c + k < cols; ++c) after.put(r, c, before.at(r, c + k));
          for (int c = std::max(at, cols - k); c < cols; ++c) after.put(r, c, random_cell());
          break;
        }
        case 3:  // a blank row end
          after.fill(r, static_cast<int>(rng() % cols), r, cols - 1, Cell{' ', attrs[rng() % 6]});
          break;
        case 4: {  // a band of rows moved up or down, new rows drawn in
          // top is 0 to 4, bottom lies between top + 1 and 5, and k is at most bottom - top. So
          // the band has at least two rows, and at least one of them survives the scroll instead
          // of the whole band being blanked.
          const int top = static_cast<int>(rng() % (rows - 1));
          const int bottom = top + 1 + static_cast<int>(rng() % (rows - 1 - top));
          const int k = 1 + static_cast<int>(rng() % (bottom - top));
          after.scroll(top, bottom, rng() % 2 ? k : -k, attrs[rng() % 6]);
          // A few changed cells on top make some moved rows differ from their old contents, so the
          // renderer must also repair rows after scrolling them.
          for (int n = 0; n < 3; ++n) after.put(static_cast<int>(rng() % rows), static_cast<int>(rng() % cols), random_cell());
          break;
        }
      }
      ModelTerminal terminal(rows, cols);
      terminal.feed(render_changes(nullptr, before, false));
      expect_shows(terminal, before, "full redraw");
      RenderOptions options;
      options.shift_cells = shifts;
      options.scroll_rows = scrolls;
      // The default state claims nothing about the cursor or the attribute, although the model
      // keeps both from the full redraw. The output must set them itself before it relies on them.
      RenderState state;
      const int cursor_row = static_cast<int>(rng() % rows), cursor_col = static_cast<int>(rng() % cols);
      terminal.feed(render_update(&before, after, options, state, {cursor_row, cursor_col, true}, true));
      expect_shows(terminal, after, "trial " + std::to_string(trial));
      EXPECT_EQ(terminal.row(), cursor_row);
      EXPECT_EQ(terminal.col(), cursor_col);
      EXPECT_TRUE(terminal.cursor_visible());
      // A failed ASSERT in feed() or expect_shows() leaves only that helper. Without this check
      // the remaining trials, up to 1200 in all, would run on after the first failure.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(RenderChanges, WideAndCombiningCharactersReplayedOnATerminal) {
  std::mt19937 rng(11);
  const int rows = 4, cols = 12;
  // Covers widths one, two and zero: three narrow letters, two wide characters, a combining accent
  // and a blank.
  const char32_t codes[] = {U'a', U'\u00E9', U'\u03A9', U'\u4E2D', U'\U0001F600', U'\u0301', U' '};
  auto scatter = [&](CellGrid& grid, int count) {
    for (int n = 0; n < count; ++n) {
      const int r = static_cast<int>(rng() % rows), c = static_cast<int>(rng() % cols);
      const uint8_t attribute = rng() % 2 ? 0x07 : 0x1F;
      // A plain put can leave one half of a wide character without the other, a state the renderer
      // has to turn into a blank on the terminal.
      if (rng() % 4 == 0) grid.put(r, c, Cell{'x', attribute});  // over half of a wide one
      else grid.put_char(r, c, codes[rng() % std::size(codes)], true, attribute);
    }
  };
  for (bool shifts : {false, true}) {
    for (int trial = 0; trial < 300; ++trial) {
      CellGrid before(rows, cols);
      scatter(before, 30);
      CellGrid after = before;
      scatter(after, 1 + static_cast<int>(rng() % 6));
      ModelTerminal terminal(rows, cols);
      terminal.feed(render_changes(nullptr, before, false));
      expect_shows(terminal, before, "full redraw");
      RenderOptions options;
      options.shift_cells = shifts;
      terminal.feed(render_changes(&before, after, options));
      expect_shows(terminal, after, "changes, trial " + std::to_string(trial));
    }
  }
}

TEST(CellGrid, WritesUtf8TextOneCharacterACell) {
  CellGrid grid(1, 10);
  // Six cells: one each for a and the accented e, two for the wide character, one for the stray
  // byte FF and one for z.
  EXPECT_EQ(grid.write_text(0, 0, "a\xC3\xA9\xE4\xB8\xAD\xFFz", 0x07, Charset::utf8), 6);
  EXPECT_EQ(grid.at(0, 1).unicode, U'\u00E9');
  EXPECT_EQ(grid.at(0, 1).ch, 0x82);  // its CP437 form
  EXPECT_EQ(grid.at(0, 2).unicode, U'\u4E2D');
  EXPECT_TRUE(grid.at(0, 3).continuation());
  EXPECT_EQ(grid.at(0, 4), (Cell{0xFF, 0x07}));  // not UTF-8: the byte
  // A wide character that does not fit the width is left out.
  CellGrid narrow(1, 10);
  // After a and b only one of the three cells is left, and the wide character needs two, so two
  // cells are reported as used.
  EXPECT_EQ(narrow.write_text(0, 0, "ab\xE4\xB8\xAD", 0x07, Charset::utf8, 3), 2);
  // The code page mode writes the bytes as they are.
  EXPECT_EQ(narrow.write_text(0, 0, "\xC3\xA9", 0x07, Charset::cp437), 2);
  EXPECT_EQ(narrow.at(0, 0).ch, 0xC3);
  HeadlessScreen screen(1, 10);
  screen.grid().write_text(0, 0, "\xE4\xB8\xAD\xC3\xA9!", 0x07, Charset::utf8);
  EXPECT_EQ(screen.dump(), "\u4E2D\u00E9!\n");
}

TEST(Utf8, CharactersWidthsAndTheSetting) {
  EXPECT_EQ(character_width(U'a'), 1);
  EXPECT_EQ(character_width(U'\u00E9'), 1);
  EXPECT_EQ(character_width(U'\u0301'), 0);
  EXPECT_EQ(character_width(U'\u4E2D'), 2);
  EXPECT_EQ(character_width(U'\uAC00'), 2);
  EXPECT_EQ(character_width(U'\U0001F600'), 2);
  EXPECT_EQ(character_width(U'\u2500'), 1);
  for (char32_t c : {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'}) {
    const std::string bytes = utf8_encode(c);
    const TextChar t = text_char_at(bytes, 0, Charset::utf8);
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.code, c);
    EXPECT_EQ(t.length, bytes.size());
    // Stepping back from the end of the string must land on the first byte of the character,
    // offset 1 behind the x, and not inside its sequence.
    EXPECT_EQ(previous_char_start("x" + bytes, bytes.size() + 1, Charset::utf8), 1u);
  }
  // E4 B8 starts a sequence of three bytes, but z comes where the third should be. Each bad byte
  // then counts as a character of its own, one byte long, so the one that ends before offset 3
  // starts at 2 and not at 1.
  const std::string broken = "a\xE4\xB8z\xFF";
  EXPECT_FALSE(text_char_at(broken, 1, Charset::utf8).valid);
  EXPECT_EQ(text_char_at(broken, 1, Charset::utf8).length, 1u);
  EXPECT_EQ(previous_char_start(broken, 3, Charset::utf8), 2u);
  EXPECT_EQ(text_char_at("\xC3\xA9", 0, Charset::cp437).length, 1u);
  EXPECT_EQ(charset_setting(FakeEnvironment{{"KXCHARSET", "utf-8"}}), Charset::utf8);
  EXPECT_EQ(charset_setting(FakeEnvironment{{"KXCHARSET", "UTF8"}}), Charset::utf8);
  EXPECT_EQ(charset_setting(FakeEnvironment{{"KXCHARSET", "CP437"}}), Charset::cp437);
  EXPECT_EQ(charset_setting(FakeEnvironment{}), Charset::cp437);
}

TEST(RenderChanges, TypingInTheMiddleOfALineShiftsTheRest) {
  CellGrid before(1, 40), after(1, 40);
  before.write(0, 0, "the quick brown fox jumps over the lazy", 0x07);
  after.write(0, 0, "the quick Xbrown fox jumps over the lazy", 0x07);
  RenderOptions options;
  options.shift_cells = true;
  std::string out = render_changes(&before, after, options);
  // The X belongs at index 10, column 11 for the terminal. One cell is inserted there and filled,
  // and the tail moves along without being sent. The old text has 39 characters, so with the X it
  // fills the 40 columns and nothing is lost.
  EXPECT_EQ(out, "\x1b[1;11H\x1b[@\x1b[0;37;40mX");
  EXPECT_GT(render_changes(&before, after, false).size(), out.size());
}

TEST(RenderUpdate, ScrollsAShiftedBandAndHidesTheCursorOnlyAwayFromItsRow) {
  CellGrid before(6, 20);
  const char* const lines[] = {"alpha beta gamma", "delta epsilon zeta", "eta theta iota", "kappa lambda mu"};
  for (int r = 0; r < 4; ++r) before.write(r, 0, lines[r], 0x07);
  before.write(4, 0, "== mode line ==", 0x70);
  CellGrid after = before;
  after.scroll(0, 3, 2, 0x07);  // the text rows up by two, two new rows
  after.write(2, 0, "new", 0x07);
  after.write(3, 0, "rows", 0x07);
  RenderOptions options;
  options.scroll_rows = true;
  RenderState state{0x07, 0, 0};
  const std::string scrolled = render_update(&before, after, options, state, {3, 4, true}, true);
  // The scroll brings the lines eta and kappa to the top, so only the two new rows are sent.
  // Resetting the region homes the cursor, hence the move to row 3. No SGR is needed, as the state
  // already holds attribute 07, and "rows" ends at the wanted column 4, so the cursor only has to
  // be shown.
  EXPECT_EQ(scrolled, "\x1b[?25l\x1b[1;4r\x1b[2S\x1b[r\x1b[3Hnew\x1b[K\r\nrows\x1b[K\x1b[?25h");
  RenderState plain_state{0x07, 0, 0};
  EXPECT_GT(render_update(&before, after, {}, plain_state, {3, 4, true}, true).size(), scrolled.size());

  // Typing on the cursor's row: no hiding; the cursor goes back the short way.
  CellGrid typed = after;
  typed.write(3, 4, "xyz", 0x07);
  // The state left by the first update says row 3, column 4. Typing xyz ends at column 7, and two
  // backspaces reach column 5 in fewer bytes than a cursor sequence.
  EXPECT_EQ(render_update(&after, typed, options, state, {3, 5, true}, true), "xyz\b\b");
  // A move alone, down one row.
  EXPECT_EQ(render_update(&typed, typed, options, state, {4, 5, true}, true), "\x1b[B");
}

}  // namespace
}  // namespace dos

// The terminal backend, run in a child whose controlling terminal is a fresh
// pseudo-terminal; the test plays the terminal on the master side.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

#include "dos/terminal.h"

namespace dos {
namespace {

// The body runs in a forked process, where a gtest failure would never reach the parent. So the
// message goes to standard error and the value 1 is returned, which becomes the exit status that
// the test checks through wait(). It can only be used where returning an int is valid.
#define CHILD_CHECK(condition)                                                  \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1;                                                                 \
    }                                                                           \
  } while (0)

// Owns the master side of the pseudo-terminal and the child process. Output is gathered only while
// wait_for() or wait() runs, and it accumulates, so a test can search all that was written since
// the start.
class PtyChild {
 public:
  PtyChild(int rows, int cols, const std::function<int()>& body) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after it has been granted and unlocked. The size is set
    // before the fork, so the child finds it in place when it first asks.
    grantpt(master_);
    unlockpt(master_);
    slave_name_ = ptsname(master_);
    resize(rows, cols);
    pid_ = fork();
    if (pid_ == 0) {
      ::close(master_);
      // A new session has no controlling terminal, so the slave opened next can become it; size
      // changes and terminal signals then reach the child.
      setsid();
      int slave = ::open(slave_name_.c_str(), O_RDWR);  // becomes the controlling terminal
      if (slave < 0) std::_Exit(99);
      dup2(slave, 0);  // standard error stays the test's, for CHILD_CHECK
      dup2(slave, 1);
      // Ends without running exit handlers or flushing stdio buffers copied from the parent, so
      // the child does not carry on as a second test run. The body's locals are already destroyed
      // by then.
      std::_Exit(body());
    }
  }
  ~PtyChild() {
    // Once wait() has collected the child its process number may belong to another process, so the
    // kill is done only while no status is stored.
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }
  void send(std::string_view bytes) { EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The kernel sends SIGWINCH to the terminal's foreground process group when the size changes,
    // which is how a running child notices.
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Reads the child's output until it holds `text`.
  // Waits for `text` in the output from byte `from` on.
  bool wait_for(std::string_view text, int timeout_ms = 5000, size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Searches the whole text gathered from `from` on after every read, so a match split across
    // two reads is still found.
    while (output_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      read_some(50);
    }
    return true;
  }
  // Waits for the child to end; its wait status.
  int wait() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Keeps reading while it waits: a child that fills the pseudo-terminal's buffer would block in
    // its write and never end. After ten seconds it is killed, and the status then shows a signal
    // instead of an exit code.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      read_some(20);
      if (std::chrono::steady_clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
    }
    // Picks up what the child wrote just before it ended, such as the restoring sequences that
    // several tests look for at the very end.
    while (read_some(0)) {
    }
    status_ = status;
    return status;
  }
  termios settings() const {
    termios t{};
    // The settings belong to the terminal, not to a descriptor, so a second open sees what the
    // child has set. O_NOCTTY keeps the test process from acquiring it as its own controlling
    // terminal.
    int fd = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(fd, &t);
    ::close(fd);
    return t;
  }
  const std::string& output() const { return output_; }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    // Returns false on a timeout as well as when the other side has hung up with nothing left to
    // read, so a caller cannot tell the two apart from the result.
    if (::poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  std::string slave_name_;
  std::string output_;
  std::optional<int> status_;
};

// Without these flags keys arrive one at a time and unechoed, ^C and ^S come through as bytes, and
// a carriage return is not turned into a line feed.
bool raw(const termios& t) {
  return !(t.c_lflag & (ECHO | ICANON | ISIG)) && !(t.c_iflag & (IXON | ICRNL));
}

constexpr std::string_view kAlternateScreen = "\x1b[?1049h";
constexpr std::string_view kMainScreen = "\x1b[?1049l";

TEST(Terminal, SmallerThanTheScreenGivesAClearMessage) {
  PtyChild child(24, 80, [] {
    std::string error;
    CHILD_CHECK(!open_terminal(25, 80, error));
    CHILD_CHECK(error == "The terminal has 80 columns and 24 rows; this program needs at least 80 columns and 25 rows.");
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  // The size must therefore be checked before the first byte is written.
  EXPECT_EQ(child.output(), "");  // the terminal was not touched
}

TEST(Terminal, DrawsChangesReadsRawKeysAndRestores) {
  PtyChild child(30, 90, [] {
    ::unsetenv("NO_COLOR");
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    termios t{};
    tcgetattr(0, &t);
    CHILD_CHECK(raw(t));
    Screen& screen = *session->screen;
    CHILD_CHECK(!screen.monochrome());
    CHILD_CHECK(!screen.set_rows(43));  // the terminal has 30
    screen.grid().write(0, 0, "\x01hi", 0x1F);
    screen.set_cursor(2, 3);
    screen.update();
    screen.update();  // nothing changed: nothing written
    screen.grid().write(24, 79, "\xc9", 0x70);
    screen.update();
    KeySource& keys = *session->keys;
    CHILD_CHECK(keys.read_key() == PcKey::extended_key(scan::up));
    CHILD_CHECK(keys.read_key() == PcKey::character(0x13));  // ^S is a key, not flow control
    CHILD_CHECK(keys.read_key() == PcKey::character(0x03));  // ^C too
    CHILD_CHECK(keys.read_key() == PcKey::character(0x1B));  // Esc, after the timeout
    CHILD_CHECK(keys.read_key() == PcKey::character(0x1B));  // Esc Esc A typed fast
    CHILD_CHECK(keys.read_key() == PcKey::character(0x1B));
    CHILD_CHECK(keys.read_key() == PcKey::character('A'));
    CHILD_CHECK(keys.read_key() == PcKey::extended_key(scan::alt_letter('x')));
    CHILD_CHECK(keys.read_key() == PcKey::character(0x82));  // é in UTF-8
    CHILD_CHECK(!keys.key_ready());
    screen.bell();
    return 0;
  });
  ASSERT_TRUE(child.wait_for(kAlternateScreen));
  // This holds only if raw mode is in place before the switch to the alternate screen is written,
  // since the test looks as soon as it sees the switch.
  EXPECT_TRUE(raw(child.settings()));
  ASSERT_TRUE(child.wait_for("\xe2\x95\x94"));  // ╔ at the bottom right
  const std::string& out = child.output();
  size_t first = out.find("\x1b[0;1;97;44m\xe2\x98\xbahi");
  EXPECT_NE(first, std::string::npos) << testing::PrintToString(out);
  // The second update drew only the changed cell, after the first one's cursor.
  size_t last = out.find("\x1b[3;4H\x1b[?25h", first);
  ASSERT_NE(last, std::string::npos);
  // The 12 skipped bytes are the cursor move and the show sequence, six each. The changed cell
  // lies far from the cursor's row, so the cursor is hidden around the drawing. The SGR names only
  // two colours, because the rest of the screen was drawn in 07 before.
  EXPECT_EQ(out.substr(last + 12), "\x1b[?25l\x1b[25;80H\x1b[30;47m\xe2\x95\x94\x1b[3;4H\x1b[?25h");
  child.send("\x1b[A\x13\x03");
  // The pause after this lone byte lets the reader's timeout pass, so it is taken as the Esc key
  // and not as the start of what follows.
  child.send("\x1b");
  usleep(200 * 1000);
  // The literal is split before the A because A is a hex digit and would otherwise be read as part
  // of the escape.
  child.send("\x1b\x1b" "A\x1bx\xc3\xa9");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_NE(child.output().find("\a"), std::string::npos);
  EXPECT_TRUE(child.output().ends_with(std::string(kMainScreen)));
  EXPECT_FALSE(raw(child.settings()));
}

TEST(Terminal, MonochromeUnderNoColor) {
  // The child has its own copy of the environment after the fork, so the variable does not carry
  // over to other tests.
  PtyChild child(25, 80, [] {
    ::setenv("NO_COLOR", "1", 1);
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session && session->screen->monochrome());
    session->screen->grid().write(0, 0, "x", 0x70);
    session->screen->update();
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_NE(child.output().find("\x1b[0;7mx"), std::string::npos);
}

// Each stage waits for what the child draws after it took the last key,
// in the output that came after the stage began: output of an earlier
// stage would let the test run ahead of the child, and a key sent before
// the child took the one before could be refused by a later shrink.
TEST(Terminal, ResizeSetsAFlagAndRedrawsInFull) {
  PtyChild child(25, 80, [] {
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    Screen& screen = *session->screen;
    CHILD_CHECK(!screen.take_resize());
    screen.grid().write(0, 0, "abc", 7);
    screen.update();
    // The test resizes, then sends a key: the key wait draws everything
    // again at the resize, before it takes the key.
    CHILD_CHECK(session->keys->read_key() == PcKey::character('k'));
    CHILD_CHECK(screen.take_resize());
    CHILD_CHECK(!screen.take_resize());
    screen.grid().write(1, 0, "took k", 7);
    screen.update();
    // The test shrinks the terminal below the screen, types a key that must
    // be refused, makes it large enough again and types another.
    CHILD_CHECK(session->keys->read_key() == PcKey::character('y'));
    return 0;
  });
  ASSERT_TRUE(child.wait_for("abc"));
  size_t stage = child.output().size();
  // The key can follow at once, because the waiting read handles the new size first and only then
  // takes the key.
  child.resize(30, 100);
  child.send("k");
  ASSERT_TRUE(child.wait_for("took k", 5000, stage));
  EXPECT_NE(child.output().find("\x1b[2J\x1b[0;37;40mabc", stage), std::string::npos);
  stage = child.output().size();
  child.resize(20, 100);  // the message shows at once, with no key
  ASSERT_TRUE(child.wait_for("this program needs at least 80 columns and 25 rows.", 5000, stage));
  stage = child.output().size();
  // Were this key accepted, the child's read would return n where it expects y, and its exit
  // status would be 1. The bell is the sign that it was refused.
  child.send("n");
  ASSERT_TRUE(child.wait_for("\a", 5000, stage));
  stage = child.output().size();
  child.resize(25, 80);
  ASSERT_TRUE(child.wait_for("\x1b[2J\x1b[0;37;40mabc", 5000, stage));
  child.send("y");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_NE(child.output().find("The terminal has 100 columns and 20 rows; this program needs at least 80 columns and 25 rows."),
            std::string::npos);
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeRedraws) {
  PtyChild child(25, 80, [] {
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    Screen& screen = *session->screen;
    screen.grid().write(0, 0, "grid", 7);
    screen.set_cursor(5, 0);
    // There has been no update yet, so "grid" can reach the output only through the one after
    // resume().
    screen.suspend();
    termios t{};
    tcgetattr(0, &t);
    CHILD_CHECK(t.c_lflag & ECHO);
    CHILD_CHECK(::write(1, "TOOL", 4) == 4);
    screen.resume();
    tcgetattr(0, &t);
    CHILD_CHECK(!(t.c_lflag & ECHO));
    screen.update();
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  const std::string& out = child.output();
  size_t tool = out.find("\x1b[6;1H\x1b[?25hTOOL");
  ASSERT_NE(tool, std::string::npos) << testing::PrintToString(out);
  EXPECT_NE(out.find("grid", tool), std::string::npos);  // drawn again in full
}

// A program whose output is to stay: it scrolls only the rows from the
// cursor down, and afterwards only the changed cells are drawn. On the
// terminal's last row there is no room for that, and the screen is drawn
// anew.
TEST(Terminal, SuspendBelowTheCursorKeepsTheProgramsOutput) {
  for (const int cursor_row : {5, 24}) {
    PtyChild child(25, 80, [cursor_row] {
      std::string error;
      auto session = open_terminal(25, 80, error);
      CHILD_CHECK(session);
      Screen& screen = *session->screen;
      screen.grid().write(0, 0, "grid", 7);
      screen.set_cursor(cursor_row, 0);
      screen.update();
      screen.suspend_below_cursor();
      termios t{};
      tcgetattr(0, &t);
      CHILD_CHECK(t.c_lflag & ECHO);
      CHILD_CHECK(::write(1, "TOOL", 4) == 4);
      screen.resume();
      tcgetattr(0, &t);
      CHILD_CHECK(!(t.c_lflag & ECHO));
      screen.grid().write(0, 0, "G", 7);
      screen.update();
      // Written straight to the terminal, this marks where the update ended, so the sequences that
      // close the session stay out of the part examined.
      CHILD_CHECK(::write(1, "|END|", 5) == 5);
      return 0;
    });
    EXPECT_EQ(child.wait(), 0);
    const std::string& out = child.output();
    const size_t tool = out.find("TOOL");
    const size_t end = out.find("|END|");
    ASSERT_NE(end, std::string::npos) << testing::PrintToString(out);
    const std::string after_tool = out.substr(tool, end - tool);
    if (cursor_row == 5) {
      // The region runs from row 6 to the bottom. The cursor move has to come after it, since
      // setting a region homes the cursor.
      EXPECT_NE(out.find("\x1b[6r\x1b[6;1H\x1b[?25hTOOL"), std::string::npos) << testing::PrintToString(out);
      EXPECT_TRUE(after_tool.starts_with("TOOL\x1b[r")) << testing::PrintToString(after_tool);
      EXPECT_EQ(after_tool.find("\x1b[2J"), std::string::npos) << testing::PrintToString(after_tool);
      EXPECT_EQ(after_tool.find("grid"), std::string::npos) << testing::PrintToString(after_tool);
      EXPECT_NE(after_tool.find("G"), std::string::npos) << testing::PrintToString(after_tool);
    } else {
      EXPECT_NE(out.find("\x1b[25;1H\x1b[?25hTOOL"), std::string::npos) << testing::PrintToString(out);
      // On row 25 the region would be a single row, which a terminal does not accept, so none may
      // be set. The redraw in full then shows the whole word with its new first letter.
      EXPECT_EQ(out.find("r\x1b[25;1H"), std::string::npos) << testing::PrintToString(out);
      EXPECT_NE(after_tool.find("\x1b[2J"), std::string::npos) << testing::PrintToString(after_tool);
      EXPECT_NE(after_tool.find("Grid"), std::string::npos) << testing::PrintToString(after_tool);
    }
  }
}

// The shape goes out with an update, only when it changed; the terminal's
// own comes back for a shell escape and when the program ends, by a
// signal too.
TEST(Terminal, CursorShapesAndTheirRestoring) {
  for (const bool by_signal : {false, true}) {
    PtyChild child(25, 80, [by_signal] {
      ::setenv("TERM", "xterm", 1);
      std::string error;
      auto session = open_terminal(25, 80, error);
      CHILD_CHECK(session);
      Screen& screen = *session->screen;
      screen.set_cursor_shape(CursorShape::underline);
      screen.update();
      screen.update();
      screen.suspend();
      CHILD_CHECK(::write(1, "|TOOL|", 6) == 6);
      screen.resume();
      screen.set_cursor_shape(CursorShape::block);
      screen.update();
      if (by_signal) raise(SIGTERM);
      return 0;
    });
    // The status is not compared, since one of the two runs ends by a signal; the output must show
    // the same restoring in both.
    child.wait();
    const std::string& out = child.output();
    const size_t underline = out.find("\x1b[3 q");
    ASSERT_NE(underline, std::string::npos) << testing::PrintToString(out);
    // The second update and the resume must not repeat the shape: block is chosen before the next
    // update, so underline is never due again.
    EXPECT_EQ(out.find("\x1b[3 q", underline + 1), std::string::npos);  // sent once
    const size_t tool = out.find("|TOOL|");
    EXPECT_NE(out.rfind("\x1b[0 q", tool), std::string::npos);
    const size_t block = out.find("\x1b[1 q", tool);
    ASSERT_NE(block, std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find("\x1b[0 q\x1b[0m\x1b[?25h\x1b[?1049l", block), std::string::npos)
        << by_signal << testing::PrintToString(out);
  }
  // With TERM set to linux, the shape request must produce no sequence at all.
  PtyChild linux_console(25, 80, [] {
    ::setenv("TERM", "linux", 1);
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    session->screen->set_cursor_shape(CursorShape::underline);
    session->screen->update();
    return 0;
  });
  EXPECT_EQ(linux_console.wait(), 0);
  EXPECT_EQ(linux_console.output().find(" q"), std::string::npos);
}

TEST(Terminal, FatalSignalRestoresTheTerminal) {
  PtyChild child(25, 80, [] {
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    raise(SIGTERM);
    return 0;
  });
  int status = child.wait();
  // The handler has to restore the terminal and still let the signal end the process, so a parent
  // sees the true cause. The body's return is not reached, so the session's own cleanup cannot be
  // what restored it.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(child.output().ends_with(std::string(kMainScreen)));
  EXPECT_FALSE(raw(child.settings()));
}

// Endless recursion: the handler runs on its own stack.
int recurse(int depth) {
  volatile char frame[512];
  // The low bit is always set, so the test for zero never succeeds. The volatile array and its use
  // after the call keep each level's frame on the stack, which stops the recursion from being
  // turned into a loop.
  frame[0] = static_cast<char>(depth | 1);
  if (frame[0] == 0) return 0;  // never: only for the compiler
  return recurse(depth + 1) + frame[0];
}

TEST(Terminal, AnExhaustedStackStillRestoresTheTerminal) {
  PtyChild child(25, 80, [] {
    std::string error;
    auto session = open_terminal(25, 80, error);
    CHILD_CHECK(session);
    return recurse(0);
  });
  const int status = child.wait();
  // Death by a signal and a nonzero exit both count, as the way the process ends may depend on the
  // build. For the same reason the switch back to the main screen need not be the last output
  // here.
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
  EXPECT_NE(child.output().find(std::string(kMainScreen)), std::string::npos);
  EXPECT_FALSE(raw(child.settings()));
}

}  // namespace
}  // namespace dos
