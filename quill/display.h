// The display: the virtual screen, rebuilt from the windows whose flags say
// they are stale, and the update that copies only changed rows into the
// screen's cell grid (the screen then sends only the changed cells).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/screen.h"
#include "quill/buffer.h"
#include "quill/screen_layout.h"
#include "quill/window.h"

namespace quill {

class MessageLine;
class PendingInput;
class Text;
class Windows;

enum RowFlag : uint8_t { ROW_CHANGED = 0x01, ROW_EXTENDED = 0x02, ROW_COLOR = 0x10 };

// One row of the virtual screen.
struct ScreenRow {
  uint8_t flags = ROW_CHANGED;
  uint8_t fg = 7, bg = 0;
  uint8_t requested_fg = 7, requested_bg = 0;
  std::string text;
  // Per column, a character shown in place of the byte in `text` (0: the
  // byte's CP437 glyph); used in the UTF-8 text mode.
  std::vector<char32_t> unicode;
};

class Display {
 public:
  // The display keeps `layout` as the screen's size changes.
  Display(dos::Screen& screen, ScreenLayout& layout, Windows& windows, const Text& text, MessageLine& messages,
          PendingInput& input);

  const ScreenLayout& layout() const { return layout_; }
  // Brings the screen up to date; unless `force`, not while keys are
  // waiting or a macro plays.
  int update(bool force);
  // The next update redraws the whole screen.
  void garble() { garbled_ = true; }
  void move_cursor(int row, int col);
  void flush() { screen_.update(); }
  void beep() { screen_.bell(); }
  // Leaves the cursor on a blank message line (before the editor exits).
  void tidy();
  int change_size(int rows);
  int change_width(int cols);

  // Where the last update put the cursor in the current line, and the
  // first column the line shows when it is shifted.
  int cursor_col() const { return cursor_col_; }
  int left_bound() const { return left_bound_; }

  // The updates a matching fence is shown for.
  int pause = 200;

 private:
  void frame_window(EditWindow& window);
  void draw_mode_line(EditWindow& window);
  void draw_line_row(int row, const EditBuffer& buffer, LinePos line, int start_column, const EditWindow& w);
  void blank_row(int row, const EditWindow& w);
  void write_row(int row);
  void put_virtual(int row, int& column, int tab_offset, unsigned char c);
  void put_virtual_char(int row, int& column, int tab_offset, dos::TextChar c);
  void set_virtual(int row, int column, char ch, char32_t unicode = 0);
  void put_dollar(int row, int column);

  dos::Screen& screen_;
  Windows& windows_;
  const Text& text_;
  MessageLine& messages_;
  PendingInput& input_;
  ScreenLayout& layout_;
  std::vector<ScreenRow> vscreen_;
  bool garbled_ = true;
  int cursor_row_ = 0, cursor_col_ = 0, left_bound_ = 0;
};

}  // namespace quill
