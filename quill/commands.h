// The editor's commands: each takes the argument flag f and the count n
// and returns TRUE, FALSE or ABORT.
#pragma once

#include "quill/buffer.h"
#include "quill/command.h"

namespace quill {

// The cmd_ functions share one signature, so a single pointer type, int (*)(Editor&, bool, int),
// can refer to any of them. There are no default arguments, so a caller passes both f and n. Since
// bool and int convert silently into each other, passing 4 and true in the wrong order still
// compiles and arrives as f = true and n = 1. The result is an int because ABORT is a third
// outcome beside TRUE and FALSE, so compare it with those constants instead of treating it as a
// bool.
int cmd_abort_command(Editor& e, bool f, int n);
// A buffer's modes are bits: bit i of EditBuffer::modes is shown as kModeNames[i]. The mode line
// is rebuilt only for a window with WIN_MODE set, so a changed bit stays invisible until that flag
// is raised.
int cmd_add_mode(Editor& e, bool f, int n);
int cmd_add_global_mode(Editor& e, bool f, int n);
int cmd_apropos(Editor& e, bool f, int n);
int cmd_backward_character(Editor& e, bool f, int n);
int cmd_begin_macro(Editor& e, bool f, int n);
int cmd_beginning_of_file(Editor& e, bool f, int n);
int cmd_beginning_of_line(Editor& e, bool f, int n);
int cmd_bind_to_key(Editor& e, bool f, int n);
int cmd_buffer_position(Editor& e, bool f, int n);
int cmd_change_file_name(Editor& e, bool f, int n);
// Display::change_size counts the message line among its rows and writes its own message before
// returning FALSE, so its result already fits a command's.
int cmd_change_screen_size(Editor& e, bool f, int n);
// Display::change_width likewise reports a bad width itself, and it leaves the layout untouched
// when it does.
int cmd_change_screen_width(Editor& e, bool f, int n);
int cmd_clear_and_redraw(Editor& e, bool f, int n);
int cmd_clear_message_line(Editor& e, bool f, int n);
int cmd_copy_region(Editor& e, bool f, int n);
int cmd_ctlx_prefix(Editor& e, bool f, int n);
int cmd_delete_mode(Editor& e, bool f, int n);
int cmd_delete_global_mode(Editor& e, bool f, int n);
int cmd_delete_next_character(Editor& e, bool f, int n);
int cmd_delete_other_windows(Editor& e, bool f, int n);
int cmd_delete_previous_character(Editor& e, bool f, int n);
int cmd_delete_window(Editor& e, bool f, int n);
int cmd_describe_bindings(Editor& e, bool f, int n);
int cmd_describe_key(Editor& e, bool f, int n);
int cmd_end_macro(Editor& e, bool f, int n);
// Walking a buffer with next_line arrives at header() after the last line. The display accepts a
// dot there and draws it as a blank row.
int cmd_end_of_file(Editor& e, bool f, int n);
int cmd_end_of_line(Editor& e, bool f, int n);
int cmd_exchange_point_and_mark(Editor& e, bool f, int n);
// While a macro plays, Display::update(false) returns without drawing, so code that needs the
// screen current during playback has to force the update.
int cmd_execute_macro(Editor& e, bool f, int n);
int cmd_execute_named_command(Editor& e, bool f, int n);
int cmd_exit_brisa(Editor& e, bool f, int n);
int cmd_find_file(Editor& e, bool f, int n);
int cmd_forward_character(Editor& e, bool f, int n);
int cmd_goto_line(Editor& e, bool f, int n);
int cmd_handle_tab(Editor& e, bool f, int n);
int cmd_insert_file(Editor& e, bool f, int n);
int cmd_insert_space(Editor& e, bool f, int n);
int cmd_kill_region(Editor& e, bool f, int n);
int cmd_kill_to_end_of_line(Editor& e, bool f, int n);
int cmd_meta_prefix(Editor& e, bool f, int n);
int cmd_newline(Editor& e, bool f, int n);
int cmd_newline_and_indent(Editor& e, bool f, int n);
int cmd_next_line(Editor& e, bool f, int n);
int cmd_next_page(Editor& e, bool f, int n);
int cmd_next_window(Editor& e, bool f, int n);
int cmd_nop(Editor& e, bool f, int n);
int cmd_open_line(Editor& e, bool f, int n);
int cmd_previous_line(Editor& e, bool f, int n);
int cmd_previous_page(Editor& e, bool f, int n);
int cmd_previous_window(Editor& e, bool f, int n);
int cmd_quick_exit(Editor& e, bool f, int n);
int cmd_quote_character(Editor& e, bool f, int n);
int cmd_read_file(Editor& e, bool f, int n);
int cmd_redraw_display(Editor& e, bool f, int n);
int cmd_save_file(Editor& e, bool f, int n);
int cmd_set_encryption_key(Editor& e, bool f, int n);
int cmd_set_fill_column(Editor& e, bool f, int n);
int cmd_set_mark(Editor& e, bool f, int n);
// Code that changes a window's top_row or rows must keep the row at top_row + rows free for the
// mode line and must set the window's flags, because the display skips a window whose flags are
// zero.
int cmd_split_current_window(Editor& e, bool f, int n);
int cmd_unbind_key(Editor& e, bool f, int n);
int cmd_universal_argument(Editor& e, bool f, int n);
int cmd_unmark_buffer(Editor& e, bool f, int n);
// TRUE from an unforced Display::update does not prove that the screen is current, since it is
// also the result when waiting keys made it stop early.
int cmd_update_screen(Editor& e, bool f, int n);
int cmd_view_file(Editor& e, bool f, int n);
int cmd_write_file(Editor& e, bool f, int n);
int cmd_write_message(Editor& e, bool f, int n);
int cmd_yank(Editor& e, bool f, int n);
int cmd_wrap_word(Editor& e, bool f, int n);
int cmd_hunt_forward(Editor& e, bool f, int n);
int cmd_hunt_backward(Editor& e, bool f, int n);
int cmd_incremental_search(Editor& e, bool f, int n);
int cmd_query_replace_string(Editor& e, bool f, int n);
int cmd_replace_string(Editor& e, bool f, int n);
int cmd_reverse_incremental_search(Editor& e, bool f, int n);
int cmd_search_forward(Editor& e, bool f, int n);
int cmd_search_reverse(Editor& e, bool f, int n);
int cmd_delete_buffer(Editor& e, bool f, int n);
int cmd_grow_window(Editor& e, bool f, int n);
int cmd_list_buffers(Editor& e, bool f, int n);
int cmd_move_window_down(Editor& e, bool f, int n);
int cmd_move_window_up(Editor& e, bool f, int n);
int cmd_name_buffer(Editor& e, bool f, int n);
int cmd_next_buffer(Editor& e, bool f, int n);
int cmd_resize_window(Editor& e, bool f, int n);
int cmd_restore_window(Editor& e, bool f, int n);
int cmd_save_window(Editor& e, bool f, int n);
int cmd_scroll_next_up(Editor& e, bool f, int n);
int cmd_scroll_next_down(Editor& e, bool f, int n);
int cmd_select_buffer(Editor& e, bool f, int n);
int cmd_shrink_window(Editor& e, bool f, int n);
int cmd_case_region_lower(Editor& e, bool f, int n);
int cmd_case_region_upper(Editor& e, bool f, int n);
int cmd_case_word_capitalize(Editor& e, bool f, int n);
int cmd_case_word_lower(Editor& e, bool f, int n);
int cmd_case_word_upper(Editor& e, bool f, int n);
int cmd_count_words(Editor& e, bool f, int n);
int cmd_delete_blank_lines(Editor& e, bool f, int n);
int cmd_delete_next_word(Editor& e, bool f, int n);
int cmd_delete_previous_word(Editor& e, bool f, int n);
int cmd_detab_line(Editor& e, bool f, int n);
int cmd_entab_line(Editor& e, bool f, int n);
int cmd_fill_paragraph(Editor& e, bool f, int n);
int cmd_goto_matching_fence(Editor& e, bool f, int n);
int cmd_insert_string(Editor& e, bool f, int n);
int cmd_kill_paragraph(Editor& e, bool f, int n);
int cmd_next_paragraph(Editor& e, bool f, int n);
int cmd_next_word(Editor& e, bool f, int n);
int cmd_previous_paragraph(Editor& e, bool f, int n);
int cmd_previous_word(Editor& e, bool f, int n);
int cmd_transpose_characters(Editor& e, bool f, int n);
int cmd_trim_line(Editor& e, bool f, int n);
int cmd_help(Editor& e, bool f, int n);
int cmd_i_shell(Editor& e, bool f, int n);
int cmd_shell_command(Editor& e, bool f, int n);
int cmd_pipe_command(Editor& e, bool f, int n);
int cmd_filter_buffer(Editor& e, bool f, int n);

// The macro language's commands.
int cmd_execute_buffer(Editor& e, bool f, int n);
int cmd_execute_command_line(Editor& e, bool f, int n);
int cmd_execute_file(Editor& e, bool f, int n);
int cmd_execute_procedure(Editor& e, bool f, int n);
int cmd_set(Editor& e, bool f, int n);
int cmd_store_macro(Editor& e, bool f, int n);
int cmd_store_procedure(Editor& e, bool f, int n);
// Runs the stored macro `number` (1-40) n times.
int execute_macro_number(Editor& e, int number, int n);

// The text between dot and mark: where it starts and its length in
// characters (a line end counting one). False, with "No mark set in this
// window", when the window has no mark.
struct Region {
  // The struct has no initializers, so offset and size are indeterminate in a plain "Region r;".
  // Read the fields only after get_region has returned true.
  LinePos line;
  size_t offset;
  // From offset 3 of "hello" to offset 2 of the next line the size is 5: two characters, the line
  // end, and two more.
  long long size;
};
// The result comes back through the reference, so the caller owns the Region and must test the
// return value before using it.
bool get_region(Editor& e, Region& region);

// Characters with a C-mode rule when typed: "}" and "#".
int insert_c_character(Editor& e, char c, int n);
// Shows the fence that a typed ")", "}" or "]" closes, for `pause` updates.
void show_matching_fence(Editor& e, char close);

}  // namespace quill
