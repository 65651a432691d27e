// The part of the terminal the editor uses: the windows take rows
// 0..last_row-1, the message line is row last_row, and a line wider than
// `cols` shifts by `scroll_size` columns, keeping `margin` columns of what
// came before.
#pragma once

namespace quill {

struct ScreenLayout {
  // The largest screen the virtual screen holds.
  int row_limit = 42;
  int col_limit = 80;
  int last_row = 24;
  int cols = 80;
  int margin = 8;
  int scroll_size = 64;
};

// The layout on a screen of the given size: as much of it as the limits
// allow, with a narrower screen's shift margin.
ScreenLayout layout_for(int screen_rows, int screen_cols);

}  // namespace quill
