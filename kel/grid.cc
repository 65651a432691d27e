/*
 * Lays out the display root as rows, moves the cursor over them and paints them. The rows are
 * gathered once, when a Grid is built, while cursor, column and scroll position live in ShellState
 * and the root node and so outlast the Grid. A move changes them and ends in settle, which brings
 * them back into range and sets the current unit anew. Build a new Grid after the display root or
 * its links change.
 */
#include "kel/grid.h"

#include <algorithm>

namespace kel {

// Four columns of cell and one of frame: column 1 starts at 18, column 10 at 63.
int cell_column(int column) { return 18 + 5 * (column - 1); }
int unit_screen_row(int row) { return 2 * row + 1; }

Grid::Grid(ShellState& state) : state_(state) {
  UnitNode& root = *state.display_root;
  for (UnitNode* sub : root.subunits) entries_.push_back({sub, false});
  entries_.push_back({&root, false});
  // The order subunits, root, withs matters: settle works out the root's row from it.
  for (const WithLink& with : root.withs.links()) entries_.push_back({with.unit, !with.from_body});
  count_ = static_cast<int>(entries_.size());
  settle();
}

int Grid::shown() const { return std::min(count_, state_.visible_rows); }

void Grid::settle() {
  const int vr = state_.visible_rows;
  UnitNode& root = *state_.display_root;
  // scroll_top is the entry, counted from 1, shown in the last row. With 8 rows and 12 entries it
  // runs from 8 to 12, while rows 1 to 7 keep entries 1 to 7.
  if (scrolling()) root.scroll_top = std::clamp(root.scroll_top, vr, count_);
  int& row = state_.cursor_row;
  if (row == 0) {
    // With 3 subunits the root is row 4; a root beyond the last row sends the cursor to row 1.
    row = static_cast<int>(root.subunits.size()) + 1;
    if (row > vr) row = 1;
  }
  row = std::clamp(row, 1, shown());
  state_.current_column = std::clamp(state_.current_column, 1, state_.column_count);
  state_.current_unit = &unit_at(row);
}

const Grid::Entry& Grid::entry_at(int row) const {
  if (scrolling() && row == state_.visible_rows)
    return entries_[static_cast<size_t>(state_.display_root->scroll_top - 1)];
  return entries_[static_cast<size_t>(row - 1)];
}

UnitNode& Grid::unit_at(int row) const { return *entry_at(row).unit; }

void Grid::up() {
  int& row = state_.cursor_row;
  int& top = state_.display_root->scroll_top;
  // In the last row the window scrolls back before the cursor moves. Wrapping from row 1 to the
  // last row leaves scroll_top as it was.
  if (scrolling() && row == state_.visible_rows && top > state_.visible_rows)
    --top;
  else
    row = row == 1 ? shown() : row - 1;
  settle();
}

void Grid::down() {
  int& row = state_.cursor_row;
  int& top = state_.display_root->scroll_top;
  if (scrolling() && row == state_.visible_rows && top < count_)
    ++top;
  else
    row = row == shown() ? 1 : row + 1;
  settle();
}

bool Grid::next_pending() {
  const int n = state_.column_count;
  const int cells = shown() * n;
  // Cells are numbered from 0 in row order: with 10 columns, row 2 column 3 is 12, and step 1
  // tries 13, row 2 column 4. The last step comes back to the cursor's own cell. Entries scrolled
  // out of the window are not searched.
  const int here = (state_.cursor_row - 1) * n + (state_.current_column - 1);
  for (int step = 1; step <= cells; ++step) {
    int k = (here + step) % cells;
    int row = k / n + 1, column = k % n + 1;
    if (unit_at(row).cell(column) == Status::pending) {
      state_.cursor_row = row;
      state_.current_column = column;
      settle();
      return true;
    }
  }
  return false;
}

void Grid::draw_rule(Painter& p, int y, char left, char middle, char right) const {
  std::string line(1, left);
  for (int c = 1; c <= state_.column_count; ++c) {
    line += "eeee";
    line += c == state_.column_count ? right : middle;
  }
  p.at(17, y).frame(line);
}

void Grid::draw_row(Painter& p, int row) const {
  const Entry& entry = entry_at(row);
  const UnitNode& unit = *entry.unit;
  const int y = unit_screen_row(row);
  const int n = state_.column_count;
  p.at(1, y).attribute(unit.expanded ? look::bold : look::normal).name(unit.name, 16).attribute(look::normal);
  if (entry.spec_only)
    p.text("*");
  else
    p.frame("f");
  for (int c = 1; c <= n; ++c) {
    // Column 1 takes letter m and column 10 letter v, the last one Painter::frame turns into a
    // glyph.
    const char mark = static_cast<char>('m' + c - 1);
    p.at(cell_column(c), y);
    switch (unit.cell(c)) {
      case Status::none:
        p.text("    ");
        break;
      case Status::done:
        p.attribute(look::reverse, true).frame(std::string(4, mark));
        break;
      case Status::pending:
        p.attribute(look::bold, true).frame(std::string(4, mark));
        break;
      case Status::na:
        p.frame("llll");
        break;
      case Status::preview:
        p.attribute(look::reverse + look::blink, true).frame(std::string(4, mark));
        break;
    }
    p.attribute(look::normal);
    p.frame(c == n && unit.has_children() && !unit.expanded ? "h" : "f");
  }
  // The window mark stands right of the last cell, below the side panel.
  if (row == state_.visible_rows) p.text(scrolling() ? " -scroll-" : "         ");
}

void Grid::draw(Painter& p) const {
  const int vr = state_.visible_rows;
  const int rows = shown();
  const int right = cell_column(state_.column_count) + 4;
  for (int row = 1; row <= rows; ++row) {
    draw_rule(p, 2 * row, row == 1 ? 'a' : 'h', row == 1 ? 'k' : 'g', row == 1 ? 'b' : 'i');
    p.at(1, 2 * row).text(std::string(16, ' '));
    draw_row(p, row);
  }
  draw_rule(p, 2 * rows + 2, 'c', 'j', 'd');
  // Has to follow the loop, which blanks these 16 columns beside each rule.
  if (scrolling()) p.at(1, 2 * vr).frame(std::string(16, 'e'));
  // Rows a larger grid left behind, with the window mark's place.
  for (int y = 2 * rows + 3; y <= 2 * vr + 2; ++y)
    p.at(1, y).text(std::string(static_cast<size_t>(y == 2 * vr + 1 ? right + 9 : right), ' '));
  p.at(1, 2 * vr + 2);
  if (state_.keep_screen)
    p.attribute(look::underline).text(std::string(16, '=')).attribute(look::normal);
  else
    p.text(std::string(16, ' '));
  // Comes last so that the terminal's cursor rests on the current cell.
  p.at(cell_column(state_.current_column), unit_screen_row(state_.cursor_row));
}

}  // namespace kel
