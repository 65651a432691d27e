// Searching the buffer as one stream of characters (each line end a
// newline), literally or with "MAGIC" patterns, and the replace and
// incremental search commands built on it.
#include "quill/search.h"

#include <algorithm>
#include <cctype>

#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/keyboard.h"
#include "quill/keycode.h"
#include "quill/message_line.h"
#include "quill/pattern_scan.h"
#include "quill/prompt.h"
#include "quill/search_commands.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr size_t kPatternRoom = 128;  // at most 127 characters

// Reads a class into `m`, with `i` on its "[" at the start and on its "]" at the end, so that the
// caller's loop steps past it. On a bad class it writes a message and returns false.
bool build_class(Editor& e, const std::string& p, size_t& i, PatternElement& m) {
  ++i;  // past "["
  m.type = PatternElement::char_class;
  if (i < p.size() && p[i] == '^') {
    m.type = PatternElement::negated_class;
    ++i;
  }
  // Both "[]" and "[^]" are refused, so a "]" as a member has to be written with a backslash.
  if (i < p.size() && p[i] == ']') {
    e.messages.write("%%No characters in character class");
    return false;
  }
  // The character that a following "-" would start a range from, or -1 when there is none: at the
  // start and right after a range. There a "-" stands for itself.
  int previous = -1;
  while (i < p.size() && p[i] != ']') {
    if (p[i] == '\\' && i + 1 < p.size()) {
      previous = static_cast<unsigned char>(p[++i]);
      m.members.set(previous);
    } else if (p[i] == '-' && previous >= 0 && i + 1 < p.size() && p[i + 1] != ']') {
      const int last = static_cast<unsigned char>(p[++i]);
      // In "[a-d]" the "a" is already a member when the "-" is met, and the loop adds a to d. A
      // range that runs backward, such as "[d-a]", adds nothing, which leaves just the "d". The
      // int counter can pass 255, so the loop ends even there.
      for (int c = previous; c <= last; ++c) m.members.set(c);
      previous = -1;
    } else {
      previous = static_cast<unsigned char>(p[i]);
      m.members.set(previous);
    }
    ++i;
  }
  if (i >= p.size()) {
    e.messages.write("%%Character class not ended");
    return false;
  }
  return true;
}

// Tells whether "*" can repeat the element before it. After nothing, a line anchor, a newline or
// another closure it cannot, and the caller then takes "*" as a literal character: in "a**" the
// second star matches a star.
bool closure_allowed(const std::vector<PatternElement>& elements) {
  if (elements.empty()) return false;
  const PatternElement& last = elements.back();
  if (last.type & PatternElement::kClosure) return false;
  if (last.kind() == PatternElement::line_start || last.kind() == PatternElement::line_end) return false;
  return !(last.kind() == PatternElement::literal && last.c == '\n');
}

std::string reversed(const std::string& s) { return std::string(s.rbegin(), s.rend()); }

}  // namespace

// Makes a pattern printable for a message, with `room` as its width. It stops with "$" once fewer
// than 4 columns are left, the width of "<NL>": with 64 columns, that is after 61 plain
// characters.
std::string show_pattern(const std::string& pattern, int room) {
  std::string out;
  for (char ch : pattern) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "<NL>";
      room -= 4;
    } else if (c < 32 || c == 127) {
      out += '^';
      // Flipping bit 0x40 turns code 1 into "A" and 127 into "?", which gives ^A and ^?.
      out += static_cast<char>(c ^ 0x40);
      room -= 2;
    } else if (c == '%') {
      // The message writer treats "%" as the start of a directive, so a literal one is doubled.
      out += "%%";
      room -= 2;
    } else {
      out += ch;
      room -= 1;
    }
    if (room < 4) {
      out += '$';
      break;
    }
  }
  return out;
}

// Turns the search pattern into elements, in both orders, for forward and reverse scans. The old
// elements are cleared first, so after a bad class both lists are empty and scan() does not use a
// half-built pattern.
int prepare_pattern(Editor& e) {
  SearchState& s = e.search;
  s.prepared.clear();
  s.prepared_reversed.clear();
  s.pattern_is_magic = false;
  const std::string& p = s.search_pattern;
  std::vector<PatternElement> elements;
  for (size_t i = 0; i < p.size(); ++i) {
    PatternElement m;
    const char c = p[i];
    if (c == '[') {
      if (!build_class(e, p, i, m)) return FALSE;
      s.pattern_is_magic = true;
    } else if (c == '^' && elements.empty()) {
      // "^" is an anchor only as the first element and "$" only as the last character; elsewhere
      // they are literals.
      m.type = PatternElement::line_start;
      s.pattern_is_magic = true;
    } else if (c == '$' && i + 1 == p.size()) {
      m.type = PatternElement::line_end;
      s.pattern_is_magic = true;
    } else if (c == '.') {
      m.type = PatternElement::any;
      s.pattern_is_magic = true;
    } else if (c == '*' && closure_allowed(elements)) {
      // The star marks the element before it and adds none of its own, so "ab*" gives two
      // elements, the second with the closure flag.
      elements.back().type |= PatternElement::kClosure;
      s.pattern_is_magic = true;
      continue;
    } else if (c == '\\' && i + 1 < p.size()) {
      m.type = PatternElement::literal;
      m.c = p[++i];
      // An escape makes the pattern magic even without other special characters, because the
      // literal scan would look for the backslash too.
      s.pattern_is_magic = true;
    } else {
      m.type = PatternElement::literal;
      m.c = c;
    }
    elements.push_back(m);
  }
  s.prepared = elements;
  s.prepared_reversed.assign(elements.rbegin(), elements.rend());
  return TRUE;
}

// Asks for a pattern and shows the current one in brackets. For a search, `pattern` must be the
// search state's own search_pattern, since prepare_pattern() reads it from there and not from the
// argument.
int read_pattern(Editor& e, std::string_view prompt, std::string& pattern, bool is_search) {
  const std::string text = std::string(prompt) + " [" + show_pattern(pattern, 64) + "]<esc>: ";
  std::string reply;
  int status = prompt_string(e, text, reply, kPatternRoom, e.keyboard.meta_key);
  if (status == TRUE) {
    pattern = reply;
    if (is_search) {
      e.search.match_length = static_cast<long long>(pattern.size());
      e.search.reversed_pattern = reversed(pattern);
      if (e.windows.current_buffer().modes & kModeMagic) {
        status = prepare_pattern(e);
      } else {
        // Without MAGIC the elements of the former pattern are dropped, so that a later hunt in a
        // MAGIC buffer sees the empty list and prepares the new pattern.
        e.search.prepared.clear();
        e.search.prepared_reversed.clear();
      }
    }
  } else if (status == FALSE && !pattern.empty()) {
    // An empty reply keeps the pattern shown in the brackets; FALSE remains for an empty reply
    // with nothing to keep.
    status = TRUE;
  }
  return status;
}

namespace {

// The compiled form of a pattern, kept while the pattern and the buffer's
// "EXACT" mode stay the same (a replace scans once per match).
const CompiledPattern& compiled(std::shared_ptr<CompiledPattern>& slot, std::vector<PatternElement>&& elements,
                                bool exact) {
  // The elements are compared before they are moved from. The slot owns the result, so the
  // returned reference holds until the slot is filled again.
  if (!slot || !slot->compiled_from(elements, exact)) slot = std::make_shared<CompiledPattern>(std::move(elements), exact);
  return *slot;
}

}  // namespace

// Looks for the next match from dot and moves dot to one of its ends, recording length and text in
// the search state. When nothing is found, dot and the match stay as they were.
bool scan(Editor& e, bool reverse, bool leave_at_end) {
  SearchState& s = e.search;
  EditWindow& w = e.windows.current();
  const EditBuffer& b = e.windows.current_buffer();
  const bool magic = (b.modes & kModeMagic) && s.pattern_is_magic && !s.prepared.empty();
  const bool exact = b.modes & kModeExact;
  std::vector<PatternElement> elements = magic ? (reverse ? s.prepared_reversed : s.prepared)
                                               : literal_elements(reverse ? s.reversed_pattern : s.search_pattern);
  const CompiledPattern& pattern = compiled(s.compiled[reverse], std::move(elements), exact);
  // Reverse scans stop at the start of what they matched.
  const bool at_end = leave_at_end != reverse;
  s.previous_match_length = s.match_length;
  // A line position is the byte position of the line's start, so adding the offset gives dot as a
  // position in the whole text.
  const std::optional<ScanMatch> found = pattern.scan(b.text, w.dot_line + w.dot_offset, reverse);
  if (!found) return false;
  s.match_length = found->length;
  // A scan starts at one end of the match and stops at the other. For a match on bytes 10 to 13, a
  // forward search leaves dot at 13 and a reverse one at 10, while a replace asks for the start,
  // 10.
  const size_t dot = at_end ? found->stop : found->start;
  w.dot_line = b.text.line_start_before(dot);
  w.dot_offset = dot - w.dot_line;
  w.flags |= WIN_MOVE;
  // The matched text runs forward from whichever end the scan began at.
  s.matched_text = stream_text(b.text, reverse ? found->stop : found->start, static_cast<size_t>(found->length));
  return true;
}

// Finds the n-th match. A negative count turns the direction round, before the prompt is chosen,
// and zero counts as one. If a later match is missing, dot stays on the last one found.
int search_command(Editor& e, bool reverse, int n, bool prompt) {
  if (n < 0) {
    reverse = !reverse;
    n = -n;
  }
  if (n == 0) n = 1;
  if (prompt) {
    const int status = read_pattern(e, reverse ? "Reverse e.search" : "Search", e.search.search_pattern, true);
    if (status != TRUE) return status;
  } else {
    if ((reverse ? e.search.reversed_pattern : e.search.search_pattern).empty()) {
      e.messages.write("No pattern set");
      return FALSE;
    }
    // The pattern may have been typed in a buffer without MAGIC, so it is prepared here on first
    // use.
    if ((e.windows.current_buffer().modes & kModeMagic) && e.search.prepared.empty() && prepare_pattern(e) != TRUE)
      return FALSE;
  }
  while (n-- > 0) {
    // Dot ends on the far side of the match in the direction of the search, so the next turn goes
    // on beyond it.
    if (!scan(e, reverse, !reverse)) {
      e.messages.write("Not found");
      return FALSE;
    }
  }
  return TRUE;
}

int cmd_search_forward(Editor& e, bool, int n) { return search_command(e, false, n, true); }
int cmd_search_reverse(Editor& e, bool, int n) { return search_command(e, true, n, true); }
int cmd_hunt_forward(Editor& e, bool, int n) { return search_command(e, false, n, false); }
int cmd_hunt_backward(Editor& e, bool, int n) { return search_command(e, true, n, false); }

namespace {

// Deletes the match at dot and inserts the replacement; dot ends after it.
bool replace_match(Editor& e, long long length, const std::string& text) {
  if (!e.text.delete_chars(length, false)) {
    e.messages.write("%%ERROR while deleting");
    return false;
  }
  for (char c : text) {
    // A newline has to go through insert_newline(), which splits the line. If an insertion fails,
    // what was inserted up to then stays in the buffer.
    if (!(c == '\n' ? e.text.insert_newline() : e.text.linsert(1, c))) {
      e.messages.write("%%Out of memory while inserting");
      return false;
    }
  }
  return true;
}

}  // namespace

// Replaces from dot to the end of the buffer, or for at most n matches when a count is given.
// Matches answered with "n" use up the count too: with 3, three matches are offered, however many
// are replaced.
int replace_command(Editor& e, bool query, bool f, int n) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  if (f && n < 0) return FALSE;
  int status = read_pattern(e, query ? "Query replace" : "Replace", e.search.search_pattern, true);
  if (status != TRUE) return status;
  status = read_pattern(e, "with", e.search.replace_pattern, false);
  // FALSE is let through here: an empty replacement is valid and deletes the matches.
  if (status == ABORT) return status;
  const std::string pattern = e.search.search_pattern;
  const std::string replacement = e.search.replace_pattern;
  const bool ends_in_newline = !pattern.empty() && pattern.back() == '\n';
  EditWindow& w = e.windows.current();
  EditBuffer& b = e.windows.current_buffer();
  const LinePos start_line = w.dot_line;
  const size_t start_offset = w.dot_offset;
  // Positions are kept as byte counts before them, which later edits at
  // or after them do not change.
  const size_t origin = start_line + start_offset;
  std::string question = "Replace '" + show_pattern(pattern, 42) + "' with '" + show_pattern(replacement, 42) + "'? ";
  bool asking = query;
  long long matches = 0, substitutions = 0;
  bool have_last = false;
  size_t last_start = 0, last_length = 0;
  std::string last_matched;
  while (!f || matches < n) {
    // A scan from the end of the buffer would go round to its start and
    // replace what was already replaced, without end.
    if (w.dot_line == b.header()) break;
    if (!scan(e, false, false)) break;
    ++matches;
    // Taken before the replacement, which may remove this line's newline and so change what the
    // next line is.
    bool on_last_line = b.next_line(w.dot_line) == b.header();
    bool replace = true;
    bool show_question = true;
    for (bool answered = !asking; !answered;) {
      if (show_question) {
        e.display.update(true);
        e.messages.write(question);
      }
      // The help text sets this to false for one key, so that the question does not overwrite it
      // at once.
      show_question = true;
      const int key = e.keyboard.get_char();
      e.messages.erase();
      switch (key) {
        case 'y':
        case ' ':
          answered = true;
          break;
        case 'n':
          // Steps over one character and not the whole match, so an overlapping match is still
          // offered: refusing "aa" at the start of "aaa" leads to the one at the second "a".
          cmd_forward_character(e, false, 1);
          replace = false;
          answered = true;
          break;
        case '!':
          asking = false;
          answered = true;
          break;
        case 'u':
          if (!have_last) {
            e.display.beep();
            break;
          }
          // Put the matched text back in place of the last replacement
          // and ask about it again.
          // Lengths are bytes, so dot is set, not moved by characters.
          w.dot_line = b.text.line_start_before(last_start);
          w.dot_offset = last_start - w.dot_line;
          w.flags |= WIN_MOVE;
          if (!replace_match(e, static_cast<long long>(last_length), last_matched)) return FALSE;
          --substitutions;
          w.dot_line = b.text.line_start_before(last_start);
          w.dot_offset = last_start - w.dot_line;
          // The state still describes the match that was on offer before the undo. The replacement
          // below reads its length and text from here, so both must describe the restored text.
          e.search.match_length = static_cast<long long>(last_matched.size());
          e.search.matched_text = last_matched;
          on_last_line = b.next_line(w.dot_line) == b.header();
          have_last = false;
          break;
        case '.': {
          // Earlier replacements may have left the text shorter than the starting position, so it
          // is capped at the end. The replacements themselves stay.
          const size_t at = std::min(origin, b.text.size());
          w.dot_line = b.text.line_start_before(at);
          w.dot_offset = at - w.dot_line;
          w.flags |= WIN_MOVE;
          e.messages.write("Aborted!");
          return FALSE;
        }
        case 7:
          e.messages.write("Aborted!");
          return FALSE;
        default:
          if (key != '?') e.display.beep();
          e.messages.write("(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help: ");
          show_question = false;
          break;
      }
    }
    if (replace) {
      const bool empty_match = e.search.match_length == 0;
      last_matched = e.search.matched_text;
      last_start = w.dot_line + w.dot_offset;
      // Dot ends after the inserted text, so the next scan does not look into it, and replacing
      // "a" with "aa" comes to an end.
      if (!replace_match(e, e.search.match_length, replacement)) return FALSE;
      last_length = replacement.size();
      have_last = true;
      ++substitutions;
      // An empty match would be found again right here: step over one
      // character so the replace comes to an end.
      if (empty_match && !cmd_forward_character(e, false, 1)) break;
    }
    // A match that ended with the last line's newline has used up the text, so no further scan is
    // made.
    if (ends_in_newline && on_last_line) break;
  }
  e.messages.write("%D substitutions", {substitutions});
  return TRUE;
}

int cmd_replace_string(Editor& e, bool f, int n) { return replace_command(e, false, f, n); }
int cmd_query_replace_string(Editor& e, bool f, int n) { return replace_command(e, true, f, n); }

// Extends the pattern with each key and moves dot along with the match. Keys are recorded so that
// a rubout can go back to the start and replay the rest. FALSE means ^G, and the caller then puts
// dot back.
int incremental_search(Editor& e, int n) {
  SearchState& s = e.search;
  const uint16_t meta = e.keyboard.meta_key;
  // Control keys arrive as raw codes, so the meta key is turned into one as well: ctrl plus "[" is
  // 0x5B ^ 0x40 = 0x1B, escape.
  const int meta_raw = (meta & KEY_CTRL) ? ((meta & 0xFF) ^ 0x40) : (meta & 0xFF);
  std::vector<int> keys;  // every key of this e.search, for replays
  size_t replay = 0;
  bool replaying = false;
  auto next_key = [&]() -> int {
    if (replaying && replay < keys.size()) return keys[replay++];
    replaying = false;
    e.display.update(false);
    if (keys.size() >= 255) {
      e.messages.write("? command too long");
      // A full record ends the search as if the meta key had been typed.
      return meta_raw;
    }
    const int c = e.keyboard.get_char();
    keys.push_back(c);
    return c;
  };
  const std::string saved_pattern = s.search_pattern;
  EditWindow& w = e.windows.current();
  const LinePos saved_line = w.dot_line;
  const size_t saved_offset = w.dot_offset;
  const int first_direction = n;
  auto search_more = [&](int direction) {
    s.reversed_pattern = reversed(s.search_pattern);
    const bool found = !s.search_pattern.empty() && scan(e, direction < 0, direction >= 0);
    if (!found) e.display.beep();
    return found;
  };
  auto echo = [&](int c) {
    if (c == '\n') {
      e.messages.put("<NL>");
    } else if (c == '\t') {
      e.messages.put("<TAB>");
    } else if (c == 127) {
      e.messages.put("^?");
    } else if (c < 32) {
      const char shown[2] = {'^', static_cast<char>(c + 64)};
      e.messages.put(std::string_view(shown, 2));
    } else {
      const char shown = static_cast<char>(c);
      e.messages.put(std::string_view(&shown, 1));
    }
  };
  for (;;) {  // once, and again after every rubout
    e.messages.write("ISearch:  [" + show_pattern(saved_pattern, 64) + "]<esc>: ");
    std::string pattern;
    bool status = true;
    int c = next_key();
    // ^S, ^X or ^R as the first key takes up the previous pattern and searches for it at once.
    if (c == 19 || c == 24 || c == 18) {
      pattern = s.search_pattern;
      for (char p : pattern) echo(static_cast<unsigned char>(p));
      if (c == 18) {
        n = -1;
        cmd_backward_character(e, false, 1);
      } else {
        n = 1;
      }
      status = search_more(n);
      c = next_key();
    }
    bool restart = false;
    for (;;) {
      if (c == meta_raw) return TRUE;
      if (c == 7) return FALSE;
      if (c == 18 || c == 19 || c == 24) {
        n = c == 18 ? -1 : 1;
        s.search_pattern = pattern;
        status = search_more(n);
        c = next_key();
        continue;
      }
      if (c == 13) {
        c = '\n';
      } else if (c == 17 || c == 22) {
        // After ^Q or ^V the next key joins the pattern as it is, even a control code that would
        // otherwise end the search.
        c = next_key();
      } else if (c == 8 || c == 127) {
        if (keys.size() <= 1) return TRUE;
        // One pop removes the rubout and the other the key before it: after a, b, c and rubout, a
        // and b are replayed. Dot, direction and pattern must go back first, because the replay
        // searches anew from the start.
        keys.pop_back();
        keys.pop_back();
        w.dot_line = saved_line;
        w.dot_offset = saved_offset;
        n = first_direction;
        s.search_pattern = saved_pattern;
        replay = 0;
        replaying = true;
        restart = true;
        break;
      } else if (c < 32 && c != '\t' && c != '\n') {
        // Another control key ends the search and is put back, so that it then acts as a command.
        e.keyboard.push_back_char(c);
        return TRUE;
      }
      pattern += static_cast<char>(c);
      if (pattern.size() >= kPatternRoom) {
        e.messages.write("? Search string too long");
        return TRUE;
      }
      s.search_pattern = pattern;
      echo(c);
      if (!status) {
        // A longer literal pattern cannot match where the shorter one was not found, so further
        // characters just beep and are kept.
        e.display.beep();
      } else {
        const EditBuffer& b = e.windows.current_buffer();
        const bool exact = b.modes & kModeExact;
        const size_t dot = w.dot_line + w.dot_offset;
        bool extended = false;
        if (n > 0) {
          // Going forward, dot is right after the match so far, so testing the new character there
          // is enough: with dot after "ab", typing "c" needs just a "c" at dot.
          const CompiledPattern next(literal_elements(std::string(1, static_cast<char>(c))), exact);
          const std::optional<ScanMatch> m = at_scan_edge(b.text, dot, false) ? std::nullopt : next.match_at(b.text, dot, false);
          if (m) {
            w.dot_line = b.text.line_start_before(m->stop);
            w.dot_offset = m->stop - w.dot_line;
            w.flags |= WIN_MOVE;
            extended = true;
          }
        } else {
          // Going backward, dot is at the start of the match, so the whole longer pattern is
          // tested from there and dot stays where it is.
          extended = CompiledPattern(literal_elements(pattern), exact).match_at(b.text, dot, false).has_value();
        }
        if (!extended) status = search_more(n);
      }
      c = next_key();
    }
    if (!restart) return TRUE;
  }
}

namespace {

int run_incremental(Editor& e, int n) {
  EditWindow& w = e.windows.current();
  const LinePos line = w.dot_line;
  const size_t offset = w.dot_offset;
  // Incremental search matches literally whatever the buffer's modes.
  const uint16_t modes = e.windows.current_buffer().modes;
  e.windows.current_buffer().modes &= static_cast<uint16_t>(~kModeMagic);
  const int status = incremental_search(e, n);
  EditBuffer& b = e.windows.current_buffer();
  // Puts back the MAGIC bit alone and leaves the other mode bits as they are now.
  b.modes = static_cast<uint16_t>((b.modes & ~kModeMagic) | (modes & kModeMagic));
  if (status != TRUE) {
    w.dot_line = line;
    w.dot_offset = offset;
    w.flags |= WIN_MOVE;
    e.display.update(false);
    e.messages.write("[search failed]");
    return status;
  }
  e.messages.erase();
  return TRUE;
}

}  // namespace

int cmd_incremental_search(Editor& e, bool, int n) { return run_incremental(e, n); }

int cmd_reverse_incremental_search(Editor& e, bool, int n) {
  cmd_backward_character(e, false, 1);
  // The search uses just the sign of its count as the direction, so negating a positive count
  // makes it run backward.
  return run_incremental(e, -n);
}

}  // namespace quill
