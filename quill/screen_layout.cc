/*
 * Fits the layout's defaults to the real screen: 60 columns, for instance, give a margin of 6 and
 * a shift of 48.
 */
#include "quill/screen_layout.h"

#include <algorithm>

namespace quill {

ScreenLayout layout_for(int screen_rows, int screen_cols) {
  ScreenLayout layout;
  layout.last_row = std::min(screen_rows, layout.row_limit + 1) - 1;
  layout.cols = std::min(screen_cols, layout.col_limit);
  if (layout.cols < layout.col_limit) {
    layout.margin = layout.cols / 10;
    layout.scroll_size = layout.cols - 2 * layout.margin;
  }
  return layout;
}

}  // namespace quill
