// The small full-screen editor: start-up, the edit loop with its keys, and
// the commands that work through windows.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/printer.h"
#include "dos/screen.h"
#include "z47/command_line.h"
#include "z47/settings.h"
#include "z47/text_store.h"

namespace z47 {

// Mode words of the status line.
enum Mode { kEdit = 0, kPrint, kExitQuestion, kHelp, kCommand, kXFile, kInsert, kMerge, kBlockOp };

class Editor {
 public:
  struct Host {
    dos::Screen& screen;
    dos::KeySource& keys;
    dos::FileSystem& fs;
    dos::Printer& printer;
    const dos::Environment& env;
  };
  Editor(Host host, const CommandLine& command_line);

  // Runs the editor until it returns to DOS; the exit code.
  int run();

  // For tests.
  const TextStore& store() const { return store_; }
  int top_line() const { return top_; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool insert_mode() const { return insert_; }
  const Settings& settings() const { return settings_; }

 private:
  enum class Flow { edit, leave, reload };
  enum class Opened { yes, retry, out_of_memory };

  // Start-up and files.
  // Asks for the file and loads it. Back to DOS: nothing to edit, with the
  // exit code in `code` (1 when the file did not fit in memory).
  bool start_file(int& code);
  void draw_start_screen();
  // True when a file of this name exists or could be created (probed by
  // creating and removing it).
  bool name_can_hold_a_file(const std::string& name);
  bool check_name(const std::string& name, std::string& opened, bool& wildcard);
  // The drive a name is on: its letter before a ":", or the current drive.
  static char drive_letter(const std::string& name);
  Opened open_edit_file();
  bool write_file(const std::string& name, int first, int last, bool whole_file);
  // The bytes of the file lines of records [first, last) as they are saved.
  std::string file_bytes(int first, int last, bool whole_file) const;
  void save_on_hang_up();
  // Says when an emergency copy of the file is waiting from an ended session.
  void tell_of_emergency_copy();
  std::string name_with_extension(const std::string& base_extension) const;

  // The screen.
  bool monochrome() const;
  uint8_t text_attr() const;
  uint8_t status_attr() const;
  uint8_t window_attr() const;
  void draw_status();
  void draw_text();
  void redraw();
  void leave_screen();
  void show_mode(int mode);
  void message(int row, int col, const std::string& text);
  void open_window(int mode);
  void close_window();
  // Writes a message box over the text and waits for a key, which it returns.
  dos::PcKey box(int row, const std::vector<std::string>& lines);
  void beep(bool short_beep = false);
  dos::PcKey wait_key();
  std::string read_field(int row, int col, size_t length);

  // Positions.
  int record() const { return top_ + row_ - 1; }
  void clamp_top();
  void place_cursor_on(int rec, int col);
  void move_left();
  void move_right();
  void move_up();
  void move_down();
  int extent_end(int rec) const;  // one past the last record of the extent
  int extent_end_position(int rec) const;
  static int position(int rec_offset, int col) { return rec_offset * kTextColumns + col - kFirstTextColumn; }

  // Editing.
  Flow edit_key(dos::PcKey key);
  void type_char(Column c);
  void insert_char(Column c);
  // The column a typed byte makes: the byte, or in the UTF-8 text mode a
  // byte beyond ASCII (a special character, a replacement) as the
  // character its code page glyph is, so that the text stays UTF-8.
  Column typed_column(uint8_t byte) const;
  // Types a character by the current mode; a wide one takes two columns.
  void put_typed(Column c);
  // Steps off the right half of a wide character, in the direction moved.
  void off_wide_right(bool moving_right);
  bool insert_at(int rec, int col, Column c);
  void delete_at(int rec, int col);
  void word_wrap(Column typed);
  void enter();
  void tab();
  void shift_tab();
  void backspace();
  bool ensure_record_for_typing();
  bool room_or_box(int count = 1);
  void toggle_marker(int rec);
  void load_buffer(int rec);
  void insert_record();
  void insert_from_buffer();
  void delete_record();
  void mark_record();
  void clear_marks();
  void cursor_after_end();
  void word_right();
  void word_left();
  void ctrl_home();
  void remove_records(int first, int count);

  // Commands.
  Flow master_menu();
  void help_screen();
  void print_lines(int first, int last, const std::string& prefix, int block_first, int block_last);
  void print_string(const std::array<uint8_t, 8>& s);
  // DOS's critical error for a disk (a file of that name, read or
  // written) or a character device (no file): the handler's box with the
  // error's text, and a key. False, with nothing shown, for an error that
  // is not critical.
  bool critical_error(dos::DosError error, const std::string* file, bool writing);
  void printer_error(dos::DosError error);
  // A file that could not be written: a critical error, or the editor's
  // write error box.
  void write_error(dos::DosError error, const std::string& name);
  void block_operations();
  bool block_range(int& first, int& last) const;
  void move_or_copy(bool move, int first, int last);
  bool position_target(int& target);
  void transfer_block(int first, int last);
  void search_replace();
  void directory_listing(const std::string& pattern, const std::string& heading, int heading_col);
  void files_command();
  // The file name window of CHANGE and MERGE: `draw` writes the window's
  // own lines and gives the row of `prompt`, below which the name is typed.
  // A name is asked for until `take` accepts it (given the name as opened,
  // the default extension added, and the status line's form of it) or the
  // answer is empty; a name that is not valid or not taken asks `refusal`,
  // and Y asks again.
  void name_window(int mode, const std::function<int()>& draw, const std::string& prompt, const std::string& refusal,
                   const std::function<bool(const std::string&, const std::string&)>& take);
  void change_command();
  void merge_command();
  Flow load_command();
  void program_command();
  bool quit_question();

  Host host_;
  Switches switches_;
  std::string given_name_;
  bool invalid_switch_;
  Settings settings_;
  TextStore store_;
  int text_rows_ = 24;
  std::string file_name_;    // the name opened and saved
  std::string status_name_;  // columns 0-14 of the status line
  dos::LineEnd style_ = dos::LineEnd::crlf;

  int top_ = 0;
  int row_ = 1;
  int col_ = kFirstTextColumn;
  int previous_top_ = 0;
  int mode_ = kEdit;
  bool insert_ = false;
  // KXCHARSET=UTF-8: text read as UTF-8, typed characters stored whole.
  dos::Charset charset_ = dos::Charset::cp437;
  int tab_index_ = 0;
  int mark_count_ = 0;
  std::array<Record, 32> buffer_;
  int buffer_pos_ = 0;
  std::string search_;
  std::string replace_;
  // The file's bytes as last read or saved: a text that differs is unsaved.
  std::string saved_text_;
};

}  // namespace z47
