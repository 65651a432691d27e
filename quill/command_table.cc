// The command table (names in their fixed order, which completion and the
// binding lists follow) and the default key bindings.
#include "quill/commands.h"

namespace quill {

namespace {

// Commands whose behaviour is not part of this editor yet: they exist by
// name, can be bound and listed, and say so when run.
#define UNAVAILABLE(function, name)                            \
  int function(Editor& e, bool, int) {                         \
    e.message_write("[%s is not available]", {name});          \
    return FALSE;                                              \
  }

// Each use expands to a function that ignores its arguments, writes for instance "[delete-buffer
// is not available]" and returns FALSE. The functions sit in the unnamed namespace, so other
// sources cannot name them and kCommandNames below is what makes them reachable. The second
// argument serves the message alone; a lookup by name uses the table's own string, so the two have
// to be kept equal by hand. When a command gets a real body declared in namespace quill, its line
// here must go, or the table's reference to the function becomes ambiguous.
UNAVAILABLE(cmd_delete_buffer, "delete-buffer")
UNAVAILABLE(cmd_execute_buffer, "execute-buffer")
UNAVAILABLE(cmd_execute_command_line, "execute-command-line")
UNAVAILABLE(cmd_execute_file, "execute-file")
UNAVAILABLE(cmd_execute_procedure, "execute-procedure")
UNAVAILABLE(cmd_filter_buffer, "filter-buffer")
UNAVAILABLE(cmd_grow_window, "grow-window")
UNAVAILABLE(cmd_hunt_forward, "hunt-forward")
UNAVAILABLE(cmd_hunt_backward, "hunt-backward")
UNAVAILABLE(cmd_help, "help")
UNAVAILABLE(cmd_i_shell, "i-shell")
UNAVAILABLE(cmd_incremental_search, "incremental-search")
UNAVAILABLE(cmd_list_buffers, "list-buffers")
UNAVAILABLE(cmd_move_window_down, "move-window-down")
UNAVAILABLE(cmd_move_window_up, "move-window-up")
UNAVAILABLE(cmd_name_buffer, "name-buffer")
UNAVAILABLE(cmd_next_buffer, "next-buffer")
UNAVAILABLE(cmd_pipe_command, "pipe-command")
UNAVAILABLE(cmd_query_replace_string, "query-replace-string")
UNAVAILABLE(cmd_resize_window, "resize-window")
UNAVAILABLE(cmd_restore_window, "restore-window")
UNAVAILABLE(cmd_replace_string, "replace-string")
UNAVAILABLE(cmd_reverse_incremental_search, "reverse-incremental-search")
UNAVAILABLE(cmd_save_window, "save-window")
UNAVAILABLE(cmd_scroll_next_up, "scroll-next-up")
UNAVAILABLE(cmd_scroll_next_down, "scroll-next-down")
UNAVAILABLE(cmd_search_forward, "search-forward")
UNAVAILABLE(cmd_search_reverse, "search-reverse")
UNAVAILABLE(cmd_select_buffer, "select-buffer")
UNAVAILABLE(cmd_set, "set")
UNAVAILABLE(cmd_shell_command, "shell-command")
UNAVAILABLE(cmd_shrink_window, "shrink-window")
UNAVAILABLE(cmd_store_macro, "store-macro")
UNAVAILABLE(cmd_store_procedure, "store-procedure")

#undef UNAVAILABLE

template <int N>
int cmd_execute_macro_n(Editor& e, bool, int) {
  // A Command is a plain function pointer and cannot carry a macro number, so the number is the
  // template argument and each N gives a function of its own. The one for N = 12 writes
  // "[execute-macro-12 is not available]". The count a key passes in is left unnamed and plays no
  // part in choosing the macro. Because the functions differ, name_of can tell execute-macro-1
  // from execute-macro-2 by comparing pointers; one shared function would give them all the first
  // name.
  e.message_write("[execute-macro-%d is not available]", {N});
  // FALSE and not ABORT, as in the functions made by UNAVAILABLE, so a caller sees both groups
  // fail alike.
  return FALSE;
}

// One row of the default table. It holds the command's name where KeyBinding holds the function
// pointer, so a row cannot be used as a binding directly: install_default_bindings resolves the
// name first. Rows therefore depend on the spelling in kCommandNames and not on the names of the
// C++ functions.
struct DefaultBinding {
  // The complete key code, copied unchanged into the binding. Bindings looks only at the low 12
  // bits, so two codes that differ only above them, such as 0x0141 and 0x1141, would compete for
  // one slot.
  uint16_t key;
  // Must equal a name in kCommandNames exactly, including case and hyphens. The compiler cannot
  // notice a misspelling, because find_command_by_name simply returns null for a name it does not
  // find. Renaming a command in that table means changing its rows here too.
  const char* command;
};

// The row order becomes the order of the binding list after installation. A key may stand in one
// row only, since the loader appends rows without looking for an earlier one; a command may have
// several keys, as set-mark has 0x0220 and 0x022E. All codes lie below 0x1000 (the highest is
// 0x0A57), so none loses bits to the 0xFFF mask in Bindings and no two share a slot. The 142 rows
// also stay under the 255 entries at which Bindings::bind refuses a new key, which leaves room for
// 113 more.
const DefaultBinding kDefaultBindings[] = {
    {0x0141, "beginning-of-line"},
    {0x0142, "backward-character"},
    {0x0143, "insert-space"},
    {0x0144, "delete-next-character"},
    {0x0145, "end-of-line"},
    {0x0146, "forward-character"},
    {0x0147, "abort-command"},
    {0x0148, "delete-previous-character"},
    {0x0149, "handle-tab"},
    {0x014A, "newline-and-indent"},
    {0x014B, "kill-to-end-of-line"},
    {0x014C, "clear-and-redraw"},
    {0x014D, "newline"},
    {0x014E, "next-line"},
    {0x014F, "open-line"},
    {0x0150, "previous-line"},
    {0x0151, "quote-character"},
    {0x0152, "search-reverse"},
    {0x0153, "search-forward"},
    {0x0154, "transpose-characters"},
    {0x0155, "universal-argument"},
    {0x0156, "next-page"},
    {0x0157, "kill-region"},
    {0x0158, "ctlx-prefix"},
    {0x0159, "yank"},
    {0x015A, "previous-page"},
    {0x015B, "meta-prefix"},
    {0x0542, "list-buffers"},
    {0x0543, "exit-brisa"},
    {0x0544, "detab-line"},
    {0x0545, "entab-line"},
    {0x0546, "find-file"},
    {0x0549, "insert-file"},
    {0x054C, "case-region-lower"},
    {0x054D, "delete-mode"},
    {0x054E, "move-window-down"},
    {0x054F, "delete-blank-lines"},
    {0x0550, "move-window-up"},
    {0x0552, "read-file"},
    {0x0553, "save-file"},
    {0x0554, "trim-line"},
    {0x0555, "case-region-upper"},
    {0x0556, "view-file"},
    {0x0557, "write-file"},
    {0x0558, "exchange-point-and-mark"},
    {0x055A, "shrink-window"},
    {0x043F, "describe-key"},
    {0x0421, "shell-command"},
    {0x0440, "pipe-command"},
    {0x0423, "filter-buffer"},
    {0x043D, "buffer-position"},
    {0x0428, "begin-macro"},
    {0x0429, "end-macro"},
    {0x045E, "grow-window"},
    {0x0430, "delete-window"},
    {0x0431, "delete-other-windows"},
    {0x0432, "split-current-window"},
    {0x0441, "set"},
    {0x0442, "select-buffer"},
    {0x0443, "i-shell"},
    {0x0445, "execute-macro"},
    {0x0446, "set-fill-column"},
    {0x044B, "delete-buffer"},
    {0x044D, "add-mode"},
    {0x044E, "change-file-name"},
    {0x044F, "next-window"},
    {0x0450, "previous-window"},
    {0x0452, "reverse-incremental-search"},
    {0x0453, "incremental-search"},
    {0x0457, "resize-window"},
    {0x0458, "next-buffer"},
    {0x045A, "grow-window"},
    {0x0343, "count-words"},
    {0x0345, "run"},
    {0x0346, "goto-matching-fence"},
    {0x0348, "delete-previous-word"},
    {0x034B, "unbind-key"},
    {0x034C, "redraw-display"},
    {0x034D, "delete-global-mode"},
    {0x034E, "name-buffer"},
    {0x0352, "query-replace-string"},
    {0x0353, "change-screen-size"},
    {0x0354, "change-screen-width"},
    {0x0356, "scroll-next-down"},
    {0x0357, "kill-paragraph"},
    {0x035A, "scroll-next-up"},
    {0x0220, "set-mark"},
    {0x023F, "help"},
    {0x0221, "redraw-display"},
    {0x022E, "set-mark"},
    {0x023E, "end-of-file"},
    {0x023C, "beginning-of-file"},
    {0x027E, "unmark-buffer"},
    {0x0241, "apropos"},
    {0x0242, "previous-word"},
    {0x0243, "case-word-capitalize"},
    {0x0244, "delete-next-word"},
    {0x0245, "set-encryption-key"},
    {0x0246, "next-word"},
    {0x0247, "goto-line"},
    {0x024B, "bind-to-key"},
    {0x024C, "case-word-lower"},
    {0x024D, "add-global-mode"},
    {0x024E, "next-paragraph"},
    {0x0250, "previous-paragraph"},
    {0x0251, "fill-paragraph"},
    {0x0252, "replace-string"},
    {0x0255, "case-word-upper"},
    {0x0256, "previous-page"},
    {0x0257, "copy-region"},
    {0x0258, "execute-named-command"},
    {0x025A, "quick-exit"},
    {0x027F, "delete-previous-word"},
    {0x095F, "hunt-forward"},
    {0x0953, "hunt-backward"},
    {0x0847, "beginning-of-file"},
    {0x0848, "previous-line"},
    {0x0849, "previous-page"},
    {0x084B, "backward-character"},
    {0x084D, "forward-character"},
    {0x084F, "end-of-file"},
    {0x0850, "next-line"},
    {0x0851, "next-page"},
    {0x0852, "insert-space"},
    {0x0853, "delete-next-character"},
    {0x0873, "previous-word"},
    {0x0874, "next-word"},
    {0x0884, "previous-paragraph"},
    {0x0876, "next-paragraph"},
    {0x0854, "execute-macro-1"},
    {0x0855, "execute-macro-2"},
    {0x0856, "execute-macro-3"},
    {0x0857, "execute-macro-4"},
    {0x0858, "execute-macro-5"},
    {0x0859, "execute-macro-6"},
    {0x085A, "execute-macro-7"},
    {0x085B, "execute-macro-8"},
    {0x085C, "execute-macro-9"},
    {0x085D, "execute-macro-10"},
    {0x007F, "delete-previous-character"},
    {0x0A57, "wrap-word"},
    {0x0A43, "nop"},
};

}  // namespace

// Lookups by name and by function both scan from the top and take the first match.
// cmd_execute_procedure is listed twice, so the command of key 0x0345, bound as "run", is reported
// by name_of as "execute-procedure", the earlier row. The order is only roughly alphabetical (help
// follows hunt-backward, restore-window precedes replace-string), so a binary search would miss
// names. The size has to change with the rows: one row too many does not compile, while one too
// few leaves an entry with a null name, which find_command_by_name would then compare with a
// string_view.
const std::array<CommandName, 165> kCommandNames = {{
    {"abort-command", cmd_abort_command},
    {"add-mode", cmd_add_mode},
    {"add-global-mode", cmd_add_global_mode},
    {"apropos", cmd_apropos},
    {"backward-character", cmd_backward_character},
    {"begin-macro", cmd_begin_macro},
    {"beginning-of-file", cmd_beginning_of_file},
    {"beginning-of-line", cmd_beginning_of_line},
    {"bind-to-key", cmd_bind_to_key},
    {"buffer-position", cmd_buffer_position},
    {"case-region-lower", cmd_case_region_lower},
    {"case-region-upper", cmd_case_region_upper},
    {"case-word-capitalize", cmd_case_word_capitalize},
    {"case-word-lower", cmd_case_word_lower},
    {"case-word-upper", cmd_case_word_upper},
    {"change-file-name", cmd_change_file_name},
    {"change-screen-size", cmd_change_screen_size},
    {"change-screen-width", cmd_change_screen_width},
    {"clear-and-redraw", cmd_clear_and_redraw},
    {"clear-message-line", cmd_clear_message_line},
    {"copy-region", cmd_copy_region},
    {"count-words", cmd_count_words},
    {"ctlx-prefix", cmd_ctlx_prefix},
    {"delete-blank-lines", cmd_delete_blank_lines},
    {"delete-buffer", cmd_delete_buffer},
    {"delete-mode", cmd_delete_mode},
    {"delete-global-mode", cmd_delete_global_mode},
    {"delete-next-character", cmd_delete_next_character},
    {"delete-next-word", cmd_delete_next_word},
    {"delete-other-windows", cmd_delete_other_windows},
    {"delete-previous-character", cmd_delete_previous_character},
    {"delete-previous-word", cmd_delete_previous_word},
    {"delete-window", cmd_delete_window},
    {"describe-bindings", cmd_describe_bindings},
    {"describe-key", cmd_describe_key},
    {"detab-line", cmd_detab_line},
    {"end-macro", cmd_end_macro},
    {"end-of-file", cmd_end_of_file},
    {"end-of-line", cmd_end_of_line},
    {"entab-line", cmd_entab_line},
    {"exchange-point-and-mark", cmd_exchange_point_and_mark},
    {"execute-buffer", cmd_execute_buffer},
    {"execute-command-line", cmd_execute_command_line},
    {"execute-file", cmd_execute_file},
    {"execute-macro", cmd_execute_macro},
    {"execute-macro-1", cmd_execute_macro_n<1>},
    {"execute-macro-2", cmd_execute_macro_n<2>},
    {"execute-macro-3", cmd_execute_macro_n<3>},
    {"execute-macro-4", cmd_execute_macro_n<4>},
    {"execute-macro-5", cmd_execute_macro_n<5>},
    {"execute-macro-6", cmd_execute_macro_n<6>},
    {"execute-macro-7", cmd_execute_macro_n<7>},
    {"execute-macro-8", cmd_execute_macro_n<8>},
    {"execute-macro-9", cmd_execute_macro_n<9>},
    {"execute-macro-10", cmd_execute_macro_n<10>},
    {"execute-macro-11", cmd_execute_macro_n<11>},
    {"execute-macro-12", cmd_execute_macro_n<12>},
    {"execute-macro-13", cmd_execute_macro_n<13>},
    {"execute-macro-14", cmd_execute_macro_n<14>},
    {"execute-macro-15", cmd_execute_macro_n<15>},
    {"execute-macro-16", cmd_execute_macro_n<16>},
    {"execute-macro-17", cmd_execute_macro_n<17>},
    {"execute-macro-18", cmd_execute_macro_n<18>},
    {"execute-macro-19", cmd_execute_macro_n<19>},
    {"execute-macro-20", cmd_execute_macro_n<20>},
    {"execute-macro-21", cmd_execute_macro_n<21>},
    {"execute-macro-22", cmd_execute_macro_n<22>},
    {"execute-macro-23", cmd_execute_macro_n<23>},
    {"execute-macro-24", cmd_execute_macro_n<24>},
    {"execute-macro-25", cmd_execute_macro_n<25>},
    {"execute-macro-26", cmd_execute_macro_n<26>},
    {"execute-macro-27", cmd_execute_macro_n<27>},
    {"execute-macro-28", cmd_execute_macro_n<28>},
    {"execute-macro-29", cmd_execute_macro_n<29>},
    {"execute-macro-30", cmd_execute_macro_n<30>},
    {"execute-macro-31", cmd_execute_macro_n<31>},
    {"execute-macro-32", cmd_execute_macro_n<32>},
    {"execute-macro-33", cmd_execute_macro_n<33>},
    {"execute-macro-34", cmd_execute_macro_n<34>},
    {"execute-macro-35", cmd_execute_macro_n<35>},
    {"execute-macro-36", cmd_execute_macro_n<36>},
    {"execute-macro-37", cmd_execute_macro_n<37>},
    {"execute-macro-38", cmd_execute_macro_n<38>},
    {"execute-macro-39", cmd_execute_macro_n<39>},
    {"execute-macro-40", cmd_execute_macro_n<40>},
    {"execute-named-command", cmd_execute_named_command},
    {"execute-procedure", cmd_execute_procedure},
    {"exit-brisa", cmd_exit_brisa},
    {"fill-paragraph", cmd_fill_paragraph},
    {"filter-buffer", cmd_filter_buffer},
    {"find-file", cmd_find_file},
    {"forward-character", cmd_forward_character},
    {"goto-line", cmd_goto_line},
    {"goto-matching-fence", cmd_goto_matching_fence},
    {"grow-window", cmd_grow_window},
    {"handle-tab", cmd_handle_tab},
    {"hunt-forward", cmd_hunt_forward},
    {"hunt-backward", cmd_hunt_backward},
    {"help", cmd_help},
    {"i-shell", cmd_i_shell},
    {"incremental-search", cmd_incremental_search},
    {"insert-file", cmd_insert_file},
    {"insert-space", cmd_insert_space},
    {"insert-string", cmd_insert_string},
    {"kill-paragraph", cmd_kill_paragraph},
    {"kill-region", cmd_kill_region},
    {"kill-to-end-of-line", cmd_kill_to_end_of_line},
    {"list-buffers", cmd_list_buffers},
    {"meta-prefix", cmd_meta_prefix},
    {"move-window-down", cmd_move_window_down},
    {"move-window-up", cmd_move_window_up},
    {"name-buffer", cmd_name_buffer},
    {"newline", cmd_newline},
    {"newline-and-indent", cmd_newline_and_indent},
    {"next-buffer", cmd_next_buffer},
    {"next-line", cmd_next_line},
    {"next-page", cmd_next_page},
    {"next-paragraph", cmd_next_paragraph},
    {"next-window", cmd_next_window},
    {"next-word", cmd_next_word},
    {"nop", cmd_nop},
    {"open-line", cmd_open_line},
    {"pipe-command", cmd_pipe_command},
    {"previous-line", cmd_previous_line},
    {"previous-page", cmd_previous_page},
    {"previous-paragraph", cmd_previous_paragraph},
    {"previous-window", cmd_previous_window},
    {"previous-word", cmd_previous_word},
    {"query-replace-string", cmd_query_replace_string},
    {"quick-exit", cmd_quick_exit},
    {"quote-character", cmd_quote_character},
    {"read-file", cmd_read_file},
    {"redraw-display", cmd_redraw_display},
    {"resize-window", cmd_resize_window},
    {"restore-window", cmd_restore_window},
    {"replace-string", cmd_replace_string},
    {"reverse-incremental-search", cmd_reverse_incremental_search},
    {"run", cmd_execute_procedure},
    {"save-file", cmd_save_file},
    {"save-window", cmd_save_window},
    {"scroll-next-up", cmd_scroll_next_up},
    {"scroll-next-down", cmd_scroll_next_down},
    {"search-forward", cmd_search_forward},
    {"search-reverse", cmd_search_reverse},
    {"select-buffer", cmd_select_buffer},
    {"set", cmd_set},
    {"set-encryption-key", cmd_set_encryption_key},
    {"set-fill-column", cmd_set_fill_column},
    {"set-mark", cmd_set_mark},
    {"shell-command", cmd_shell_command},
    {"shrink-window", cmd_shrink_window},
    {"split-current-window", cmd_split_current_window},
    {"store-macro", cmd_store_macro},
    {"store-procedure", cmd_store_procedure},
    {"transpose-characters", cmd_transpose_characters},
    {"trim-line", cmd_trim_line},
    {"unbind-key", cmd_unbind_key},
    {"universal-argument", cmd_universal_argument},
    {"unmark-buffer", cmd_unmark_buffer},
    {"update-screen", cmd_update_screen},
    {"view-file", cmd_view_file},
    {"wrap-word", cmd_wrap_word},
    {"write-file", cmd_write_file},
    {"write-message", cmd_write_message},
    {"yank", cmd_yank},
}};

// Turns the default rows into live bindings and drops whatever was bound before, including keys
// bound while the editor ran. Rows are appended to the list directly and not through
// Bindings::bind, so neither its limit nor its test for an existing key applies here; the default
// table has to keep both rules itself.
void Editor::install_default_bindings() {
  // Without this, a second call would append the defaults again behind the old entries and leave
  // two entries for a key.
  bindings.clear();
  // The row {0x0141, "beginning-of-line"} becomes {0x0141, cmd_beginning_of_line}. Each row costs
  // a scan of the command table, at most 142 times 165 comparisons in total, paid only when the
  // defaults are installed. The result is stored without a test: an unknown name would put an
  // entry in the list whose command is null, and null is also what Bindings::binding_of returns
  // for a key that has no binding.
  for (const DefaultBinding& d : kDefaultBindings) bindings.push_back({d.key, find_command_by_name(d.command)});
  // The loop adds entries without touching the index from key to position, so the rebuild has to
  // follow the last row. Run before the loop, it would describe an empty list.
  reindex_bindings();
}

}  // namespace quill
