/*
 * Turns the bytes a terminal sends into PC keys, and turns key-script text into the same keys.
 * decode_key chooses by the first byte; after an ESC, the CSI, SS3 and Alt decoders take over, and
 * the first two settle on a NamedKey with modifiers, which pc_form maps to a scan code. The script
 * parser ends in the same pc_form, so both routes agree on a key's PC code. Decoding keeps no
 * state between calls: the caller drops the consumed bytes, or after need_more calls again with a
 * longer input. ScriptedKeySource queues parsed keys and hands them out in order.
 */
#include "dos/keys.h"

#include <algorithm>
#include <cctype>

#include "dos/cp437.h"

namespace dos {

namespace scan {

namespace {
// The letter keys of the PC keyboard, row by row, and the scan code of the
// first key of each row.
constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Runs parallel to kLetterRows. Codes rise by one along a row, so a letter's code is the row's
// first code plus its position: 'd' is 0x1E + 2 = 0x20.
constexpr uint8_t kFirstOfRow[] = {0x10, 0x1E, 0x2C};
}  // namespace

uint8_t alt_letter(char letter) {
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (int i = 0; i < 3; ++i) {
    size_t at = kLetterRows[i].find(lower);
    if (lower != '\0' && at != std::string_view::npos) return static_cast<uint8_t>(kFirstOfRow[i] + at);
  }
  return 0;
}

uint8_t alt_digit(char digit) {
  // '0' comes after '9' here, as on the keyboard's number row, so '9' is 0x80 and '0' is 0x81.
  if (digit >= '1' && digit <= '9') return static_cast<uint8_t>(0x78 + (digit - '1'));
  if (digit == '0') return 0x81;
  return 0;
}

// The inverse of alt_letter and alt_digit. The ranges don't overlap (0x10-0x19, 0x1E-0x26,
// 0x2C-0x32, 0x78-0x81), so the order of the tests doesn't matter; codes in the gaps give 0.
char alt_key_character(uint8_t code) {
  for (int i = 0; i < 3; ++i)
    if (code >= kFirstOfRow[i] && code < kFirstOfRow[i] + kLetterRows[i].size())
      return kLetterRows[i][code - kFirstOfRow[i]];
  if (code >= 0x78 && code <= 0x80) return static_cast<char>('1' + (code - 0x78));
  if (code == 0x81) return '0';
  return 0;
}

}  // namespace scan

namespace {

constexpr uint8_t kEsc = 0x1B;

// Bit flags with the same values as xterm's modifier bits; xterm_modifiers passes the low three
// bits straight through, so the values must stay equal.
enum Modifier { none = 0, shift = 1, alt = 2, ctrl = 4 };

// The PC scan codes of a key plain and with Shift, Ctrl and Alt (0 where the
// PC has none; Shift on the grey keys gives the plain code).
struct ScanForms {
  uint8_t plain, shift, ctrl, alt;
};

// f1 to f12 must stay consecutive and in order: forms() subtracts f1 to get an offset, and
// decode_csi adds an offset to f1.
enum class NamedKey {
  up, down, right, left, home, end, page_up, page_down, insert, del, tab,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12
};

ScanForms forms(NamedKey key) {
  switch (key) {
    case NamedKey::up: return {scan::up, scan::up, 0x8D, 0x98};
    case NamedKey::down: return {scan::down, scan::down, 0x91, 0xA0};
    case NamedKey::right: return {scan::right, scan::right, scan::ctrl_right, 0x9D};
    case NamedKey::left: return {scan::left, scan::left, scan::ctrl_left, 0x9B};
    case NamedKey::home: return {scan::home, scan::home, scan::ctrl_home, 0x97};
    case NamedKey::end: return {scan::end, scan::end, scan::ctrl_end, 0x9F};
    case NamedKey::page_up: return {scan::page_up, scan::page_up, scan::ctrl_page_up, 0x99};
    case NamedKey::page_down: return {scan::page_down, scan::page_down, scan::ctrl_page_down, 0xA1};
    case NamedKey::insert: return {scan::insert, scan::insert, 0x92, 0xA2};
    case NamedKey::del: return {scan::del, scan::del, 0x93, 0xA3};
    // Plain is 0 because an unmodified Tab is the character 9, which pc_form returns before it
    // looks here.
    case NamedKey::tab: return {0, scan::shift_tab, 0x94, 0xA5};
    // F11 and F12 lie outside the runs of ten that F1-F10 use, so they need their own rows.
    case NamedKey::f11: return {0x85, 0x87, 0x89, 0x8B};
    case NamedKey::f12: return {0x86, 0x88, 0x8A, 0x8C};
    default: {
      // Meant for F1-F10 alone: F3 has n = 2, so its Shift form is 0x54 + 2 = 0x56. A new NamedKey
      // needs its own case above, or it would get a code from a meaningless offset.
      auto n = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(NamedKey::f1));
      return {static_cast<uint8_t>(scan::f1 + n), static_cast<uint8_t>(scan::shift_f1 + n),
              static_cast<uint8_t>(scan::ctrl_f1 + n), static_cast<uint8_t>(scan::alt_f1 + n)};
    }
  }
}

// Alt wins over Ctrl, Ctrl over Shift, as the PC keyboard reports them.
std::optional<PcKey> pc_form(NamedKey key, int modifiers) {
  if (key == NamedKey::tab && modifiers == none) return PcKey::character('\t');
  ScanForms f = forms(key);
  // The order of the tests sets the precedence. ESC [ 1;7S carries Alt and Ctrl with F4, and gives
  // the Alt code 0x6B.
  uint8_t code = (modifiers & alt) ? f.alt : (modifiers & ctrl) ? f.ctrl : (modifiers & shift) ? f.shift : f.plain;
  if (code == 0) return std::nullopt;
  return PcKey::extended_key(code);
}

// xterm encodes modifiers as 1 + (Shift 1, Alt 2, Ctrl 4); Meta (8) counts as Alt.
int xterm_modifiers(int parameter) {
  // An absent or empty parameter arrives as 0, and 1 means no modifier.
  if (parameter < 2) return none;
  int bits = parameter - 1;
  return (bits & 7) | ((bits & 8) ? alt : 0);
}

// Shared by the CSI and SS3 decoders, so ESC [ A and ESC O A both mean Up.
std::optional<NamedKey> letter_final(char final_byte) {
  switch (final_byte) {
    case 'A': return NamedKey::up;
    case 'B': return NamedKey::down;
    case 'C': return NamedKey::right;
    case 'D': return NamedKey::left;
    case 'H': return NamedKey::home;
    case 'F': return NamedKey::end;
    case 'P': return NamedKey::f1;
    case 'Q': return NamedKey::f2;
    case 'R': return NamedKey::f3;
    case 'S': return NamedKey::f4;
    default: return std::nullopt;
  }
}

// The VT220 "CSI n ~" keys.
std::optional<NamedKey> tilde_key(int n) {
  switch (n) {
    // Terminals number Home and End either 1 and 4 or 7 and 8; both pairs are taken.
    case 1: case 7: return NamedKey::home;
    case 2: return NamedKey::insert;
    case 3: return NamedKey::del;
    case 4: case 8: return NamedKey::end;
    case 5: return NamedKey::page_up;
    case 6: return NamedKey::page_down;
    case 11: return NamedKey::f1;
    case 12: return NamedKey::f2;
    case 13: return NamedKey::f3;
    case 14: return NamedKey::f4;
    case 15: return NamedKey::f5;
    case 17: return NamedKey::f6;
    case 18: return NamedKey::f7;
    case 19: return NamedKey::f8;
    case 20: return NamedKey::f9;
    case 21: return NamedKey::f10;
    case 23: return NamedKey::f11;
    case 24: return NamedKey::f12;
    default: return std::nullopt;
  }
}

DecodedKey key(PcKey k, size_t consumed) { return {DecodedKey::Status::key, k, consumed}; }
// Nothing is consumed, so the caller keeps the bytes and adds to them.
DecodedKey need_more() { return {DecodedKey::Status::need_more, {}, 0}; }
// A sequence that names no PC key is given as its bytes: the ESC first.
DecodedKey lone_escape() { return key(PcKey::character(kEsc), 1); }

// The common exit of the sequence decoders. When there is no key, `consumed` is ignored and just
// the ESC is taken, so the following calls decode the rest of the sequence as ordinary input.
DecodedKey named(std::optional<NamedKey> k, int modifiers, size_t consumed) {
  if (!k) return lone_escape();
  std::optional<PcKey> pc = pc_form(*k, modifiers);
  return pc ? key(*pc, consumed) : lone_escape();
}

// Starts with one 0, so the result is never empty and p[0] can be read even for ESC [ A. An empty
// field counts as 0: ";5" gives {0, 5}.
std::vector<int> split_parameters(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing int: the value before each step is at
      // most 9999.
      values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
    }
  }
  return values;
}

// ESC [ ... : the parameters run to a final byte in 0x40-0x7E.
DecodedKey decode_csi(std::string_view input, bool timed_out) {
  // Counts the ESC and '[' too. Without a limit, an endless parameter list would ask for more
  // bytes for ever.
  constexpr size_t kLongest = 32;
  // Must come before the general scan, which would take this second '[' (0x5B) as a final byte and
  // stop there.
  if (input.size() >= 3 && input[2] == '[') {
    // The Linux console's F1-F5: ESC [ [ A .. E.
    if (input.size() < 4) return timed_out ? lone_escape() : need_more();
    char f = input[3];
    if (f >= 'A' && f <= 'E') {
      return named(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (f - 'A')), none, 4);
    }
    return lone_escape();
  }
  size_t i = 2;
  while (i < input.size() && i < kLongest) {
    auto b = static_cast<uint8_t>(input[i]);
    // '$' (0x24) is below the range of final bytes but ends rxvt's Shift forms, so it is tested by
    // itself.
    if (b == '$' || (b >= 0x40 && b <= 0x7E)) break;
    // A control byte, DEL or a byte from 0x80 up cannot belong to the parameters, so the sequence
    // is given up at once.
    if (b < 0x20 || b > 0x3F) return lone_escape();
    ++i;
  }
  // Tested before the end of input: with exactly 32 bytes and no final byte both conditions hold,
  // and the decoder must give up instead of waiting.
  if (i >= kLongest) return lone_escape();
  if (i >= input.size()) return timed_out ? lone_escape() : need_more();
  const char final_byte = input[i];
  const std::string_view text = input.substr(2, i - 2);
  const size_t consumed = i + 1;
  // The scan lets through marks such as the '?' of ESC [ ? 1;2c, a terminal's report and not a
  // key.
  if (text.find_first_not_of("0123456789;") != std::string_view::npos) return lone_escape();
  std::vector<int> p = split_parameters(text);
  // The second parameter holds the modifiers: ESC [ 1;5D gives p = {1, 5}, and 5 is Ctrl, so this
  // is Ctrl-Left.
  const int modifiers = p.size() > 1 ? xterm_modifiers(p[1]) : none;
  switch (final_byte) {
    case '~':
      if (modifiers == none) {
        // The Linux console gives Shift-F3 .. Shift-F10 as its F13 .. F20.
        static constexpr int kShiftedF3[] = {25, 26, 28, 29, 31, 32, 33, 34};
        // The numbers skip 27 and 30, so the position in the table counts, not the number: 29 is
        // at index 3, giving 0x54 + 2 + 3 = 0x59, Shift-F6.
        const int* at = std::find(std::begin(kShiftedF3), std::end(kShiftedF3), p[0]);
        if (at != std::end(kShiftedF3))
          return key(PcKey::extended_key(static_cast<uint8_t>(scan::shift_f1 + 2 + (at - kShiftedF3))), consumed);
      }
      return named(tilde_key(p[0]), modifiers, consumed);
    // rxvt marks Shift with '$' and Ctrl with '^' in place of the '~'.
    case '$':
      return named(tilde_key(p[0]), shift, consumed);
    case '^':
      return named(tilde_key(p[0]), ctrl, consumed);
    case 'Z':
      // The final 'Z' itself means Shift-Tab. Further modifiers are added, so ESC [ 1;5Z has Shift
      // and Ctrl and gives the Ctrl-Tab code 0x94.
      return named(NamedKey::tab, shift | modifiers, consumed);
    default:
      return named(letter_final(final_byte), modifiers, consumed);
  }
}

// ESC O x: the SS3 forms of the cursor keys and F1-F4; old xterms put a
// modifier digit before the final byte (ESC O 5 P).
DecodedKey decode_ss3(std::string_view input, bool timed_out) {
  size_t i = 2;
  int modifiers = none;
  // No SS3 final byte known here is a digit, so a digit must be the modifier: in ESC O 5 P the 5
  // gives Ctrl, and four bytes are consumed.
  if (i < input.size() && input[i] >= '2' && input[i] <= '9') {
    modifiers = xterm_modifiers(input[i] - '0');
    ++i;
  }
  if (i >= input.size()) return timed_out ? lone_escape() : need_more();
  if (input[i] == 'M') return key(PcKey::character('\r'), i + 1);  // keypad Enter
  return named(letter_final(input[i]), modifiers, i + 1);
}

// Needs at least two bytes, which decode_escape has checked. It never asks for more, since the
// second byte decides.
DecodedKey decode_alt(std::string_view input) {
  const char c = input[1];
  if (c == 0x7F || c == 0x08) return key(PcKey::extended_key(0x0E), 2);  // Alt-Backspace
  if (c == '\r') return key(PcKey::extended_key(0x1C), 2);
  if (c == '-') return key(PcKey::extended_key(0x82), 2);
  if (c == '=') return key(PcKey::extended_key(0x83), 2);
  uint8_t code = scan::alt_letter(c);
  if (code == 0) code = scan::alt_digit(c);
  // A second ESC ends here as well, so ESC ESC [ A gives Esc first and Up on the next call.
  return code ? key(PcKey::extended_key(code), 2) : lone_escape();
}

DecodedKey decode_escape(std::string_view input, bool timed_out) {
  if (input.size() < 2) return timed_out ? lone_escape() : need_more();
  // '[' and 'O' always open a sequence, so a capital O after ESC is not read as Alt-O; the small
  // 'o' is.
  switch (input[1]) {
    case '[': return decode_csi(input, timed_out);
    case 'O': return decode_ss3(input, timed_out);
    default: return decode_alt(input);
  }
}

// The key of a character typed in the UTF-8 text mode.
PcKey typed_character(char32_t code) {
  // ASCII leaves `unicode` at 0, so such a key compares equal to the one from the code page mode.
  if (code < 0x80) return PcKey::character(static_cast<uint8_t>(code));
  return PcKey{unicode_to_cp437(code).value_or('?'), 0, code};
}

DecodedKey decode_utf8_key(std::string_view input, bool timed_out, bool utf8_text) {
  Utf8Decoded d = *decode_utf8(input);
  switch (d.status) {
    case Utf8Decoded::Status::incomplete:
      // After the timeout a cut-off character is treated as invalid: E2 94 gives the byte 0xE2 now
      // and leaves 0x94 for the next call.
      if (!timed_out) return need_more();
      [[fallthrough]];
    case Utf8Decoded::Status::invalid:
      // Not UTF-8: most likely a terminal sending CP437 or Latin-1 bytes.
      return key(PcKey::character(static_cast<uint8_t>(input[0])), 1);
    case Utf8Decoded::Status::valid:
      break;
  }
  if (utf8_text) return key(typed_character(d.code_point), d.length);
  return key(PcKey::character(unicode_to_cp437(d.code_point).value_or('?')), d.length);
}

}  // namespace

DecodedKey decode_key(std::string_view input, bool timed_out, bool utf8_text) {
  if (input.empty()) return {};
  const auto b = static_cast<uint8_t>(input[0]);
  if (b == kEsc) return decode_escape(input, timed_out);
  // A `ch` of 0 marks an extended key, so NUL cannot be passed on as a character.
  if (b == 0) return key(PcKey::extended_key(3), 1);  // Ctrl-@ as the PC gives it
  if (b == 0x7F) return key(PcKey::character(0x08), 1);
  if (b >= 0x80) return decode_utf8_key(input, timed_out, utf8_text);
  return key(PcKey::character(b), 1);
}

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects a name already in lower case, as parse_named passes it.
std::optional<NamedKey> named_key(const std::string& name) {
  static const std::pair<std::string_view, NamedKey> kNames[] = {
      {"up", NamedKey::up},         {"down", NamedKey::down},       {"left", NamedKey::left},
      {"right", NamedKey::right},   {"home", NamedKey::home},       {"end", NamedKey::end},
      {"pgup", NamedKey::page_up},  {"pgdn", NamedKey::page_down},  {"ins", NamedKey::insert},
      {"del", NamedKey::del},       {"tab", NamedKey::tab},         {"f1", NamedKey::f1},
      {"f2", NamedKey::f2},         {"f3", NamedKey::f3},           {"f4", NamedKey::f4},
      {"f5", NamedKey::f5},         {"f6", NamedKey::f6},           {"f7", NamedKey::f7},
      {"f8", NamedKey::f8},         {"f9", NamedKey::f9},           {"f10", NamedKey::f10},
      {"f11", NamedKey::f11},       {"f12", NamedKey::f12}};
  for (const auto& [text, k] : kNames)
    if (name == text) return k;
  return std::nullopt;
}

// Returns the exception for the caller to throw, and quotes the whole script so the message shows
// where the bad part came from.
std::invalid_argument script_error(std::string_view script, std::string_view why) {
  return std::invalid_argument("key script \"" + std::string(script) + "\": " + std::string(why));
}

// One <...> name with its prefixes, e.g. "C-F1", "A-x", "Enter".
PcKey parse_named(std::string_view name, std::string_view script) {
  int modifiers = none;
  // Prefixes add up, so "C-A-F1" takes two rounds. Requiring more than two characters leaves at
  // least one for the key itself: "C--" becomes Ctrl with '-'.
  while (name.size() > 2 && name[1] == '-') {
    switch (std::toupper(static_cast<unsigned char>(name[0]))) {
      case 'S': modifiers |= shift; break;
      case 'C': modifiers |= ctrl; break;
      case 'A': modifiers |= alt; break;
      default: throw script_error(script, "unknown prefix in <" + std::string(name) + ">");
    }
    name.remove_prefix(2);
  }
  const std::string n = lower(name);
  if (modifiers == none && n.size() > 2 && n.starts_with("u+")) {
    size_t used = 0;
    unsigned long code = 0;
    try {
      code = std::stoul(n.substr(2), &used, 16);
    } catch (const std::exception&) {
      used = 0;
    }
    // A failed conversion set `used` to 0, which never equals the digit count here, so this one
    // test covers it along with trailing junk such as "4Ezz".
    if (used != n.size() - 2 || code == 0 || code > 0x10FFFF)
      throw script_error(script, "no character <" + std::string(name) + ">");
    return typed_character(static_cast<char32_t>(code));
  }
  if (n.size() == 1) {
    const char c = name[0];
    if (modifiers == ctrl) {
      if (c == '@' || c == '2') return PcKey::extended_key(3);
      // The low five bits make the control character: 'x' becomes 'X', 0x58, and then 0x18. The
      // range '[' to '_' gives 0x1B-0x1F.
      if (std::isalpha(static_cast<unsigned char>(c)) || (c >= '[' && c <= '_'))
        return PcKey::character(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)) & 0x1F));
    }
    if (modifiers == alt) {
      if (uint8_t code = scan::alt_letter(c) ? scan::alt_letter(c) : scan::alt_digit(c)) return PcKey::extended_key(code);
    }
    // Also reached by a single character with no prefix or with Shift, such as <S-x>; those are
    // written as plain text.
    throw script_error(script, "no PC key <" + std::string(name) + ">");
  }
  // These names take no prefix, so <S-Enter> falls through to the error at the end.
  if (modifiers == none) {
    if (n == "enter") return PcKey::character('\r');
    if (n == "esc") return PcKey::character(kEsc);
    if (n == "bs") return PcKey::character(0x08);
    if (n == "space") return PcKey::character(' ');
    if (n == "nul") return PcKey::extended_key(3);
  }
  if (modifiers == ctrl && n == "enter") return PcKey::character('\n');
  if (std::optional<NamedKey> k = named_key(n)) {
    if (std::optional<PcKey> pc = pc_form(*k, modifiers)) return *pc;
  }
  throw script_error(script, "no PC key <" + std::string(name) + ">");
}

}  // namespace

std::vector<PcKey> parse_key_script(std::string_view script) {
  std::vector<PcKey> keys;
  std::string_view rest = script;
  while (!rest.empty()) {
    // Must be tested before the plain '<' case, which would read "<<>" as a key named "<".
    if (rest.starts_with("<<>")) {
      keys.push_back(PcKey::character('<'));
      rest.remove_prefix(3);
    } else if (rest[0] == '<') {
      size_t close = rest.find('>', 1);
      if (close == std::string_view::npos || close == 1) throw script_error(script, "'<' without a key name and '>'");
      keys.push_back(parse_named(rest.substr(1, close - 1), script));
      rest.remove_prefix(close + 1);
    } else {
      // A lone '>' comes here too and stands for itself.
      Utf8Decoded d = *decode_utf8(rest);
      if (d.status != Utf8Decoded::Status::valid) throw script_error(script, "not UTF-8");
      std::optional<uint8_t> byte = unicode_to_cp437(d.code_point);
      if (!byte) throw script_error(script, "a character without a code page 437 form");
      // Sets no `unicode`, so é in a script is the code page key 0x82, while <U+E9> is the key of
      // the UTF-8 text mode.
      keys.push_back(PcKey::character(*byte));
      rest.remove_prefix(d.length);
    }
  }
  return keys;
}

void ScriptedKeySource::push(std::string_view script) {
  // The whole script is parsed before the first key is queued, so a malformed one throws and
  // leaves the queue as it was.
  for (PcKey k : parse_key_script(script)) keys_.push_back(k);
}

PcKey ScriptedKeySource::read_key() {
  // push_hang_up stores the count of keys taken plus keys queued. With "ab" queued at the start
  // that is 2, so two reads succeed and the third hangs up, even if more keys were pushed since.
  if (hang_up_at_ && *hang_up_at_ <= taken_) {
    // Cleared before the handler runs, so a read_key call from inside it does not start the
    // hang-up again.
    hang_up_at_.reset();
    hang_up();
    throw ScriptExhausted();
  }
  if (keys_.empty()) throw ScriptExhausted();
  ++taken_;
  PcKey k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace dos
