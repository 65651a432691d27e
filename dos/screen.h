// The text-mode screen: a grid of cells (one CP437 byte and one PC attribute
// each, like screen memory at B800h) and the backends that show it. In the
// UTF-8 text mode a cell may hold any character instead of its byte, and a
// double-width character takes its cell and a continuation cell after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/utf8.h"

namespace dos {

// PC attribute: bits 0-3 foreground, 4-6 background, 7 blink; bit 3 is
// intensity. Colours are in CGA order (1 blue, 2 green, 4 red).
namespace attr {
enum Attribute : uint8_t { normal = 0x07, reverse = 0x70, bright = 0x08, blink = 0x80 };
constexpr uint8_t make(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}
}  // namespace attr

// `unicode` marks the right half of a double-width character.
constexpr char32_t kWideContinuation = 0x110000;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = attr::normal;
  // A character shown in place of `ch` (0: `ch` as its CP437 glyph); `ch`
  // then holds the character's CP437 form, or '?'.
  char32_t unicode = 0;
  bool continuation() const { return unicode == kWideContinuation; }
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellGrid {
 public:
  CellGrid(int rows = 25, int cols = 80);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Out-of-range positions are ignored by writers and read as blank.
  Cell at(int row, int col) const;
  void put(int row, int col, Cell cell);
  // Writes bytes from (row, col) on, clipped at the row's end.
  void write(int row, int col, std::string_view bytes, uint8_t attribute);
  // Puts one character of text at (row, col): the CP437 glyph of a byte that
  // is not UTF-8, else the character, with a continuation cell when it is
  // wide (a wide character that does not fit before the row's end shows as
  // a blank). The cells it took (1 or 2).
  int put_char(int row, int col, char32_t code, bool valid_utf8, uint8_t attribute);
  // Writes text in the given character set from (row, col) on, at most
  // `width` cells (-1: to the row's end); the cells used.
  int write_text(int row, int col, std::string_view text, uint8_t attribute, Charset charset, int width = -1);
  // Fills the rectangle rows [top, bottom] x cols [left, right].
  void fill(int top, int left, int bottom, int right, Cell cell);
  void clear(uint8_t attribute = attr::normal);
  // Scrolls rows [top, bottom] up (count > 0) or down (count < 0), filling
  // with blanks of `attribute`, as BIOS interrupt 10h functions 6 and 7: a
  // count of 0, or one at least the height, blanks the whole window.
  void scroll(int top, int bottom, int count, uint8_t attribute);
  // The same over the window rows [top, bottom] x cols [left, right].
  void scroll(int top, int left, int bottom, int right, int count, uint8_t attribute);
  // Changes the size; the contents are cleared.
  void resize(int rows, int cols);
  const std::vector<Cell>& cells() const { return cells_; }

 private:
  int rows_;
  int cols_;
  std::vector<Cell> cells_;
};

// The text cursor's shape, as a program sets it through the BIOS: the
// terminal's own, or a block or an underline (both blinking, as the PC's).
enum class CursorShape { standard, block, underline };

class Screen {
 public:
  virtual ~Screen() = default;
  virtual CellGrid& grid() = 0;
  int rows() { return grid().rows(); }
  int cols() { return grid().cols(); }
  virtual void set_cursor(int row, int col) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_col() const = 0;
  virtual void show_cursor(bool visible) = 0;
  // Takes effect with the next update, where the terminal can show shapes;
  // the terminal's own shape comes back when the program leaves it, for a
  // shell escape and on a fatal signal.
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // Shows the grid: a terminal gets the cells changed since the last update,
  // in one write.
  virtual void update() = 0;
  // Forgets what the terminal shows, so the next update redraws everything.
  virtual void invalidate() = 0;
  virtual void bell() = 0;
  // Gives the terminal back (shell escape) and takes it again; resume()
  // redraws everything on the next update.
  virtual void suspend() = 0;
  // Gives the terminal back to a program whose output is to stay readable
  // beside what the screen shows: the output scrolls only the rows from the
  // cursor's row down, so the rows above it stay as they are, and after
  // resume() the next update redraws only the cells that changed, leaving
  // the output on the terminal until something is drawn over it.
  virtual void suspend_below_cursor() = 0;
  virtual void resume() = 0;
  // True once after the terminal changed its size (SIGWINCH sets a flag).
  virtual bool take_resize() = 0;
  // Asks for a screen of `rows` rows (25, 43, 50, ...); false when the
  // terminal cannot show it. The grid is cleared.
  virtual bool set_rows(int rows) = 0;
  // True for the monochrome adapter (NO_COLOR set on a terminal).
  virtual bool monochrome() const = 0;
};

// A screen kept in memory for tests.
class HeadlessScreen : public Screen {
 public:
  HeadlessScreen(int rows = 25, int cols = 80, bool monochrome = false);
  CellGrid& grid() override { return grid_; }
  void set_cursor(int row, int col) override { row_ = row; col_ = col; }
  int cursor_row() const override { return row_; }
  int cursor_col() const override { return col_; }
  void show_cursor(bool visible) override { cursor_visible_ = visible; }
  void set_cursor_shape(CursorShape shape) override { cursor_shape_ = shape; }
  void update() override { ++updates_; }
  void invalidate() override {}
  void bell() override { ++bells_; }
  void suspend() override { ++suspends_; }
  void suspend_below_cursor() override {
    ++suspends_;
    ++suspends_below_cursor_;
  }
  void resume() override {}
  bool take_resize() override;
  bool set_rows(int rows) override;
  bool monochrome() const override { return monochrome_; }

  // Simulates a terminal size change: the grid gets the new size.
  void resize(int rows, int cols);

  // A row as UTF-8 text (CP437 glyphs translated, a wide character once),
  // trailing blanks kept.
  std::string text(int row) const;
  // A row's raw CP437 bytes.
  std::string bytes(int row) const;
  // A row's attributes, two hex digits per cell.
  std::string attributes(int row) const;
  // Every row as UTF-8 with trailing blanks removed, one line per row.
  std::string dump() const;
  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  int bells() const { return bells_; }
  int updates() const { return updates_; }
  int suspends() const { return suspends_; }
  int suspends_below_cursor() const { return suspends_below_cursor_; }

 private:
  // The first `cols` cells of a row as UTF-8.
  std::string text_of(int row, int cols) const;

  CellGrid grid_;
  int row_ = 0, col_ = 0;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::standard;
  bool monochrome_;
  bool resized_ = false;
  int bells_ = 0, updates_ = 0, suspends_ = 0, suspends_below_cursor_ = 0;
};

// Renders the differences between two grids as ANSI/xterm output: cursor
// moves, SGR attributes (CGA colours mapped to ANSI, blink and intensity as
// SGR 5 and 1, monochrome when asked) and UTF-8 glyphs. `previous` may be
// null for a full redraw. Pure, for the terminal backend and its tests.
// A grid of another size than `next` counts as null. The output starts with
// no assumption about the terminal's cursor or attribute, and leaves both
// unspecified.
//
// To keep the output small it writes through short unchanged gaps instead
// of moving the cursor, finishes a row whose rest is blank with
// erase-to-end-of-line, changes only the SGR parameters that differ, and,
// with `shift_cells`, turns a row whose change is an insertion or deletion
// of a few cells into insert/delete-character sequences. Shifting moves the
// whole terminal line, so it is only for a terminal exactly as wide as the
// grid.
//
// With `scroll_rows`, rows that stand shifted up or down in `next` are moved
// with a scrolling region and a scroll (DECSTBM with SU or SD) when that
// writes fewer bytes than drawing them anew.
struct RenderOptions {
  bool monochrome = false;
  bool shift_cells = false;
  bool scroll_rows = false;
};
// What the terminal is known to stand at between two renderings: the
// attribute it draws with and its cursor (-1 when not known; a known row
// with column -1 is the cursor waiting to wrap after the last column).
struct RenderState {
  int attribute = -1;
  int cursor_row = -1;
  int cursor_col = -1;
};
// Starts from `state` and leaves in it where the output left the terminal.
std::string render_changes(const CellGrid* previous, const CellGrid& next, const RenderOptions& options,
                           RenderState& state);
std::string render_changes(const CellGrid* previous, const CellGrid& next, const RenderOptions& options);

// One update of the terminal: the changed cells, drawn with the cursor
// hidden when they lie away from the cursor's row so it does not flicker
// over the screen, then the cursor placed (the shortest way) and shown. Without
// `previous` the screen is cleared and drawn in full. Updates `state`.
struct CursorPlace {
  int row = 0;
  int col = 0;
  bool visible = true;
};
std::string render_update(const CellGrid* previous, const CellGrid& next, const RenderOptions& options,
                          RenderState& state, CursorPlace cursor, bool cursor_was_visible);
std::string render_changes(const CellGrid* previous, const CellGrid& next, bool monochrome);

// The SGR sequence that shows a PC attribute: on colour, the CGA colours in
// ANSI order, 1 for intensity (with the bright ANSI foreground), 5 for blink;
// on monochrome, as the MDA shows it (0x70 reverse, foreground 1 underline,
// black on black hidden).
std::string attribute_sgr(uint8_t attribute, bool monochrome);
// True when the monochrome adapter shows no glyph for the attribute.
bool monochrome_hidden(uint8_t attribute);

}  // namespace dos
