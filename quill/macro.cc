/*
 * Runs the macro language: single lines, whole buffers and files all end in run_command_line,
 * which sorts out comments, stored lines, labels and directives before run_command looks up a
 * command. Tokens are cut from command_rest in the shared MacroLanguage and evaluated by value_of,
 * and functions pull their own arguments from that rest, so the order of evaluation is the order
 * on the line. run_buffer walks the lines and acts on the results for returning and jumping.
 * skip_depth carries !if from line to line, and LineScope and DepthScope undo their changes when a
 * line or buffer ends.
 */
#include "quill/macro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>

#include "quill/bindings.h"
#include "quill/columns.h"
#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/file_io.h"
#include "quill/keyboard.h"
#include "quill/macro_language.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/search.h"
#include "quill/search_commands.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr size_t kTokenMax = 127;
constexpr size_t kValueMax = 127;
constexpr size_t kResultMax = 255;
constexpr size_t kVariableNameMax = 10;
constexpr size_t kPaletteMax = 48;
constexpr size_t kProcedureNameMax = 13;
constexpr size_t kBufferReadMax = 128;
// Buffers and files run from each other (a macro that executes itself):
// deeper than this is a runaway, stopped before the stack runs out.
constexpr int kRunDepthMax = 48;

// Failures inside an expression are reported as this text, not as a status. to_logical reads it as
// false, so a macro can test for it with !if.
const char* const kError = "ERROR";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Cuts the next token (unevaluated) from the line being executed.
std::string cut_token(std::string& rest) {
  std::string_view view = rest;
  std::string token = next_token(view);
  // The view points into `rest`, so its remainder is copied out before `rest` is overwritten.
  rest = std::string(view);
  return token;
}

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keeps the low 16 bits as a signed number: 32767 + 1 gives -32768, and 40000 gives 40000 - 65536
// = -25536.
int16_t wrap16(long long v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// Whether a token is run as a command name rather than evaluated.
bool is_command_token(const std::string& token) {
  if (token.empty()) return false;
  const char c = token[0];
  if (std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::string_view("\"!@#%$&*").find(c) == std::string_view::npos;
}

// Restores the line being executed when a command line ends, however it
// ends.
struct LineScope {
  // A command may run further lines, which use the same two fields. Saving them here lets the
  // outer line go on with its own remaining arguments, also after an exception.
  explicit LineScope(MacroLanguage& m) : m(m), executing(m.executing_line), rest(m.command_rest) {}
  ~LineScope() {
    m.executing_line = executing;
    m.command_rest = rest;
  }
  MacroLanguage& m;
  bool executing;
  std::string rest;
};

struct DepthScope {
  explicit DepthScope(MacroLanguage& m) : m(m) { ++m.run_depth; }
  ~DepthScope() { --m.run_depth; }
  MacroLanguage& m;
};

// The text is passed as an argument and not as the format, since several messages begin with '%'
// themselves.
void say(Editor& e, std::string_view text) { e.messages.write("%s", {text}); }

// Two digits, so `n` must be 0 to 99: macro 7 lives in "[Macro 07]".
std::string macro_buffer_name(int n) {
  const char digits[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
  return std::string("[Macro ") + digits + "]";
}

// ---- buffer reads ----

std::string read_from_buffer(Editor& e, const std::string& name) {
  // Each read takes the text from the dot to the line's end and moves the dot to the next line, so
  // repeated reads walk through the buffer until they give the failure value. For the current
  // buffer the dot is the window's, for another one the buffer's own. A line longer than the limit
  // loses its remainder, because the dot moves on regardless.
  EditBuffer* b = e.text.find_buffer(name, false, 0);
  if (!b) return kError;
  const bool current = b == &e.windows.current_buffer();
  LinePos& line = current ? e.windows.current().dot_line : b->dot_line;
  size_t& offset = current ? e.windows.current().dot_offset : b->dot_offset;
  if (line >= b->header()) return kError;
  const size_t length = b->line_length(line);
  const size_t from = std::min(offset, length);
  std::string text = b->text.copy(line + from, std::min(length - from, kBufferReadMax));
  line = b->next_line(line);
  offset = 0;
  if (current) e.windows.current().flags |= WIN_MOVE;
  return text;
}

// The question goes to the user even in the middle of a macro line: executing_line is off and echo
// is on while it is asked, and both are put back on the normal path and on an exception. Only
// ABORT gives the failure value; with another status the reply is returned as it stands, even if
// empty.
std::string read_interactively(Editor& e, const std::string& prompt) {
  MacroLanguage& m = e.macro_language;
  const bool executing = m.executing_line, echo = e.messages.echo_messages;
  m.executing_line = false;
  e.messages.echo_messages = true;
  std::string reply;
  int status;
  try {
    status = prompt_reply(e, prompt, reply, kValueMax + 1);
  } catch (...) {
    m.executing_line = executing;
    e.messages.echo_messages = echo;
    throw;
  }
  m.executing_line = executing;
  e.messages.echo_messages = echo;
  return status == ABORT ? kError : reply;
}

// ---- editor variables ----

int dot_column(Editor& e) {
  return e.text.column_of(e.windows.current_buffer(), e.windows.current().dot_line, e.windows.current().dot_offset);
}

// An editor variable: how it reads and how it is set. A setter gets the
// value both as text and as a number; its result is the result of the "set"
// command. Setting a read-only variable (no setter) succeeds and changes
// nothing.
struct EditorVariable {
  std::string_view name;
  std::string (*get)(Editor& e);
  int (*set)(Editor& e, const std::string& value, int number);
};

// Walks whole characters from the line's start, adding up their widths. A character that passes
// the wanted column leaves the dot behind it, never inside it. On a shorter line the dot stops at
// the line's end and the result is FALSE.
int set_dot_column(Editor& e, int number) {
  EditWindow& w = e.windows.current();
  const EditBuffer& b = e.windows.current_buffer();
  const size_t length = b.line_length(w.dot_line);
  int column = 0;
  size_t offset = 0;
  while (offset < length && column < number) {
    const dos::TextChar c = e.text.char_at(b, w.dot_line, offset);
    column = advance_column(column, c);
    offset += c.length;
  }
  w.dot_offset = offset;
  w.flags |= WIN_MOVE;
  return column < number ? FALSE : TRUE;
}

std::string dot_character(Editor& e) {
  const EditWindow& w = e.windows.current();
  const EditBuffer& b = e.windows.current_buffer();
  // At a line end (and at the end of the buffer) the character is the
  // line break.
  if (w.dot_line >= b.header() || w.dot_offset >= b.line_length(w.dot_line)) return to_text('\n');
  // The cast keeps bytes above 127 positive: 0xE9 reads as 233. In multi-byte text this is the
  // single byte at the dot.
  return to_text(static_cast<unsigned char>(b.text.at(w.dot_line + w.dot_offset)));
}

int window_row(Editor& e) {
  const EditWindow& w = e.windows.current();
  return std::max(rows_to(w, w.dot_line, w.rows), 0) + 1;
}

// A variable that is a field of the editor: `Field` gives the field.
template <auto Field>
constexpr EditorVariable number_variable(std::string_view name) {
  // `Field` is a template argument and not a capture, so the lambdas convert to the plain function
  // pointers the table holds.
  return {name, [](Editor& e) { return to_text(Field(e)); },
          [](Editor& e, const std::string&, int number) -> int {
            Field(e) = number;
            return TRUE;
          }};
}
template <auto Field>
constexpr EditorVariable logical_variable(std::string_view name) {
  return {name, [](Editor& e) { return std::string(logical_text(Field(e))); },
          [](Editor& e, const std::string& value, int) -> int {
            Field(e) = to_logical(value);
            return TRUE;
          }};
}

// Looked up in this order.
constexpr EditorVariable kEditorVariables[] = {
    number_variable<[](Editor& e) -> int& { return e.text.fill_column; }>("fillcol"),
    {"pagelen", [](Editor& e) { return to_text(e.display.layout().last_row + 1); },
     [](Editor& e, const std::string&, int number) -> int { return e.display.change_size(number); }},
    {"curcol", [](Editor& e) { return to_text(dot_column(e) + 1); },
     [](Editor& e, const std::string&, int number) -> int { return set_dot_column(e, number); }},
    {"curline",
     [](Editor& e) {
       // Counts the line breaks before the dot, so the dot on the third line has 2 before it and
       // reads as 3. The cost grows with the distance from the start of the text.
       return std::to_string(e.windows.current_buffer().text.count_newlines(0, e.windows.current().dot_line) + 1);
     },
     // A line number is not cut to the 16 bits of the language's arithmetic.
     [](Editor& e, const std::string& value, int) -> int { return cmd_goto_line(e, true, line_number(value)); }},
    {"ram", [](Editor&) { return std::string("0"); }, nullptr},
    logical_variable<[](Editor& e) -> bool& { return e.macro_language.flicker; }>("flicker"),
    {"curwidth", [](Editor& e) { return to_text(e.display.layout().cols); },
     [](Editor& e, const std::string&, int number) -> int { return e.display.change_width(number); }},
    {"cbufname", [](Editor& e) { return e.windows.current_buffer().name; },
     [](Editor& e, const std::string& value, int) -> int {
       e.windows.current_buffer().name = value.substr(0, kBufferNameMax);
       e.windows.current().flags |= WIN_MODE;
       return TRUE;
     }},
    {"cfname", [](Editor& e) { return e.windows.current_buffer().file_name; },
     [](Editor& e, const std::string& value, int) -> int {
       e.windows.current_buffer().file_name = value.substr(0, kFileNameMax);
       e.windows.current().flags |= WIN_MODE;
       return TRUE;
     }},
    {"sres", [](Editor& e) { return e.macro_language.adapter; },
     [](Editor& e, const std::string& value, int) -> int {
       // This terminal has no EGA to switch to 43 rows.
       if (value == e.macro_language.adapter) return TRUE;
       if (value != "CGA" && value != "MONO") return FALSE;
       e.macro_language.adapter = value;
       return TRUE;
     }},
    logical_variable<[](Editor& e) -> bool& { return e.macro_language.debug; }>("debug"),
    logical_variable<[](Editor& e) -> bool& { return e.macro_language.status; }>("status"),
    {"palette", [](Editor& e) { return e.macro_language.palette; },
     [](Editor& e, const std::string& value, int) -> int {
       e.macro_language.palette = value.substr(0, kPaletteMax);
       return TRUE;
     }},
    number_variable<[](Editor& e) -> int& { return e.asave; }>("asave"),
    number_variable<[](Editor& e) -> int& { return e.acount; }>("acount"),
    number_variable<[](Editor& e) -> int& { return e.keyboard.last_key; }>("lastkey"),
    {"curchar", dot_character,
     [](Editor& e, const std::string&, int number) -> int {
       // Checked before the deletion, so that a view-mode buffer loses nothing. The deletion's own
       // status is not looked at: the insertion goes ahead whatever it was.
       if (e.text.in_view()) return e.text.refuse_in_view();
       e.text.delete_chars(1, false);
       return number == '\n' ? e.text.insert_newline() : e.text.linsert(1, static_cast<char>(number));
     }},
    logical_variable<[](Editor& e) -> bool& { return e.messages.echo_messages; }>("discmd"),
    {"version", [](Editor&) { return std::string("3.8l"); }, nullptr},
    {"progname", [](Editor&) { return std::string("Brisa"); }, nullptr},
    {"seed", [](Editor& e) { return to_text(e.macro_language.seed); },
     [](Editor& e, const std::string&, int number) -> int {
       // The cast loses nothing, as cmd_set passes the result of to_integer, already cut to 16
       // bits.
       e.macro_language.seed = static_cast<int16_t>(number);
       return TRUE;
     }},
    logical_variable<[](Editor& e) -> bool& { return e.messages.echo_input; }>("disinp"),
    {"wline", [](Editor& e) { return to_text(e.windows.current().rows); },
     [](Editor& e, const std::string&, int number) -> int { return cmd_resize_window(e, true, number); }},
    {"cwline", [](Editor& e) { return to_text(window_row(e)); },
     [](Editor& e, const std::string&, int number) -> int {
       // Turns a row into a relative move: from row 5, setting 8 moves by 3 and setting 2 moves by
       // -3. On the same row no command is run.
       const int row = window_row(e);
       return number == row ? TRUE : cmd_next_line(e, true, number - row);
     }},
    {"target", [](Editor& e) { return to_text(e.goal_column); },
     [](Editor& e, const std::string&, int number) -> int {
       e.goal_column = number;
       // run_command moves this_flags to last_flags before the next command, which is how that
       // command learns that the goal column is set.
       e.this_flags |= CF_COLUMN;
       return TRUE;
     }},
    {"search", [](Editor& e) { return e.search.search_pattern; },
     [](Editor& e, const std::string& value, int) -> int {
       e.search.search_pattern = value;
       // The reversed copy must change together with the pattern, and both before prepare_pattern
       // runs.
       e.search.reversed_pattern.assign(value.rbegin(), value.rend());
       return prepare_pattern(e);
     }},
    {"replace", [](Editor& e) { return e.search.replace_pattern; },
     [](Editor& e, const std::string& value, int) -> int {
       e.search.replace_pattern = value;
       return TRUE;
     }},
    {"match", [](Editor& e) { return e.search.matched_text; }, nullptr},
    {"kill", [](Editor& e) { return e.text.kill_text().substr(0, kValueMax); }, nullptr},
};

// Names must match in full and in case, unlike function names.
const EditorVariable* find_editor_variable(std::string_view name) {
  for (const EditorVariable& v : kEditorVariables)
    if (v.name == name) return &v;
  return nullptr;
}

// ---- functions ----

// The arguments of a function, evaluated in turn before it runs.
struct Arguments {
  // Three is the most a function in the table takes (&mid); slots beyond a function's own count
  // stay empty.
  std::array<std::string, 3> values;

  const std::string& text(size_t i) const { return values[i]; }
  int number(size_t i) const { return to_integer(values[i]); }
  bool logical(size_t i) const { return to_logical(values[i]); }
};

std::string integer_result(long long v) { return to_text(wrap16(v)); }
std::string logical_result(bool v) { return logical_text(v); }

// Shifts just the 26 letters starting at `from`, so digits and bytes beyond ASCII pass through
// unchanged.
std::string changed_case(std::string text, char from, char to) {
  for (char& c : text)
    if (c >= from && c <= static_cast<char>(from + 25)) c = static_cast<char>(c - from + to);
  return text;
}

// A function: the first three letters of its name (any case) and the
// number of arguments it takes.
struct Function {
  std::string_view name;
  size_t arguments;
  std::string (*run)(Editor& e, const Arguments& a);
};

constexpr Function kFunctions[] = {
    {"add", 2, [](Editor&, const Arguments& a) { return integer_result(a.number(0) + a.number(1)); }},
    {"sub", 2, [](Editor&, const Arguments& a) { return integer_result(a.number(0) - a.number(1)); }},
    {"tim", 2,
     [](Editor&, const Arguments& a) { return integer_result(static_cast<long long>(a.number(0)) * a.number(1)); }},
    // Division by 0 has no defined result: the failure value.
    {"div", 2,
     [](Editor&, const Arguments& a) {
       // The quotient is formed in int and then wrapped: -32768 / -1 is 32768, which comes back as
       // -32768.
       return a.number(1) == 0 ? std::string(kError) : integer_result(a.number(0) / a.number(1));
     }},
    {"mod", 2,
     [](Editor&, const Arguments& a) {
       // The remainder takes the sign of the first number: -7 and 3 give -1.
       return a.number(1) == 0 ? std::string(kError) : integer_result(a.number(0) % a.number(1));
     }},
    {"neg", 1, [](Editor&, const Arguments& a) { return integer_result(-static_cast<long long>(a.number(0))); }},
    {"cat", 2, [](Editor&, const Arguments& a) { return a.text(0) + a.text(1); }},
    {"lef", 2,
     [](Editor&, const Arguments& a) {
       const std::string& s = a.text(0);
       // The count is held to 0 up to the length: 5 characters of "abc" give "abc", and -1 gives
       // an empty text.
       return s.substr(0, static_cast<size_t>(std::clamp(a.number(1), 0, static_cast<int>(s.size()))));
     }},
    {"rig", 2,
     [](Editor&, const Arguments& a) {
       const std::string& s = a.text(0);
       // The number is a starting place counted from 1, not a count from the right: "hello" with 3
       // gives "llo". The clamp to length + 1 keeps substr within range, so a start beyond the end
       // gives an empty text instead of an exception.
       const int from = std::clamp(a.number(1), 1, static_cast<int>(s.size()) + 1);
       return s.substr(static_cast<size_t>(from - 1));
     }},
    {"mid", 3,
     [](Editor&, const Arguments& a) {
       const std::string& s = a.text(0);
       // The start is clamped as in &rig, and a negative count becomes 0: "hello" with 2 and 3
       // gives "ell".
       const int from = std::clamp(a.number(1), 1, static_cast<int>(s.size()) + 1);
       const int count = std::max(a.number(2), 0);
       return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
     }},
    {"not", 1, [](Editor&, const Arguments& a) { return logical_result(!a.logical(0)); }},
    {"equ", 2, [](Editor&, const Arguments& a) { return logical_result(a.number(0) == a.number(1)); }},
    {"les", 2, [](Editor&, const Arguments& a) { return logical_result(a.number(0) < a.number(1)); }},
    {"gre", 2, [](Editor&, const Arguments& a) { return logical_result(a.number(0) > a.number(1)); }},
    {"seq", 2, [](Editor&, const Arguments& a) { return logical_result(a.text(0).compare(a.text(1)) == 0); }},
    {"sle", 2, [](Editor&, const Arguments& a) { return logical_result(a.text(0).compare(a.text(1)) < 0); }},
    {"sgr", 2, [](Editor&, const Arguments& a) { return logical_result(a.text(0).compare(a.text(1)) > 0); }},
    {"ind", 1, [](Editor& e, const Arguments& a) { return value_of(e, a.text(0)); }},
    {"and", 2, [](Editor&, const Arguments& a) { return logical_result(a.logical(0) && a.logical(1)); }},
    {"or", 2, [](Editor&, const Arguments& a) { return logical_result(a.logical(0) || a.logical(1)); }},
    {"len", 1, [](Editor&, const Arguments& a) { return to_text(static_cast<int>(a.text(0).size())); }},
    {"upp", 1, [](Editor&, const Arguments& a) { return changed_case(a.text(0), 'a', 'A'); }},
    {"low", 1, [](Editor&, const Arguments& a) { return changed_case(a.text(0), 'A', 'a'); }},
    {"tru", 1, [](Editor&, const Arguments& a) { return logical_result(a.number(0) == 42); }},
    {"asc", 1,
     [](Editor&, const Arguments& a) {
       const std::string& s = a.text(0);
       // The byte is read as signed, so 0xE9 gives -23 here although $curchar gives 233. An empty
       // text gives 0.
       return to_text(s.empty() ? 0 : static_cast<signed char>(s[0]));
     }},
    {"chr", 1, [](Editor&, const Arguments& a) { return std::string(1, static_cast<char>(a.number(0) & 0xFF)); }},
    {"gtk", 0, [](Editor& e, const Arguments&) { return std::string(1, static_cast<char>(e.keyboard.get_char())); }},
    {"rnd", 1,
     [](Editor& e, const Arguments& a) {
       const int n = std::abs(a.number(0));
       if (n == 0) return std::string(kError);  // no defined result: the failure value
       int16_t& seed = e.macro_language.seed;
       // The new seed is stored for the next call. From seed 0, &rnd 10 stores 10007 and gives 7 +
       // 1 = 8; the next call stores 3914 and gives 5.
       seed = wrap16(std::abs(wrap16(static_cast<long long>(seed) * 1721 + 10007)));
       return integer_result(seed % n + 1);
     }},
    {"abs", 1, [](Editor&, const Arguments& a) { return integer_result(std::abs(static_cast<long long>(a.number(0)))); }},
};

// Only the first three letters after '&' count, in any case, so "&add" and "&Addition" are the
// same function. An unknown name fails before any argument is cut from the line.
std::string run_function(Editor& e, const std::string& token) {
  const std::string name = lower(token.substr(1, 3));
  const auto* f = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                               [&](const Function& candidate) { return candidate.name == name; });
  if (f == std::end(kFunctions)) return kError;
  Arguments arguments;
  // Arguments may be functions themselves and take theirs from the same line: "&add 2 &tim 3 4"
  // evaluates 2, then 3 x 4, and gives 14. All are evaluated before the function runs, so &and and
  // &or do not skip their second one.
  for (size_t i = 0; i < f->arguments; ++i)
    if (next_argument(e, arguments.values[i]) != TRUE) return kError;
  std::string result = f->run(e, arguments);
  if (result.size() > kResultMax) result.resize(kResultMax);
  return result;
}

// ---- directives ----

int run_directive(Editor& e, std::string_view line) {
  // `line` starts with '!', and two letters of the word behind it decide. skip_depth is 0 while
  // lines run and otherwise counts the open !if levels inside skipped text. After a false !if it
  // is 1; an inner !if makes it 2, the inner !else changes nothing, the inner !endif returns it to
  // 1, and the outer !else sets it to 0.
  MacroLanguage& m = e.macro_language;
  line.remove_prefix(1);
  size_t word_end = 0;
  while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
  const std::string letters(line.substr(0, std::min<size_t>(word_end, 2)));
  m.command_rest = std::string(line.substr(word_end));
  const bool executing = m.skip_depth == 0;
  if (letters == "if") {
    if (!executing) {
      // The condition is not evaluated here: in skipped text it could ask the user or read from a
      // buffer.
      ++m.skip_depth;
      return TRUE;
    }
    std::string value;
    const int status = next_argument(e, value);
    if (status != TRUE) return status;
    if (!to_logical(value)) m.skip_depth = 1;
    return TRUE;
  }
  if (letters == "el") {
    // Only an !else at the outermost skipped level switches. At 0 the branch just run is over and
    // the other one is skipped; at 2 or more it belongs to an !if inside skipped text.
    if (m.skip_depth == 1) {
      m.skip_depth = 0;
    } else if (m.skip_depth == 0) {
      m.skip_depth = 1;
    }
    return TRUE;
  }
  if (letters == "en") {
    if (m.skip_depth > 0) --m.skip_depth;
    return TRUE;
  }
  if (letters == "re") return executing ? static_cast<int>(kReturnFromBuffer) : TRUE;
  if (letters == "go") {
    if (!executing) return TRUE;
    // Only notes the label; run_buffer does the search and the jump when it sees the result.
    m.goto_label = std::string(skip_blanks(m.command_rest).substr(0, kTokenMax));
    return kGotoLabel;
  }
  if (letters == "fo") {
    // A copy, because run_command_line takes a view and overwrites command_rest while it works.
    // The line's status is dropped, so a failing command here does not stop the macro.
    const std::string rest = m.command_rest;
    run_command_line(e, rest);
    return TRUE;
  }
  say(e, "%Unknown Directive");
  return FALSE;
}

int store_line(Editor& e, std::string_view line) {
  MacroLanguage& m = e.macro_language;
  // Found again by name for each line, since the buffer may be deleted while storing goes on. A
  // missing buffer also ends the storing, or each later line would fail too.
  EditBuffer* b = e.text.find_buffer(m.store_buffer, false, 0);
  if (!b) {
    // The buffer was deleted while it was being stored into.
    m.storing_macro = false;
    say(e, "Can not create macro");
    return FALSE;
  }
  try {
    std::string text(line);
    text += '\n';
    // Line and separator go in as one insertion at the end, so that running out of memory cannot
    // leave a line without its '\n'.
    b->text.insert(b->header(), text);
  } catch (const std::bad_alloc&) {
    say(e, "Out of memory while storing macro");
    return FALSE;
  }
  return TRUE;
}

// Runs an optional count and a command name. In "5 next-line" the first token is a value, so `f`
// becomes true and `n` 5; without it they are false and 1. A name after a count is evaluated
// first, so it may come from a variable or function. $status follows the command's result and
// stays as it was when no command of that name exists.
int run_command(Editor& e) {
  MacroLanguage& m = e.macro_language;
  bool f = false;
  int n = 1;
  e.last_flags = e.this_flags;
  e.this_flags = 0;
  std::string name = cut_token(m.command_rest);
  if (!is_command_token(name)) {
    f = true;
    n = to_integer(value_of(e, name));
    const int status = next_argument(e, name);
    if (status != TRUE) return status;
  }
  const Command command = find_command_by_name(name);
  if (!command) {
    say(e, "[No such Function]");
    return FALSE;
  }
  const int status = command(e, f, n);
  m.status = status == TRUE;
  return status;
}

int prompt_name(Editor& e, std::string_view prompt, std::string& name, size_t size) {
  return prompt_reply(e, prompt, name, size + 1);
}

// Stops at the first run that does not give TRUE; a count of 0 or less runs nothing and succeeds.
int run_buffer_times(Editor& e, EditBuffer& b, int n) {
  int status = TRUE;
  while (status == TRUE && n-- > 0) status = run_buffer(e, b);
  return status;
}

}  // namespace

// ---- conversions ----

namespace {

// A number as the language writes it: blanks, an optional sign, digits and
// nothing else. `value` holds the digits modulo 2^64 (enough for any
// narrower wrap-around) and `large` tells it passed the largest int.
struct WrittenNumber {
  bool valid = true;
  bool negative = false;
  uint64_t value = 0;
  bool large = false;
};

WrittenNumber read_number(std::string_view text) {
  WrittenNumber n;
  text = skip_blanks(text);
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    n.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  for (const char c : text) {
    // Anything but a digit makes the whole text invalid, a trailing blank too. An empty text or a
    // lone sign passes as 0.
    if (c < '0' || c > '9') return WrittenNumber{false};
    n.value = n.value * 10 + static_cast<uint64_t>(c - '0');
    // Once set, `large` stays set, even when further digits wrap `value` round to something small.
    n.large = n.large || n.value > static_cast<uint64_t>(std::numeric_limits<int>::max());
  }
  return n;
}

}  // namespace

// Text that is not a number counts as 0. Others wrap to 16 bits: "40000" gives -25536 and "-40000"
// gives 25536.
int to_integer(std::string_view text) {
  const WrittenNumber n = read_number(text);
  if (!n.valid) return 0;
  return wrap16(static_cast<long long>(n.negative ? 0 - n.value : n.value));
}

std::string to_text(int value) { return std::to_string(value); }

// Limits instead of wrapping: "70000" stays 70000, where to_integer would give 4464. Negating the
// largest int still fits an int.
int line_number(std::string_view text) {
  const WrittenNumber n = read_number(text);
  if (!n.valid) return 0;
  const int value = n.large ? std::numeric_limits<int>::max() : static_cast<int>(n.value);
  return n.negative ? -value : value;
}

// A capital F or T at the front decides; the rest must be a number other than 0 to be true. So
// "true" in small letters is false.
bool to_logical(std::string_view text) {
  if (!text.empty() && text[0] == 'F') return false;
  if (!text.empty() && text[0] == 'T') return true;
  return to_integer(text) != 0;
}

const char* logical_text(bool value) { return value ? "TRUE" : "FALSE"; }

// ---- tokens and values ----

std::string next_token(std::string_view& text) {
  // A token ends at a blank, or once a '"' has been seen, at the next '"'. The opening quote stays
  // in the token, for value_of to recognise a text, while the closing one is dropped: from "\"a
  // b\" next" it cuts "\"a b" and leaves " next".
  text = skip_blanks(text);
  std::string token;
  bool quoted = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    // An escaped character is added without the test for an end, so "~\"" puts a quote into a
    // text. A '~' at the end of the line is dropped.
    if (c == '~') {
      if (++i == text.size()) break;
      switch (text[i]) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        default: c = text[i]; break;
      }
    } else {
      if (quoted ? c == '"' : is_blank(c)) break;
      if (c == '"') quoted = true;
    }
    // Characters beyond the limit are dropped but still read, so the next token starts at the
    // right place.
    if (token.size() < kTokenMax) token += c;
  }
  text.remove_prefix(std::min(i + 1, text.size()));
  return token;
}

// Takes one token, and further ones when that token is a function with arguments. Failures show in
// the value, since the status is TRUE in every case.
int next_argument(Editor& e, std::string& value) {
  value = value_of(e, cut_token(e.macro_language.command_rest));
  return TRUE;
}

// The first character tells the kind of token. '@' and '#' evaluate what follows them first: the
// line's @"Name: " arrives as the token @"Name: without its closing quote, the inner call strips
// the quote left, and the user is asked with "Name: ". A token of no special kind is its own
// value. Function results leave early and keep their larger limit; the values that reach the end
// are cut to kValueMax.
std::string value_of(Editor& e, const std::string& token) {
  std::string value;
  if (token.empty()) return value;
  const std::string rest = token.substr(1);
  switch (token[0]) {
    case '"': value = rest; break;
    case '!': return kError;
    case '@': value = read_interactively(e, value_of(e, rest)); break;
    case '#': value = read_from_buffer(e, value_of(e, rest)); break;
    case '%': {
      const UserVariable* v = e.macro_language.find_user_variable(rest.substr(0, kVariableNameMax));
      // A variable that exists but was never given a value reads like one that does not exist.
      if (!v || !v->value) return kError;
      value = *v->value;
      break;
    }
    case '$': {
      const EditorVariable* v = find_editor_variable(rest);
      if (!v) return kError;
      value = v->get(e);
      break;
    }
    case '&': return run_function(e, token);
    case '*': return "1";
    default: value = token; break;
  }
  if (value.size() > kValueMax) value.resize(kValueMax);
  return value;
}

// ---- running lines, buffers and files ----

int run_command_line(Editor& e, std::string_view text) {
  MacroLanguage& m = e.macro_language;
  if (m.debug) {
    std::string shown = "<<<" + to_text(m.skip_depth) + ":" + std::string(text) + ">>>";
    // Percent signs are shown as ':' in the debug line.
    std::replace(shown.begin(), shown.end(), '%', ':');
    e.messages.force("%s", {shown});
    e.display.update(true);
    // Waits for a key before each line. The abort key makes the line fail, which also stops the
    // buffer it came from.
    if (e.keyboard.read_key() == e.keyboard.abort_key) {
      e.messages.force("%s", {"[Macro aborted]"});
      return FALSE;
    }
  }
  text = skip_blanks(text);
  if (text.starts_with(';')) return TRUE;
  // Must come before the storing test, or the end mark would be stored like other lines and the
  // storing would never stop.
  if (text.starts_with("!endm")) {
    m.storing_macro = false;
    return TRUE;
  }
  // Comes before the tests for labels and directives, so that these are stored and take effect
  // only when the macro runs. Comments have already been dropped above.
  if (m.storing_macro) return store_line(e, text);
  if (text.starts_with('*')) return TRUE;
  LineScope scope(m);
  m.executing_line = true;
  // Directives are looked at even while lines are skipped, since !else and !endif have to end the
  // skipping.
  if (text.starts_with('!')) return run_directive(e, text);
  if (m.skip_depth > 0) return TRUE;
  m.command_rest = std::string(text);
  return run_command(e);
}

int run_buffer(Editor& e, EditBuffer& b) {
  MacroLanguage& m = e.macro_language;
  // run_depth counts the runs now active, not the lines; DepthScope takes this one off again on
  // each way out.
  if (m.run_depth >= kRunDepthMax) {
    say(e, "%Macro nesting too deep");
    return FALSE;
  }
  DepthScope depth(m);
  m.skip_depth = 0;
  LinePos line = b.first_line();
  while (line < b.header()) {
    std::string text;
    try {
      // Works on a copy, since the command may change the buffer while `command` still points at
      // the text.
      text = b.line_text(line);
    } catch (const std::bad_alloc&) {
      say(e, "%Out of Memory during macro execution");
      return FALSE;
    }
    const std::string_view command = skip_blanks(text);
    int status = TRUE;
    // The abort key stops a macro that would run for ever ("*top" and
    // "!goto top"), as it stops other long work.
    if (e.keyboard.abort_requested())
      status = abort_command(e);
    else if (!command.empty() && command[0] != ';')
      status = run_command_line(e, command);
    // Must come before any further use of `b`, which may no longer exist. Returning and jumping
    // have no meaning for a deleted buffer, so both count as success.
    if (!e.text.contains(&b)) {
      // The lines ran deleted their own buffer: nothing is left to run.
      m.skip_depth = 0;
      return status == kReturnFromBuffer || status == kGotoLabel ? TRUE : status;
    }
    if (status == kGotoLabel) {
      const std::string& label = m.goto_label;
      LinePos found = b.header();
      for (LinePos l = b.first_line(); l < b.header(); l = b.next_line(l)) {
        const std::string candidate = b.line_text(l);
        // The label is matched as a prefix and the first hit from the top wins: "!goto end" also
        // stops at "*ending" if that comes first. The '*' must be the line's first byte. Starting
        // at the top allows jumps backwards, which is how loops are made.
        if (candidate.starts_with('*') && std::string_view(candidate).substr(1).starts_with(label)) {
          found = l;
          break;
        }
      }
      if (found != b.header()) {
        line = found;
        continue;
      }
      say(e, "%No such label");
      // Falls through to the failure handling below, so the dot ends up on the !goto line.
      status = FALSE;
    }
    if (status == kReturnFromBuffer) break;
    if (status != TRUE) {
      // Puts the dot on the line that failed, to show where the macro stopped. Windows showing the
      // buffer have a dot of their own, so both theirs and the buffer's are set.
      for (auto& w : e.windows.list()) {
        if (w->buffer != &b) continue;
        w->dot_line = line;
        w->dot_offset = 0;
        w->flags |= WIN_HARD;
      }
      b.dot_line = line;
      b.dot_offset = 0;
      m.skip_depth = 0;
      return status;
    }
    line = b.next_line(line);
  }
  m.skip_depth = 0;
  return TRUE;
}

int run_file(Editor& e, const std::string& name) {
  MacroLanguage& m = e.macro_language;
  // run_buffer makes the same test; making it here saves reading in a file that could not be run.
  if (m.run_depth >= kRunDepthMax) {
    say(e, "%Macro nesting too deep");
    return FALSE;
  }
  // A buffer already holding something else keeps it: the file is read
  // into a buffer of its own.
  std::string buffer_name = buffer_name_from_file(name);
  if (e.text.find_buffer(buffer_name, false, 0)) make_name_unique(e.text, buffer_name);
  EditBuffer* b = e.text.find_buffer(buffer_name, true, 0);
  if (!b) return FALSE;
  b->modes = kModeView;
  EditBuffer* const current = &e.windows.current_buffer();
  // read_file_into is given no buffer, so the new one is made current while it reads. The old one
  // is put back before the macro runs, and also when reading throws, so the commands act on the
  // user's text.
  e.windows.set_current_buffer(*b);
  int status;
  try {
    status = read_file_into(e, name);
  } catch (...) {
    e.windows.set_current_buffer(*current);
    throw;
  }
  e.windows.set_current_buffer(*current);
  if (status == TRUE) status = run_buffer(e, *b);
  // The macro may have deleted its buffer, hence the test before looking into it. A buffer that
  // the macro put into a window is kept.
  if (e.text.contains(b) && b->window_count == 0) e.destroy_buffer(*b);
  return status;
}

// ---- commands ----

int cmd_execute_command_line(Editor& e, bool, int) {
  std::string line;
  const int status = prompt_reply(e, ": ", line, kTokenMax + 1);
  if (status != TRUE) return status;
  // A typed "!if" that was false leaves skip_depth at 1; without the reset the next typed line
  // would be skipped.
  e.macro_language.skip_depth = 0;
  return run_command_line(e, line);
}

int cmd_execute_buffer(Editor& e, bool, int n) {
  std::string name;
  const int status = prompt_name(e, "Execute buffer: ", name, kBufferNameMax);
  if (status != TRUE) return status;
  EditBuffer* b = e.text.find_buffer(name, false, 0);
  if (!b) {
    say(e, "No such buffer");
    return FALSE;
  }
  return run_buffer_times(e, *b, n);
}

int cmd_execute_file(Editor& e, bool, int n) {
  std::string name;
  int status = prompt_name(e, "File to execute: ", name, 126);
  if (status != TRUE) return status;
  while (status == TRUE && n-- > 0) status = run_file(e, name);
  return status;
}

namespace {

int start_storing(Editor& e, const std::string& name) {
  // An existing buffer of that name is emptied, so storing again replaces the old macro. Only the
  // name is kept for store_line, not the buffer.
  EditBuffer* b = e.text.find_buffer(name, true, BUF_INVISIBLE);
  if (!b || e.clear_buffer(*b) != TRUE) {
    say(e, "Can not create macro");
    return FALSE;
  }
  e.macro_language.store_buffer = name;
  e.macro_language.storing_macro = true;
  return TRUE;
}

}  // namespace

int cmd_store_macro(Editor& e, bool f, int n) {
  if (!f) {
    say(e, "No macro specified");
    return FALSE;
  }
  if (n < 1 || n > 40) {
    say(e, "Macro number out of range");
    return FALSE;
  }
  return start_storing(e, macro_buffer_name(n));
}

int cmd_store_procedure(Editor& e, bool f, int n) {
  // With a number this is the command for numbered macros.
  if (f) return cmd_store_macro(e, f, n);
  std::string name;
  const int status = prompt_name(e, "Procedure name: ", name, kProcedureNameMax);
  if (status != TRUE) return status;
  // The brackets are part of the buffer's name and must match those in cmd_execute_procedure.
  return start_storing(e, "[" + name + "]");
}

int cmd_execute_procedure(Editor& e, bool, int n) {
  std::string name;
  const int status = prompt_name(e, "Execute procedure: ", name, kProcedureNameMax);
  if (status != TRUE) return status;
  EditBuffer* b = e.text.find_buffer("[" + name + "]", false, 0);
  if (!b) {
    say(e, "No such procedure");
    return FALSE;
  }
  return run_buffer_times(e, *b, n);
}

int execute_macro_number(Editor& e, int number, int n) {
  EditBuffer* b = e.text.find_buffer(macro_buffer_name(number), false, 0);
  if (!b) {
    say(e, "Macro not defined");
    return FALSE;
  }
  return run_buffer_times(e, *b, n);
}

// Sets a user variable ("%...") or an editor variable ("$..."). Within a macro line the name is
// cut without being evaluated, as otherwise "%x" would turn into its value.
int cmd_set(Editor& e, bool f, int n) {
  MacroLanguage& m = e.macro_language;
  std::string name;
  if (m.executing_line) {
    name = cut_token(m.command_rest);
  } else {
    const int status = prompt_reply(e, "Variable to set: ", name, kVariableNameMax);
    if (status != TRUE) return status;
  }
  // With &ind the name comes from an expression: if %p holds "%x", "set &ind %p 5" sets %x.
  if (name.size() > 1 && name[0] == '&' && lower(name.substr(1, 3)) == "ind") {
    std::string target;
    const int status = next_argument(e, target);
    if (status != TRUE) return status;
    name = target;
  }
  UserVariable* user = nullptr;
  const EditorVariable* variable = nullptr;
  if (name.size() > 1 && name[0] == '%') {
    const std::string user_name = name.substr(1, kVariableNameMax);
    user = m.find_user_variable(user_name);
    // The variable is created before its value is known. If the value is then aborted, it stays
    // without one and reads as the failure value.
    if (!user) user = m.add_user_variable(user_name);
    if (!user) {
      say(e, "%Out of user variables");
      return FALSE;
    }
  } else if (name.size() > 1 && name[0] == '$') {
    variable = find_editor_variable(name.substr(1));
  }
  if (!user && !variable) {
    say(e, "%No such variable");
    return FALSE;
  }
  std::string value;
  if (f) {
    // A count is the value itself, so "5 set %x" reads no further token.
    value = to_text(n);
  } else {
    const int status = prompt_reply(e, "Value: ", value, kValueMax + 1);
    // Only an abort stops here; an empty answer is stored as an empty value.
    if (status == ABORT) return status;
  }
  if (user) {
    user->value = value;
    return TRUE;
  }
  return variable->set ? variable->set(e, value, to_integer(value)) : TRUE;
}

}  // namespace quill
