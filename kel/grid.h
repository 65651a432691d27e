// The grid: the display root with its subunits and withed units, one row
// each, and their cells; the cursor moves over it.
#pragma once

#include "kel/painter.h"
#include "kel/shell_state.h"

namespace kel {

// Screen columns and rows of the grid (from 1).
int cell_column(int column);
int unit_screen_row(int row);

class Grid {
 public:
  // The rows of the current display root. Resolves a cursor row of 0 (the
  // root's own row), keeps the cursor and the scroll window in range, and
  // makes the cursor row's unit the current unit.
  explicit Grid(ShellState& state);

  int shown() const;                    // rows on the screen
  bool scrolling() const { return count_ > state_.visible_rows; }
  // The unit on screen row `row` (the window row shows entry scroll_top).
  UnitNode& unit_at(int row) const;

  void up();
  void down();
  // To the next cell after the cursor, in row order and wrapping, that
  // shows a pending status; false when there is none.
  bool next_pending();

  // Draws every row, the frame, the keep-screen mark, and the cursor.
  void draw(Painter& p) const;

 private:
  struct Entry {
    UnitNode* unit;
    bool spec_only;  // named only by a with clause of a spec
  };
  const Entry& entry_at(int row) const;
  void settle();
  void draw_row(Painter& p, int row) const;
  void draw_rule(Painter& p, int y, char left, char middle, char right) const;

  ShellState& state_;
  std::vector<Entry> entries_;
  int count_;
};

}  // namespace kel
