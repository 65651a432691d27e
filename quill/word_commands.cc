// Word, paragraph, case, fence and line-tidying commands.
#include <cctype>

#include "quill/columns.h"
#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/keyboard.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

EditWindow& win(Editor& e) { return e.windows.current(); }
EditBuffer& buf(Editor& e) { return e.windows.current_buffer(); }

// The character at dot; a line end reads as '\n'.
char char_at_dot(Editor& e) {
  const EditWindow& w = win(e);
  const EditBuffer& b = buf(e);
  return w.dot_offset == b.line_length(w.dot_line) ? '\n' : b.text.at(w.dot_line + w.dot_offset);
}

// The apostrophe makes "don't" one word. The cast is needed because isalnum is undefined for
// negative char values.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; }
bool in_word(Editor& e) { return is_word_char(char_at_dot(e)); }
bool forward(Editor& e) { return cmd_forward_character(e, false, 1) == TRUE; }
bool backward(Editor& e) { return cmd_backward_character(e, false, 1) == TRUE; }

// Kills in a row collect in one kill buffer: the old content is cleared unless the previous
// command was also a kill, and the flag set here tells the next command the same.
void start_kill(Editor& e) {
  if (!(e.last_flags & CF_KILL)) e.text.kill_clear();
  e.this_flags |= CF_KILL;
}

// Replaces the character at dot (not a line end) and marks the change.
void put_char_at_dot(Editor& e, char c) {
  EditWindow& w = win(e);
  e.text.touched(WIN_HARD);
  buf(e).text.set(w.dot_line + w.dot_offset, c);
}

// An empty line or an indented one separates paragraphs, so an indented first line starts a
// paragraph without a blank line before it.
bool line_starts_paragraph_break(const EditBuffer& b, LinePos line) {
  if (b.line_length(line) == 0) return true;
  const char first = b.text.at(line);
  return first == ' ' || first == '\t';
}

// Finds a word first, so starting in the gap between paragraphs leads to the end of the next one.
// Dot finishes at the end of the last line that holds a word.
void go_to_paragraph_end(Editor& e) {
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  bool moved = true;
  while (!in_word(e) && moved) moved = forward(e);
  w.dot_offset = 0;
  // The line with the word is stepped over untested; if it is indented, it would otherwise be
  // taken for the break that ends its own paragraph.
  if (moved) w.dot_line = b.next_line(w.dot_line);
  while (w.dot_line != b.header() && !line_starts_paragraph_break(b, w.dot_line)) w.dot_line = b.next_line(w.dot_line);
  // Steps back off the break line, then over blank lines and punctuation to the last word
  // character.
  moved = backward(e);
  while (moved && !in_word(e)) moved = backward(e);
  w.dot_offset = b.line_length(w.dot_line);
  w.flags |= WIN_MOVE;
}

void go_to_paragraph_start(Editor& e) {
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  bool moved = true;
  while (!in_word(e) && moved) moved = backward(e);
  w.dot_offset = 0;
  // Climbs until a break line or the first line of the buffer. An indented line stops the climb
  // and belongs to the paragraph; a blank one is passed by the forward search below, which also
  // skips the indentation.
  while (b.prev_line(w.dot_line) != b.header() && !line_starts_paragraph_break(b, w.dot_line))
    w.dot_line = b.prev_line(w.dot_line);
  moved = true;
  while (moved && !in_word(e)) moved = forward(e);
  w.flags |= WIN_MOVE;
}

enum class CaseChange { upper, lower, capitalize };

// Dot moves past each word it changes. FALSE comes back when the end of the buffer is reached,
// even if the last word was changed on the way.
int change_word_case(Editor& e, int n, CaseChange how) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (n < 0) return FALSE;
  while (n-- > 0) {
    while (!in_word(e))
      if (!forward(e)) return FALSE;
    bool first = true;
    while (in_word(e)) {
      const char c = char_at_dot(e);
      const bool upper = how == CaseChange::upper || (how == CaseChange::capitalize && first);
      const char changed = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Bytes with the high bit set are left alone, so parts of multi-byte characters are not
      // altered. Characters already in the right case don't mark the buffer as touched.
      if (changed != c && (c & 0x80) == 0) put_char_at_dot(e, changed);
      first = false;
      if (!forward(e)) return FALSE;
    }
  }
  return TRUE;
}

int change_region_case(Editor& e, bool upper) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  Region region;
  if (!get_region(e, region)) return FALSE;
  EditBuffer& b = buf(e);
  e.text.touched(WIN_HARD);
  // Line positions are offsets into the text, so line plus offset is an index and the region can
  // be walked straight across line ends.
  const size_t start = region.line + region.offset;
  for (size_t i = start; i < start + static_cast<size_t>(region.size); ++i) {
    const char c = b.text.at(i);
    // Upper and lower case letters lie 32 apart in ASCII: 'a' is 97 and 'A' is 65.
    if (upper && c >= 'a' && c <= 'z') b.text.set(i, static_cast<char>(c - 32));
    if (!upper && c >= 'A' && c <= 'Z') b.text.set(i, static_cast<char>(c + 32));
  }
  return TRUE;
}

// Runs `per_line` on n lines from dot (upward for a negative n), dot moving
// on a line each time.
template <typename F>
int for_lines(Editor& e, bool f, int n, F per_line) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (!f) n = 1;
  const int step = n < 0 ? -1 : 1;
  // n moves towards zero from either side: -3 runs on three lines going up, and 0 runs on none.
  while (n != 0) {
    win(e).dot_offset = 0;
    // The header holds no text, so the callback is skipped there. A callback that returns false
    // stops the run and leaves the lines already done changed.
    if (win(e).dot_line != buf(e).header() && !per_line()) return FALSE;
    const int moved = step > 0 ? cmd_next_line(e, true, 1) : cmd_previous_line(e, true, 1);
    n -= step;
    // Running out of lines ends the loop early but still counts as success.
    if (!moved) break;
  }
  win(e).dot_offset = 0;
  e.this_flags &= static_cast<uint8_t>(~CF_COLUMN);
  return TRUE;
}

}  // namespace

// Leaves the current word, then crosses the gap, so dot lands on the first character of the next
// word.
int cmd_next_word(Editor& e, bool f, int n) {
  if (n < 0) return cmd_previous_word(e, f, -n);
  while (n-- > 0) {
    while (in_word(e))
      if (!forward(e)) return FALSE;
    while (!in_word(e))
      if (!forward(e)) return FALSE;
  }
  return TRUE;
}

int cmd_previous_word(Editor& e, bool f, int n) {
  if (n < 0) return cmd_next_word(e, f, -n);
  // This first step back lets a dot at the start of a word reach the word before it. The loops
  // then overshoot by one character and the last forward corrects it: in "ab cd ef" from offset 6,
  // dot goes back to 2 and then to 3.
  if (!backward(e)) return FALSE;
  while (n-- > 0) {
    while (!in_word(e))
      if (!backward(e)) return FALSE;
    while (in_word(e))
      if (!backward(e)) return FALSE;
  }
  return forward(e) ? TRUE : FALSE;
}

int cmd_next_paragraph(Editor& e, bool f, int n) {
  if (n < 0) return cmd_previous_paragraph(e, f, -n);
  while (n-- > 0) go_to_paragraph_end(e);
  return TRUE;
}

int cmd_previous_paragraph(Editor& e, bool f, int n) {
  if (n < 0) return cmd_next_paragraph(e, f, -n);
  while (n-- > 0) go_to_paragraph_start(e);
  return TRUE;
}

int cmd_case_word_upper(Editor& e, bool, int n) { return change_word_case(e, n, CaseChange::upper); }
int cmd_case_word_lower(Editor& e, bool, int n) { return change_word_case(e, n, CaseChange::lower); }
int cmd_case_word_capitalize(Editor& e, bool, int n) { return change_word_case(e, n, CaseChange::capitalize); }
int cmd_case_region_upper(Editor& e, bool, int) { return change_region_case(e, true); }
int cmd_case_region_lower(Editor& e, bool, int) { return change_region_case(e, false); }

int cmd_count_words(Editor& e, bool, int) {
  EditWindow& w = win(e);
  if (w.mark_line == kNoLine) {
    e.messages.write("No mark set in this window");
    return FALSE;
  }
  const EditBuffer& b = buf(e);
  const size_t dot = w.dot_line + w.dot_offset;
  const size_t mark = w.mark_line + w.mark_offset;
  long long words = 0, chars = 0;
  int line_ends = 0;
  bool last_in_word = false;
  // Works with dot and mark in either order, and leaves out the character at the later of the two.
  // A word is counted at its first character, so a range starting inside a word counts the rest of
  // it as one.
  for (size_t i = std::min(dot, mark); i < std::max(dot, mark); ++i) {
    const char c = b.text.at(i);
    if (c == '\n') ++line_ends;
    const bool word = is_word_char(c);
    if (word && !last_in_word) ++words;
    last_in_word = word;
    ++chars;
  }
  // Kept in hundredths to stay in integers: 7 characters in 2 words give 350.
  const long long average = words > 0 ? 100 * chars / words : 0;
  e.messages.write("Words %D Chars %D Lines %d Avg chars/word %f", {words, chars, line_ends + 1, average});
  return TRUE;
}

int cmd_transpose_characters(Editor& e, bool, int) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  const size_t length = b.line_length(w.dot_line);
  size_t left = w.dot_offset;
  // At a line end the last two characters are swapped: "abc" becomes "acb". On an empty line left
  // wraps round to a huge value, but the zero dot_offset is refused next, before left is used as
  // an index.
  if (left == length) --left;
  if (w.dot_offset == 0 || left == 0 || left >= length) return FALSE;
  const size_t at = w.dot_line + left;
  const char a = b.text.at(at - 1);
  e.text.touched(WIN_EDIT);
  b.text.set(at - 1, b.text.at(at));
  b.text.set(at, a);
  return TRUE;
}

// Measures by walking dot forward and counting steps, then puts dot back and deletes the whole
// stretch in one call. With n = 0 the deletion stops at the end of the word; otherwise blanks
// after the last word go too. On "foo  bar" from offset 0, n = 0 deletes 3 characters and n = 1
// deletes 5.
int cmd_delete_next_word(Editor& e, bool, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (n < 0) return FALSE;
  start_kill(e);
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  const LinePos line = w.dot_line;
  const size_t offset = w.dot_offset;
  // Reaching the end of the buffer while measuring restores dot, and no text is deleted.
  auto fail = [&] {
    w.dot_line = line;
    w.dot_offset = offset;
    return FALSE;
  };
  long long size = 0;
  auto step = [&] {
    if (!forward(e)) return false;
    ++size;
    return true;
  };
  while (!in_word(e))
    if (!step()) return fail();
  if (n == 0) {
    while (in_word(e))
      if (!step()) return fail();
  } else {
    while (n-- > 0) {
      while (w.dot_offset == b.line_length(w.dot_line))
        if (!step()) return fail();
      while (in_word(e))
        if (!step()) return fail();
      // Between words the whole gap is counted, line ends included. After the last word just
      // spaces and tabs are, so the line end there stays.
      if (n != 0)
        while (!in_word(e))
          if (!step()) return fail();
    }
    while (char_at_dot(e) == ' ' || char_at_dot(e) == '\t')
      if (!step()) return fail();
  }
  w.dot_line = line;
  w.dot_offset = offset;
  return e.text.delete_chars(size, true);
}

int cmd_delete_previous_word(Editor& e, bool, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (n <= 0) return FALSE;
  start_kill(e);
  // This step is not counted, because the loops overshoot the word by one and the forward at the
  // end makes up for it. In "foo bar" from offset 7, dot goes to 6, then to 3 with size 3, and
  // forward puts it on the "b".
  if (!backward(e)) return FALSE;
  long long size = 0;
  while (n-- > 0) {
    while (!in_word(e)) {
      if (!backward(e)) return FALSE;
      ++size;
    }
    // When the buffer starts with the word there is no overshoot, so the count is one short: from
    // offset 3 in "foo" it reaches 2 and the deletion takes 3.
    while (in_word(e)) {
      // A word at the very start of the buffer goes whole.
      if (!backward(e)) return e.text.delete_chars(size + 1, true);
      ++size;
    }
  }
  if (!forward(e)) return FALSE;
  return e.text.delete_chars(size, true);
}

// Climbs from a blank line to the nearest line with text, or to the first line, and removes the
// empty lines after it. From a line with text, the blank lines below it go. That starting line is
// kept even if it is empty itself.
int cmd_delete_blank_lines(Editor& e, bool, int) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  LinePos line = w.dot_line;
  while (line != b.header() && b.line_length(line) == 0 && b.prev_line(line) != b.header()) line = b.prev_line(line);
  long long empty = 0;
  for (LinePos l = b.next_line(line); l != b.header() && b.line_length(l) == 0; l = b.next_line(l)) ++empty;
  if (empty == 0) return TRUE;
  w.dot_line = b.next_line(line);
  w.dot_offset = 0;
  // An empty line is nothing but its line end, so the number of lines is also the number of
  // characters to delete.
  return e.text.delete_chars(empty, false);
}

int cmd_trim_line(Editor& e, bool f, int n) {
  return for_lines(e, f, n, [&] {
    EditBuffer& b = buf(e);
    EditWindow& w = win(e);
    const size_t length = b.line_length(w.dot_line);
    size_t keep = length;
    while (keep > 0 && (b.text.at(w.dot_line + keep - 1) == ' ' || b.text.at(w.dot_line + keep - 1) == '\t')) --keep;
    // Nothing to trim is success, with no deletion made.
    if (keep == length) return true;
    w.dot_offset = keep;
    return e.text.delete_chars(static_cast<long long>(length - keep), false) == TRUE;
  });
}

int cmd_detab_line(Editor& e, bool f, int n) {
  return for_lines(e, f, n, [&] {
    EditBuffer& b = buf(e);
    EditWindow& w = win(e);
    while (w.dot_offset < b.line_length(w.dot_line)) {
      if (char_at_dot(e) == '\t') {
        // Spaces needed to reach the next multiple of 8: a tab at offset 3 becomes 5 spaces and
        // one at offset 8 becomes 8. Earlier tabs in the line have been expanded by now, so they
        // no longer upset the offset.
        const long spaces = 8 - static_cast<long>(w.dot_offset % 8);
        if (!e.text.delete_chars(1, false) || !e.text.linsert(spaces, ' ')) return false;
      } else {
        ++w.dot_offset;
      }
    }
    return true;
  });
}

int cmd_entab_line(Editor& e, bool f, int n) {
  return for_lines(e, f, n, [&] {
    EditBuffer& b = buf(e);
    EditWindow& w = win(e);
    int column = 0;
    long long run_start = -1;  // offset of the first space of the current run
    size_t offset = 0;
    while (offset < b.line_length(w.dot_line)) {
      const char c = b.text.at(w.dot_line + offset);
      if (c != ' ') {
        run_start = -1;
        // Column and offset advance separately, since a character may take more bytes than
        // columns, and a tab more columns than bytes.
        const dos::TextChar character = e.text.char_at(b, w.dot_line, offset);
        column = advance_column(column, character);
        offset += character.length;
        continue;
      }
      if (run_start < 0) run_start = static_cast<long long>(offset);
      ++column;
      ++offset;
      // A run is replaced just where it reaches a tab stop. In "abcde   x" the three spaces from
      // offset 5 end at column 8 and become one tab; spaces that stop short of a tab stop stay.
      if (column % 8 != 0) continue;
      const long long count = static_cast<long long>(offset) - run_start;
      // A single space before a tab stop is kept, as a tab would save nothing.
      if (count >= 2) {
        w.dot_offset = static_cast<size_t>(run_start);
        if (!e.text.delete_chars(count, false) || !e.text.linsert(1, '\t')) return false;
        // The text got shorter, so offset moves back to just after the tab. The column stays,
        // because the tab ends at the same stop.
        offset = static_cast<size_t>(run_start) + 1;
      }
      run_start = -1;
    }
    return true;
  });
}

int cmd_goto_matching_fence(Editor& e, bool, int) {
  const char c = char_at_dot(e);
  char match;
  bool forward_search;
  switch (c) {
    case '(': match = ')', forward_search = true; break;
    case '[': match = ']', forward_search = true; break;
    case '{': match = '}', forward_search = true; break;
    case ')': match = '(', forward_search = false; break;
    case ']': match = '[', forward_search = false; break;
    case '}': match = '{', forward_search = false; break;
    default: e.display.beep(); return FALSE;
  }
  EditWindow& w = win(e);
  const LinePos line = w.dot_line;
  const size_t offset = w.dot_offset;
  // The fence at dot counts as open. In "(a(b)c)" from offset 0, depth goes to 2 at offset 2, to 1
  // at 4 and to 0 at 6. Other kinds of bracket are not looked at.
  int depth = 1;
  while (forward_search ? forward(e) : backward(e)) {
    const char here = char_at_dot(e);
    if (here == c) ++depth;
    if (here == match && --depth == 0) {
      w.flags |= WIN_MOVE;
      return TRUE;
    }
  }
  // No match was found, so dot returns from the edge of the buffer to where it began.
  w.dot_line = line;
  w.dot_offset = offset;
  e.display.beep();
  return FALSE;
}

int cmd_insert_string(Editor& e, bool f, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  std::string text;
  const int status = prompt_string(e, "String to insert<esc>: ", text, 128, e.keyboard.meta_key);
  if (status != TRUE) return status;
  if (!f) n = 1;
  // A negative count inserts as often as the positive one.
  if (n < 0) n = -n;
  while (n-- > 0) {
    for (char c : text) {
      // A line end in the text must split the line, so it goes through insert_newline. A failure
      // partway leaves what was already inserted.
      const int done = c == '\n' ? e.text.insert_newline() : e.text.linsert(1, c);
      if (!done) return FALSE;
    }
  }
  return TRUE;
}

int cmd_kill_paragraph(Editor& e, bool, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  EditWindow& w = win(e);
  while (n-- > 0) {
    go_to_paragraph_end(e);
    // The mark goes at the paragraph's end and dot at its start, so the region kill takes what
    // lies between. This replaces any mark the window had.
    w.mark_line = w.dot_line;
    w.mark_offset = w.dot_offset;
    go_to_paragraph_start(e);
    // The paragraph start lies after the indentation; going to offset 0 takes the indentation as
    // well.
    w.dot_offset = 0;
    const int status = cmd_kill_region(e, false, 1);
    if (status != TRUE) return status;
    e.last_flags |= CF_KILL;  // the line ends and later paragraphs join this kill
    e.text.delete_chars(2, true);
  }
  return TRUE;
}

// Refills in place: characters are deleted at dot one by one and gathered into a word, which is
// inserted again before dot once a blank or line end completes it. Dot thus stays between the
// filled text and the text still to be read.
int cmd_fill_paragraph(Editor& e, bool, int) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (e.text.fill_column == 0) {
    e.messages.write("No fill column set");
    return FALSE;
  }
  EditWindow& w = win(e);
  EditBuffer& b = buf(e);
  go_to_paragraph_end(e);
  // Every edit below happens before the line after the paragraph, so its
  // distance from the end of the buffer stays fixed.
  const bool ends_at_buffer_end = w.dot_line == b.header();
  // The length of what follows the paragraph; subtracting it from the current size gives the next
  // line's position even after edits have moved it.
  const size_t tail = b.text.size() - (ends_at_buffer_end ? 0 : b.next_line(w.dot_line));
  go_to_paragraph_start(e);
  // The first line's indentation stays and counts towards its width, a leading tab as 8 columns.
  int column = static_cast<int>(w.dot_offset);
  if (column && b.text.at(w.dot_line) == '\t') column = 8;
  std::string word;
  bool period = false, first = true, done = false;
  while (!done) {
    char c;
    // A line end reads as a space, and deleting it below joins the next line on, so old line
    // breaks vanish.
    if (w.dot_offset == b.line_length(w.dot_line)) {
      c = ' ';
      const LinePos next = b.next_line(w.dot_line);
      // The line after this one is the first beyond the paragraph, so this line end is the last
      // character to read. It still completes the final word.
      if (ends_at_buffer_end ? w.dot_line == b.header() : next == b.text.size() - tail) done = true;
      if (w.dot_line == b.header()) done = true;
    } else {
      c = char_at_dot(e);
    }
    e.text.delete_chars(1, false);
    if (c != ' ' && c != '\t') {
      period = c == '.';
      if (word.size() < 127) word += c;
    } else if (!word.empty()) {
      // The 1 is the space before the word. With a fill column of 20 and column 15, a word of 4
      // fits exactly and one of 5 starts a new line.
      if (column + 1 + static_cast<int>(word.size()) <= e.text.fill_column) {
        // The first word follows the indentation directly, without a space.
        if (!first) {
          e.text.linsert(1, ' ');
          ++column;
        }
        first = false;
      } else {
        e.text.insert_newline();
        column = 0;
      }
      for (char k : word) e.text.linsert(1, k);
      column += static_cast<int>(word.size());
      // A word ending in a full stop gets a space of its own, so two spaces separate it from the
      // next word on the line.
      if (period) {
        e.text.linsert(1, ' ');
        ++column;
      }
      word.clear();
    }
  }
  // The paragraph's own last line end was deleted in the loop, so it is put back here.
  return e.text.insert_newline();
}

}  // namespace quill
