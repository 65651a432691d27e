// The display, key-binding and macro commands, and the everyday motion,
// insertion, region, mode, window and exit commands.
#include <algorithm>
#include <cctype>

#include "quill/bindings.h"
#include "quill/columns.h"
#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/file_io.h"
#include "quill/keyboard.h"
#include "quill/keycode.h"
#include "quill/macro_language.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

EditWindow& win(Editor& e) { return e.windows.current(); }
EditBuffer& buf(Editor& e) { return e.windows.current_buffer(); }

// Without CF_KILL in last_flags this kill starts a new run and the old kill text is cleared;
// otherwise the new text joins it. Setting the flag in this_flags marks the present command as a
// kill in turn.
void start_kill(Editor& e) {
  if (!(e.last_flags & CF_KILL)) e.text.kill_clear();
  e.this_flags |= CF_KILL;
}

void set_dot(Editor& e, LinePos line, size_t offset, uint8_t flag) {
  win(e).dot_line = line;
  win(e).dot_offset = offset;
  win(e).flags |= flag;
}

}  // namespace

bool get_region(Editor& e, Region& region) {
  EditWindow& w = e.windows.current();
  if (w.mark_line == kNoLine) {
    e.messages.write("No mark set in this window");
    return false;
  }
  // A position's byte index counts every character before it, a line end
  // counting one, so the region is the distance between the two.
  const size_t dot = w.dot_line + w.dot_offset;
  const size_t mark = w.mark_line + w.mark_offset;
  // The earlier of the two positions becomes the start, and the later one is not included: dot at
  // 13 and mark at 22 give a start of 13 and a size of 9.
  if (dot <= mark) {
    region = {w.dot_line, w.dot_offset, static_cast<long long>(mark - dot)};
  } else {
    region = {w.mark_line, w.mark_offset, static_cast<long long>(dot - mark)};
  }
  return true;
}

namespace {

// A count of zero or less inserts nothing and succeeds, so callers refuse negative counts
// themselves.
int split_lines(Editor& e, int n) {
  while (n-- > 0)
    if (!e.text.insert_newline()) return FALSE;
  return TRUE;
}

bool at_line_start_blanks_only(Editor& e) {
  EditBuffer& b = buf(e);
  for (size_t i = 0; i < win(e).dot_offset; ++i) {
    const char c = b.text.at(win(e).dot_line + i);
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

int mode_command(Editor& e, bool global, bool add) {
  std::string prompt = global ? "Global mode to " : "Mode to ";
  prompt += add ? "add: " : "delete: ";
  std::string reply;
  const int status = prompt_reply(e, prompt, reply, 128);
  if (status != TRUE) return status;
  // This has to be read before the reply is turned to upper case: a capital first letter picks the
  // foreground, a small one the background.
  const bool foreground = std::isupper(static_cast<unsigned char>(reply[0]));
  for (char& c : reply) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < 8; ++i) {
    if (reply != kColorNames[i]) continue;
    const auto colour = static_cast<uint8_t>(i);
    if (global) {
      (foreground ? e.windows.default_fg : e.windows.default_bg) = colour;
    } else {
      (foreground ? win(e).fg_color : win(e).bg_color) = colour;
    }
    win(e).flags |= WIN_COLOR | WIN_HARD;
    e.messages.erase();
    return TRUE;
  }
  for (int i = 0; i < kModeCount; ++i) {
    if (reply != kModeNames[i]) continue;
    // The place of a name in kModeNames is its bit number, so the table must keep the order of the
    // mode bits.
    uint16_t& modes = global ? e.text.global_modes : buf(e).modes;
    if (add) {
      modes |= static_cast<uint16_t>(1u << i);
    } else {
      modes &= static_cast<uint16_t>(~(1u << i));
    }
    if (!global) e.windows.mark_all_mode_lines();
    e.messages.erase();
    return TRUE;
  }
  e.messages.write("No such mode!");
  return FALSE;
}

bool is_prefix_command(Command c) {
  return c == cmd_meta_prefix || c == cmd_ctlx_prefix || c == cmd_universal_argument || c == cmd_abort_command;
}

}  // namespace

// With blanks alone before the dot, '#' goes to the start of the line and another character goes
// back one tab stop. With text before it, the character is inserted where it stands.
int insert_c_character(Editor& e, char c, int n) {
  EditBuffer& b = buf(e);
  if (!at_line_start_blanks_only(e)) return e.text.linsert(n, c);
  if (c == '#') {
    while (win(e).dot_offset > 0) {
      --win(e).dot_offset;
      if (!e.text.delete_chars(1, false)) return FALSE;
    }
    return e.text.linsert(1, c);
  }
  const int spacing = e.text.soft_tab_size ? e.text.soft_tab_size : 8;
  // Subtracting 1 makes a dot that is exactly on a stop go back a whole one. With a spacing of 4,
  // column 8 gives 7 - 3 = 4, and column 10 gives 9 - 1 = 8.
  const int column = e.text.column_of(b, win(e).dot_line, win(e).dot_offset) - 1;
  const int target = column - column % spacing;
  while (win(e).dot_offset > 0 && e.text.column_of(b, win(e).dot_line, win(e).dot_offset) > target) {
    --win(e).dot_offset;
    if (!e.text.delete_chars(1, false)) return FALSE;
  }
  return e.text.linsert(n, c);
}

// Expects the dot just behind the closing character: the first step back lands on it, which is why
// depth begins at 1. The dot is put back at the end, found or not.
void show_matching_fence(Editor& e, char close) {
  const char open = close == ')' ? '(' : close == '}' ? '{' : '[';
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  e.display.update(false);
  const LinePos saved_line = w.dot_line;
  const size_t saved_offset = w.dot_offset;
  if (!cmd_backward_character(e, false, 1)) return;
  int depth = 1;
  bool found = false;
  // The search stays within the window, since a match above top_line could not be shown. The test
  // comes before the step, so the window's first character is still compared.
  while (!(w.dot_line == w.top_line && w.dot_offset == 0)) {
    if (!cmd_backward_character(e, false, 1)) break;
    // The last line may have no newline byte behind it, so one is assumed rather than read.
    const char c = w.dot_offset == b.line_length(w.dot_line) ? '\n' : b.text.at(w.dot_line + w.dot_offset);
    if (c == close) ++depth;
    if (c == open && --depth == 0) {
      found = true;
      break;
    }
  }
  if (found)
    for (int i = 0; i < e.display.pause; ++i) e.display.update(false);
  w.dot_line = saved_line;
  w.dot_offset = saved_offset;
}

// ---- display ----

int cmd_clear_and_redraw(Editor& e, bool f, int) {
  if (f) {
    win(e).force_row = 0;
    win(e).flags |= WIN_FORCE;
  } else {
    e.display.garble();
  }
  return TRUE;
}

int cmd_redraw_display(Editor& e, bool f, int n) {
  win(e).force_row = f ? n : 0;
  win(e).flags |= WIN_FORCE;
  return TRUE;
}

int cmd_update_screen(Editor& e, bool, int) { return e.display.update(true); }

int cmd_change_screen_size(Editor& e, bool f, int n) {
  return e.display.change_size(f ? n : e.display.layout().row_limit + 1);
}

int cmd_change_screen_width(Editor& e, bool f, int n) {
  return e.display.change_width(f ? n : e.display.layout().col_limit);
}

// ---- keys, bindings, macros ----

int cmd_abort_command(Editor& e, bool, int) { return abort_command(e); }
int cmd_nop(Editor&, bool, int) { return FALSE; }
// This and the next two do nothing when run. Their addresses serve as marks that is_prefix_command
// and cmd_bind_to_key compare, so they must stay separate functions in spite of equal bodies.
int cmd_meta_prefix(Editor&, bool, int) { return FALSE; }
int cmd_ctlx_prefix(Editor&, bool, int) { return FALSE; }
int cmd_universal_argument(Editor&, bool, int) { return FALSE; }

int cmd_begin_macro(Editor& e, bool, int) {
  if (e.keyboard.macro_state() != MacroState::stopped) {
    e.messages.write("%%Macro already active");
    return FALSE;
  }
  e.messages.write("[Start macro]");
  e.keyboard.start_recording();
  return TRUE;
}

int cmd_end_macro(Editor& e, bool, int) {
  if (e.keyboard.macro_state() == MacroState::stopped) {
    e.messages.write("%%Macro not active");
    return FALSE;
  }
  if (e.keyboard.macro_state() == MacroState::recording) {
    e.messages.write("[End macro]");
    e.keyboard.end_recording();
  }
  return TRUE;
}

int cmd_execute_macro(Editor& e, bool, int n) {
  if (e.keyboard.macro_state() != MacroState::stopped) {
    e.messages.write("%%Macro already active");
    return FALSE;
  }
  if (n <= 0) return TRUE;
  e.keyboard.play_macro(n);
  return TRUE;
}

int cmd_bind_to_key(Editor& e, bool, int) {
  e.messages.write(": bind-to-key ");
  const Command command = read_command_name(e);
  if (!command) {
    e.messages.write("[No such function]");
    return FALSE;
  }
  if (e.messages.echo_messages) e.messages.put(" ");
  const bool prefix = is_prefix_command(command);
  // A prefix is read as one raw key, except while a macro line is executed; otherwise the key
  // comes through read_command_key.
  uint16_t key = prefix && !e.macro_language.executing_line ? e.keyboard.read_key() : e.read_command_key();
  // A prefix has one key at a time, so its old bindings go first. The index stays put after a
  // removal because the list has closed up and another entry may stand there.
  if (prefix) {
    for (size_t i = 0; i < e.bindings.list().size();) {
      if (e.bindings.list()[i].command == command) {
        e.bindings.unbind(e.bindings.list()[i].key);
      } else {
        ++i;
      }
    }
  }
  if (e.messages.echo_messages) e.messages.put(key_to_text(key));
  // The keyboard keeps its own copy of these four keys, which must change together with the
  // binding table.
  if (command == cmd_meta_prefix) e.keyboard.meta_key = key;
  if (command == cmd_ctlx_prefix) e.keyboard.ctlx_key = key;
  if (command == cmd_universal_argument) e.keyboard.repeat_key = key;
  if (command == cmd_abort_command) e.keyboard.abort_key = key;
  return e.bindings.bind(key, command);
}

int cmd_unbind_key(Editor& e, bool, int) {
  e.messages.write(": unbind-key ");
  const uint16_t key = e.read_command_key();
  if (e.messages.echo_messages) e.messages.put(key_to_text(key));
  if (!e.bindings.unbind(key)) {
    e.messages.write("[Key not bound]");
    return FALSE;
  }
  return TRUE;
}

int cmd_describe_key(Editor& e, bool, int) {
  e.messages.write(": describe-key ");
  const uint16_t key = e.read_command_key();
  if (e.messages.echo_messages) e.messages.put(key_to_text(key) + " ");
  const Command command = e.bindings.binding_of(key);
  if (!command) {
    e.messages.put("Not Bound");
  } else if (const char* name = name_of(command)) {
    e.messages.put(name);
  } else {
    e.messages.put("[Bad binding]");
  }
  return TRUE;
}

namespace {

// Fills the "Binding list" buffer with every command and its keys, or
// those whose name holds `apropos`, and shows it in a window of its own.
int build_binding_list(Editor& e, const std::string* apropos) {
  if (!e.windows.split_current(false, 1)) return FALSE;
  EditBuffer* list = e.text.find_buffer("Binding list", true, 0);
  if (!list || e.clear_buffer(*list) != TRUE) {
    e.messages.write("Can not display binding list");
    return FALSE;
  }
  e.messages.write("[Building binding list]");
  // The window is detached from its old buffer before the current buffer changes, and attached
  // once the list is current.
  e.windows.detach(e.windows.current());
  e.windows.set_current_buffer(*list);
  e.windows.attach(e.windows.current(), *list);
  list->modes = 0;
  std::string text;
  for (const CommandName& entry : kCommandNames) {
    const std::string_view name = entry.name;
    if (apropos && name.find(*apropos) == std::string_view::npos) continue;
    bool any = false;
    for (const KeyBinding& binding : e.bindings.list()) {
      if (binding.command != entry.command) continue;
      // The name stands on the line of its first key; further keys get blanks in its place.
      // Padding goes to 25 columns, and max keeps a longer name from being cut.
      std::string head = any ? std::string() : std::string(name);
      head.resize(std::max<size_t>(head.size(), 25), ' ');
      text += head + key_to_text(binding.key) + '\n';
      any = true;
    }
    if (!any) text += std::string(name) + '\n';
  }
  list->text.insert(0, text);
  // Other windows may still show the list from an earlier call, with positions in the text that is
  // now gone, so each of them is reset.
  for (auto& w : e.windows.list()) {
    if (w->buffer != list) continue;
    w->top_line = w->dot_line = 0;
    w->dot_offset = 0;
    w->mark_line = kNoLine;
    w->flags |= WIN_HARD;
  }
  list->modes |= kModeView;
  // Clearing the changed flag keeps this generated text from counting as unsaved work.
  list->flags &= static_cast<uint8_t>(~BUF_CHANGED);
  e.windows.mark_all_mode_lines();
  e.messages.erase();
  return TRUE;
}

}  // namespace

int cmd_describe_bindings(Editor& e, bool, int) { return build_binding_list(e, nullptr); }

int cmd_apropos(Editor& e, bool, int) {
  std::string text;
  const int status = prompt_reply(e, "Apropos string: ", text, 128);
  if (status != TRUE) return status;
  return build_binding_list(e, &text);
}

int cmd_execute_named_command(Editor& e, bool f, int n) {
  e.messages.write(": ");
  const Command command = read_command_name(e);
  if (!command) {
    e.messages.write("[No such function]");
    return FALSE;
  }
  return command(e, f, n);
}

// ---- motion ----

int cmd_backward_character(Editor& e, bool f, int n);

// Moves by characters, a line end counting as one. At the end of the buffer it fails, with the dot
// left as far as it came.
int cmd_forward_character(Editor& e, bool f, int n) {
  if (n < 0) return cmd_backward_character(e, f, -n);
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  while (n-- > 0) {
    if (w.dot_offset == b.line_length(w.dot_line)) {
      if (w.dot_line == b.header()) return FALSE;
      w.dot_line = b.next_line(w.dot_line);
      w.dot_offset = 0;
    } else {
      // A character may take several bytes, so the step is its length and not 1.
      w.dot_offset += e.text.char_at(b, w.dot_line, w.dot_offset).length;
    }
    w.flags |= WIN_MOVE;
  }
  return TRUE;
}

int cmd_backward_character(Editor& e, bool f, int n) {
  if (n < 0) return cmd_forward_character(e, f, -n);
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  while (n-- > 0) {
    if (w.dot_offset == 0) {
      const LinePos prev = b.prev_line(w.dot_line);
      // header() lies behind the last line and also comes before the first, so here it means the
      // start of the buffer.
      if (prev == b.header()) return FALSE;
      w.dot_line = prev;
      w.dot_offset = b.line_length(prev);
    } else {
      w.dot_offset = e.text.char_start_before(b, w.dot_line, w.dot_offset);
    }
    w.flags |= WIN_MOVE;
  }
  return TRUE;
}

int cmd_beginning_of_line(Editor& e, bool, int) {
  set_dot(e, win(e).dot_line, 0, WIN_MOVE);
  return TRUE;
}

int cmd_end_of_line(Editor& e, bool, int) {
  set_dot(e, win(e).dot_line, buf(e).line_length(win(e).dot_line), WIN_MOVE);
  return TRUE;
}

int cmd_previous_line(Editor& e, bool f, int n);

int cmd_next_line(Editor& e, bool f, int n) {
  if (n < 0) return cmd_previous_line(e, f, -n);
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  if (w.dot_line == b.header()) return FALSE;
  // The column is measured at the first of several vertical moves and then kept in goal_column, so
  // going from column 20 through a line of 5 characters comes back to column 20 afterwards.
  // CF_COLUMN carries this from one command to the next.
  if (!(e.last_flags & CF_COLUMN)) e.goal_column = e.text.column_of(b, w.dot_line, w.dot_offset);
  e.this_flags |= CF_COLUMN;
  LinePos line = w.dot_line;
  while (n-- > 0 && line != b.header()) line = b.next_line(line);
  set_dot(e, line, e.text.offset_for_column(b, line, e.goal_column), WIN_MOVE);
  return TRUE;
}

int cmd_previous_line(Editor& e, bool f, int n) {
  if (n < 0) return cmd_next_line(e, f, -n);
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  if (b.prev_line(w.dot_line) == b.header()) return FALSE;
  if (!(e.last_flags & CF_COLUMN)) e.goal_column = e.text.column_of(b, w.dot_line, w.dot_offset);
  e.this_flags |= CF_COLUMN;
  LinePos line = w.dot_line;
  while (n-- > 0 && b.prev_line(line) != b.header()) line = b.prev_line(line);
  set_dot(e, line, e.text.offset_for_column(b, line, e.goal_column), WIN_MOVE);
  return TRUE;
}

int cmd_beginning_of_file(Editor& e, bool, int) {
  set_dot(e, buf(e).first_line(), 0, WIN_HARD);
  return TRUE;
}

int cmd_end_of_file(Editor& e, bool, int) {
  set_dot(e, buf(e).header(), 0, WIN_HARD);
  return TRUE;
}

int cmd_previous_page(Editor& e, bool f, int n);

int cmd_next_page(Editor& e, bool f, int n) {
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  if (!f) {
    // Two lines of the old page stay in view: 24 rows move 22. With an argument the move is n full
    // windows.
    n = std::max(w.rows - 2, 1);
  } else if (n < 0) {
    return cmd_previous_page(e, true, -n);
  } else {
    n *= w.rows;
  }
  LinePos line = w.top_line;
  while (n-- > 0 && line != b.header()) line = b.next_line(line);
  w.top_line = line;
  set_dot(e, line, 0, WIN_HARD);
  return TRUE;
}

int cmd_previous_page(Editor& e, bool f, int n) {
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  if (!f) {
    n = std::max(w.rows - 2, 1);
  } else if (n < 0) {
    return cmd_next_page(e, true, -n);
  } else {
    n *= w.rows;
  }
  LinePos line = w.top_line;
  while (n-- > 0 && b.prev_line(line) != b.header()) line = b.prev_line(line);
  w.top_line = line;
  set_dot(e, line, 0, WIN_HARD);
  return TRUE;
}

int cmd_goto_line(Editor& e, bool f, int n) {
  if (!f) {
    std::string reply;
    const int status = prompt_reply(e, "Line to GOTO: ", reply, 16);
    if (status != TRUE) {
      e.messages.write("[Aborted]");
      return status;
    }
    n = std::atoi(reply.c_str());
  }
  if (n < 1) return FALSE;
  EditBuffer& b = buf(e);
  LinePos line = b.first_line();
  while (--n > 0 && line != b.header()) line = b.next_line(line);
  set_dot(e, line, 0, WIN_MOVE);
  return TRUE;
}

int cmd_set_mark(Editor& e, bool, int) {
  win(e).mark_line = win(e).dot_line;
  win(e).mark_offset = win(e).dot_offset;
  e.messages.write("[Mark set]");
  return TRUE;
}

int cmd_exchange_point_and_mark(Editor& e, bool, int) {
  EditWindow& w = win(e);
  if (w.mark_line == kNoLine) {
    e.messages.write("No mark in this window");
    return FALSE;
  }
  std::swap(w.dot_line, w.mark_line);
  std::swap(w.dot_offset, w.mark_offset);
  w.flags |= WIN_MOVE;
  return TRUE;
}

int cmd_buffer_position(Editor& e, bool, int) {
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  // dot_line is a byte position, so the newlines before it count the lines above the dot, and 1 is
  // added for display.
  const auto lines = static_cast<long long>(b.text.count_newlines(0, b.text.size()));
  const auto line_number = static_cast<long long>(b.text.count_newlines(0, w.dot_line));
  const long long before = static_cast<long long>(w.dot_line + w.dot_offset);
  const long long total = static_cast<long long>(b.text.size());
  // An empty buffer gives 0 and avoids a division by zero; 50 bytes before the dot out of 200 give
  // 25.
  const int percent = total ? static_cast<int>(100 * before / total) : 0;
  const bool at_end = w.dot_offset == b.line_length(w.dot_line);
  const int ch = at_end ? 10 : static_cast<unsigned char>(b.text.at(w.dot_line + w.dot_offset));
  e.messages.write("Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x",
                  {line_number + 1, lines + 1, e.text.column_of(b, w.dot_line, w.dot_offset),
                   e.text.column_of(b, w.dot_line, b.line_length(w.dot_line)), before, total, percent, ch});
  e.this_flags &= static_cast<uint8_t>(~CF_COLUMN);
  return TRUE;
}

// ---- insertion and deletion ----

int cmd_newline(Editor& e, bool, int n) {
  if (n < 0) return FALSE;
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  if (n == 1 && (b.modes & kModeCMode) && w.dot_line != b.header()) {
    if (e.text.in_view()) return e.text.refuse_in_view();
    // The indentation is taken from the bytes before the dot, up to 127, so splitting inside the
    // leading blanks copies just the part on the left.
    std::string blanks;
    for (size_t i = 0; i < w.dot_offset && blanks.size() < 127; ++i) {
      const char c = b.text.at(w.dot_line + i);
      if (c != ' ' && c != '\t') break;
      blanks += c;
    }
    // Has to be looked at before insert_newline moves the dot away from the brace.
    const bool brace = w.dot_offset > 0 && b.text.at(w.dot_line + w.dot_offset - 1) == '{';
    if (!e.text.insert_newline()) return FALSE;
    for (char c : blanks)
      if (!e.text.linsert(1, c)) return FALSE;
    return brace ? cmd_handle_tab(e, false, 1) : TRUE;
  }
  // Wrapping goes through a key rather than a direct call, so what is bound to that key decides
  // how it is done. Its result isn't used, and the newline follows.
  if ((b.modes & kModeWrap) && e.text.fill_column > 0 && !(b.modes & kModeView) &&
      e.text.column_of(b, w.dot_line, w.dot_offset) > e.text.fill_column)
    e.run_key(KEY_META | KEY_SPEC | 'W', false, 1);
  return split_lines(e, n);
}

int cmd_open_line(Editor& e, bool, int n) {
  if (n < 0) return FALSE;
  if (n == 0) return TRUE;
  if (!split_lines(e, n)) return FALSE;
  return cmd_backward_character(e, false, n);
}

int cmd_newline_and_indent(Editor& e, bool, int n) {
  if (n < 0) return FALSE;
  // Each round reads the indentation of the line the dot is on, so with n = 2 the second newline
  // copies the line just made. The width is rebuilt from tabs of 8 and blanks: column 11 becomes 1
  // tab and 3 blanks.
  while (n-- > 0) {
    EditBuffer& b = buf(e);
    const LinePos line = win(e).dot_line;
    int column = 0;
    for (size_t i = 0; i < b.line_length(line); ++i) {
      const char c = b.text.at(line + i);
      if (c != ' ' && c != '\t') break;
      column = advance_column(column, static_cast<unsigned char>(c));
    }
    if (!e.text.insert_newline()) return FALSE;
    if (column / 8 && !e.text.linsert(column / 8, '\t')) return FALSE;
    if (column % 8 && !e.text.linsert(column % 8, ' ')) return FALSE;
  }
  return TRUE;
}

int cmd_insert_space(Editor& e, bool, int n) {
  if (n < 0) return FALSE;
  if (!e.text.linsert(n, ' ')) return FALSE;
  return cmd_backward_character(e, false, n);
}

int cmd_quote_character(Editor& e, bool, int n) {
  // Read before n is checked, so the quoted key is used up even when nothing is inserted.
  const int c = e.keyboard.get_char();
  if (n < 0) return FALSE;
  if (n == 0) return TRUE;
  if (c == '\n') return split_lines(e, n);
  return e.text.linsert(n, static_cast<char>(c));
}

int cmd_handle_tab(Editor& e, bool f, int n) {
  if (n < 0) return FALSE;
  // A count other than 1 sets the tab size and inserts nothing; 0 brings back real tab characters.
  if (f && n != 1) {
    e.text.soft_tab_size = n;
    return TRUE;
  }
  if (e.text.soft_tab_size == 0) return e.text.linsert(1, '\t');
  const int column = e.text.column_of(buf(e), win(e).dot_line, win(e).dot_offset);
  // Fills up to the next stop: size 4 at column 6 gives 4 - 2 = 2 blanks.
  return e.text.linsert(e.text.soft_tab_size - column % e.text.soft_tab_size, ' ');
}

int cmd_delete_previous_character(Editor& e, bool f, int n);

int cmd_delete_next_character(Editor& e, bool f, int n) {
  if (n < 0) return cmd_delete_previous_character(e, f, -n);
  if (e.text.in_view()) return e.text.refuse_in_view();
  // With an argument the text is kept for cmd_yank, without one it is just deleted. The view check
  // comes first so that a refusal leaves the kill text alone.
  if (f) start_kill(e);
  return e.text.delete_chars(e.text.bytes_for_chars(n), f);
}

int cmd_delete_previous_character(Editor& e, bool f, int n) {
  if (n < 0) return cmd_delete_next_character(e, f, -n);
  if (e.text.in_view()) return e.text.refuse_in_view();
  // The dot goes back n characters and the deletion then runs forward from there. If fewer are in
  // front of it, nothing is deleted.
  if (!cmd_backward_character(e, false, n)) return FALSE;
  if (f) start_kill(e);
  return e.text.delete_chars(e.text.bytes_for_chars(n), f);
}

int cmd_kill_to_end_of_line(Editor& e, bool f, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  EditBuffer& b = buf(e);
  EditWindow& w = win(e);
  start_kill(e);
  long long count;
  if (!f) {
    const size_t rest = b.line_length(w.dot_line) - w.dot_offset;
    // At the end of a line the line end itself is removed, which joins the next line.
    count = rest == 0 ? 1 : static_cast<long long>(rest);
  } else if (n == 0) {
    // Zero kills from the line's start up to the dot; the count is taken before the dot moves
    // there.
    count = static_cast<long long>(w.dot_offset);
    w.dot_offset = 0;
  } else if (n > 0) {
    LinePos line = w.dot_line;
    if (line == b.header()) return FALSE;
    // The 1 is the line end. With n = 2, 5 characters left here and 7 on the next line, the count
    // is 6 + 8 = 14.
    count = static_cast<long long>(b.line_length(line) - w.dot_offset + 1);
    line = b.next_line(line);
    for (int i = 1; i < n; ++i) {
      if (line == b.header()) return FALSE;
      count += static_cast<long long>(b.line_length(line) + 1);
      line = b.next_line(line);
    }
  } else {
    e.messages.write("neg kill");
    return FALSE;
  }
  return e.text.delete_chars(count, true);
}

int cmd_kill_region(Editor& e, bool, int) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  Region region;
  if (!get_region(e, region)) return FALSE;
  start_kill(e);
  // delete_chars works forward from the dot, which may be at the far end of the region.
  set_dot(e, region.line, region.offset, WIN_MOVE);
  return e.text.delete_chars(region.size, true);
}

int cmd_copy_region(Editor& e, bool, int) {
  Region region;
  if (!get_region(e, region)) return FALSE;
  start_kill(e);
  const EditBuffer& b = buf(e);
  // The buffer hands out the range in two pieces, which have to be appended in this order.
  auto [first, second] = b.text.pieces(region.line + region.offset, static_cast<size_t>(region.size));
  return e.text.kill_append_text(first) && e.text.kill_append_text(second) ? TRUE : FALSE;
}

int cmd_yank(Editor& e, bool, int n) { return e.text.yank(n); }

// ---- modes and messages ----

int cmd_add_mode(Editor& e, bool, int) { return mode_command(e, false, true); }
int cmd_delete_mode(Editor& e, bool, int) { return mode_command(e, false, false); }
int cmd_add_global_mode(Editor& e, bool, int) { return mode_command(e, true, true); }
int cmd_delete_global_mode(Editor& e, bool, int) { return mode_command(e, true, false); }

int cmd_unmark_buffer(Editor& e, bool, int) {
  buf(e).flags &= static_cast<uint8_t>(~BUF_CHANGED);
  win(e).flags |= WIN_MODE;
  return TRUE;
}

int cmd_set_fill_column(Editor& e, bool f, int n) {
  e.text.fill_column = f ? n : 1;
  e.messages.write("[Fill column is %d]", {e.text.fill_column});
  return TRUE;
}

int cmd_clear_message_line(Editor& e, bool, int) {
  const bool saved = e.messages.echo_messages;
  e.messages.echo_messages = true;
  e.messages.erase();
  e.messages.echo_messages = saved;
  return TRUE;
}

int cmd_write_message(Editor& e, bool, int) {
  std::string reply;
  const int status = prompt_reply(e, "Message to write: ", reply, 128);
  if (status != TRUE) return status;
  std::string doubled;
  for (char c : reply) {
    doubled += c;
    // force reads its text as a format, so a % typed by the user is doubled to come out as one.
    if (c == '%') doubled += '%';
  }
  e.messages.force(doubled);
  return TRUE;
}

// ---- leaving ----

int cmd_exit_brisa(Editor& e, bool f, int) {
  // An argument skips the question. Otherwise a no or an abort is handed back and the editor
  // stays.
  if (!f && e.text.any_changed_buffer()) {
    const int answer = prompt_yes_no(e, "Modified buffers exist. Leave anyway");
    if (answer != TRUE) {
      e.messages.erase();
      return answer;
    }
  }
  e.display.tidy();
  e.exit_status = 0;
  return TRUE;
}

int cmd_quick_exit(Editor& e, bool f, int n) {
  for (size_t i = 0; i < e.text.buffers().size(); ++i) {
    EditBuffer& b = *e.text.buffers()[i];
    if ((b.flags & BUF_INVISIBLE) || !(b.flags & BUF_CHANGED)) continue;
    EditBuffer* saved = &e.windows.current_buffer();
    // save_file works on the current buffer, so each buffer is made current for the call and the
    // old one is put back before the status is checked; a failed save then ends the command with
    // the right buffer current.
    e.windows.set_current_buffer(b);
    e.messages.write("[Saving %s]\n", {b.file_name});
    const int status = save_file(e);
    e.windows.set_current_buffer(*saved);
    if (status != TRUE) return status;
  }
  return cmd_exit_brisa(e, f, n);
}

}  // namespace quill

namespace quill {

// Walks back from the dot to the nearest blank, turns that blank into a line end and moves forward
// again by the characters it passed. With the dot behind "foo bar", count is 3 and the dot ends
// behind "bar".
int cmd_wrap_word(Editor& e, bool, int) {
  EditBuffer& b = e.windows.current_buffer();
  EditWindow& w = e.windows.current();
  if (!cmd_backward_character(e, false, 1)) return FALSE;
  int count = 0;
  for (;;) {
    const bool at_end = w.dot_offset == b.line_length(w.dot_line);
    const char c = at_end ? '\n' : b.text.at(w.dot_line + w.dot_offset);
    if (c == ' ' || c == '\t') break;
    ++count;
    if (!cmd_backward_character(e, false, 1)) return FALSE;
    // Reaching the start of the line leaves no place to break, so the word stays whole and a
    // newline goes in at the line's end.
    if (w.dot_offset == 0) {
      cmd_end_of_line(e, false, 1);
      return e.text.insert_newline();
    }
  }
  if (!e.text.delete_chars(1, false) || !e.text.insert_newline()) return FALSE;
  return cmd_forward_character(e, false, count);
}

}  // namespace quill
