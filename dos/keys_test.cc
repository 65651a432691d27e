#include "dos/keys.h"

#include <initializer_list>

#include <gtest/gtest.h>

namespace dos {
namespace {

using S = DecodedKey::Status;

PcKey ch(uint8_t c) { return PcKey::character(c); }
PcKey ext(uint8_t s) { return PcKey::extended_key(s); }

using namespace std::literals;

struct DecoderCase {
  std::string_view input;
  PcKey key;
  size_t consumed;
};

// Complete inputs: every terminal form the decoder knows, and what the PC
// keyboard gives for the same key.
TEST(DecodeKey, TerminalFormsGiveThePcKeys) {
  const DecoderCase cases[] = {
      // Plain and control characters, DEL as backspace, Ctrl-@ in PC form.
      {"a", ch('a'), 1}, {"\r", ch(0x0D), 1}, {"\t", ch(0x09), 1}, {"\x03", ch(0x03), 1},
      {"\x13", ch(0x13), 1}, {"\x11", ch(0x11), 1}, {"\x7f", ch(0x08), 1}, {"\x08", ch(0x08), 1},
      {"\0"sv, ext(3), 1},
      // Cursor keys, CSI and SS3.
      {"\x1b[A", ext(0x48), 3}, {"\x1b[B", ext(0x50), 3}, {"\x1b[C", ext(0x4D), 3},
      {"\x1b[D", ext(0x4B), 3}, {"\x1bOA", ext(0x48), 3}, {"\x1bOD", ext(0x4B), 3},
      {"\x1b[H", ext(0x47), 3}, {"\x1b[F", ext(0x4F), 3}, {"\x1bOH", ext(0x47), 3},
      {"\x1bOF", ext(0x4F), 3},
      // VT220 editing keys, both Home/End variants.
      {"\x1b[1~", ext(0x47), 4}, {"\x1b[7~", ext(0x47), 4}, {"\x1b[4~", ext(0x4F), 4},
      {"\x1b[8~", ext(0x4F), 4}, {"\x1b[2~", ext(0x52), 4}, {"\x1b[3~", ext(0x53), 4},
      {"\x1b[5~", ext(0x49), 4}, {"\x1b[6~", ext(0x51), 4},
      // F1-F4 in the SS3, VT220 and Linux-console forms; F5-F10; F11, F12.
      {"\x1bOP", ext(0x3B), 3}, {"\x1bOS", ext(0x3E), 3}, {"\x1b[11~", ext(0x3B), 5},
      {"\x1b[14~", ext(0x3E), 5}, {"\x1b[[A", ext(0x3B), 4}, {"\x1b[[E", ext(0x3F), 4},
      {"\x1b[15~", ext(0x3F), 5}, {"\x1b[17~", ext(0x40), 5}, {"\x1b[21~", ext(0x44), 5},
      {"\x1b[23~", ext(0x85), 5}, {"\x1b[24~", ext(0x86), 5},
      // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl; Alt wins over Ctrl.
      {"\x1b[1;2P", ext(0x54), 6}, {"\x1b[1;5P", ext(0x5E), 6}, {"\x1b[1;3P", ext(0x68), 6},
      {"\x1b[15;2~", ext(0x58), 7}, {"\x1b[21;5~", ext(0x67), 7}, {"\x1b[21;3~", ext(0x71), 7},
      {"\x1b[1;7S", ext(0x6B), 6}, {"\x1bO5P", ext(0x5E), 4},
      {"\x1b[1;5D", ext(0x73), 6}, {"\x1b[1;5C", ext(0x74), 6}, {"\x1b[1;5H", ext(0x77), 6},
      {"\x1b[1;5F", ext(0x75), 6}, {"\x1b[5;5~", ext(0x84), 6}, {"\x1b[6;5~", ext(0x76), 6},
      {"\x1b[1;2A", ext(0x48), 6}, {"\x1b[1;3B", ext(0xA0), 6},
      // rxvt's Shift and Ctrl finals; the Linux console's Shift-F3..F10.
      {"\x1b[5^", ext(0x84), 4}, {"\x1b[25~", ext(0x56), 5}, {"\x1b[34~", ext(0x5D), 5},
      // Shift-Tab, keypad Enter.
      {"\x1b[Z", ext(0x0F), 3}, {"\x1bOM", ch(0x0D), 3},
      // ESC + key as Alt + key.
      {"\x1bx", ext(0x2D), 2}, {"\x1bX", ext(0x2D), 2}, {"\x1bq", ext(0x10), 2},
      {"\x1b" "a", ext(0x1E), 2}, {"\x1bm", ext(0x32), 2}, {"\x1b" "1", ext(0x78), 2},
      {"\x1b" "0", ext(0x81), 2}, {"\x1b\x7f", ext(0x0E), 2},
      // UTF-8 of CP437 characters; one without a CP437 form.
      {"\xc3\xa9", ch(0x82), 2}, {"\xe2\x94\x80", ch(0xC4), 3}, {"\xc2\xbb", ch(0xAF), 2},
      {"\xe2\x82\xac", ch('?'), 3},
  };
  for (const DecoderCase& c : cases) {
    const std::string_view input = c.input;
    DecodedKey d = decode_key(input, false);
    EXPECT_EQ(d.status, S::key) << testing::PrintToString(input);
    EXPECT_EQ(d.key, c.key) << testing::PrintToString(input) << " gave " << int(d.key.ch) << "/" << std::hex
                            << int(d.key.scan);
    EXPECT_EQ(d.consumed, c.consumed) << testing::PrintToString(input);
  }
}

TEST(DecodeKey, TakesOnlyTheFirstKey) {
  DecodedKey d = decode_key("\x1b[Aab", false);
  EXPECT_EQ(d.key, ext(0x48));
  EXPECT_EQ(d.consumed, 3u);
  d = decode_key("\x1b\x1b[A", false);  // Esc, then Up
  EXPECT_EQ(d.key, ch(0x1B));
  EXPECT_EQ(d.consumed, 1u);
}

// Incomplete input waits for more, unless the Esc timeout has passed: then a
// lone ESC is the Esc key and an unfinished sequence comes as its bytes.
TEST(DecodeKey, IncompleteInputAndTheEscTimeout) {
  for (const char* partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1bO5", "\xe2\x94"}) {
    EXPECT_EQ(decode_key(partial, false).status, S::need_more) << testing::PrintToString(partial);
    DecodedKey timed = decode_key(partial, true);
    EXPECT_EQ(timed.status, S::key);
    EXPECT_EQ(timed.consumed, 1u);
  }
  EXPECT_EQ(decode_key("\x1b", true).key, ch(0x1B));
  EXPECT_EQ(decode_key("\xe2\x94", true).key, ch(0xE2));  // not UTF-8 after all: the byte
  EXPECT_EQ(decode_key("", true).status, S::empty);
}

TEST(DecodeKey, UnknownSequencesComeAsTheirBytes) {
  for (const char* unknown : {"\x1b[99~", "\x1b[?1;2c", "\x1bOz", "\x1b[[Z", "\x1b!", "\x1b\x01"}) {
    DecodedKey d = decode_key(unknown, false);
    EXPECT_EQ(d.status, S::key);
    EXPECT_EQ(d.key, ch(0x1B)) << testing::PrintToString(unknown);
    EXPECT_EQ(d.consumed, 1u);
  }
  // An endless parameter list does not make the decoder wait for ever.
  EXPECT_EQ(decode_key("\x1b[" + std::string(40, '1'), false).status, S::key);
  // A byte that is not UTF-8 is taken as it is.
  EXPECT_EQ(decode_key("\x82x", false).key, ch(0x82));
}

// In the UTF-8 text mode a typed character keeps its code point; bytes that
// are not UTF-8 and ASCII come as in the code page mode.
TEST(DecodeKey, Utf8TextModeGivesTheTypedCharacter) {
  const std::pair<std::string, PcKey> cases[] = {
      {"\xC3\xA9", PcKey{0x82, 0, U'\u00E9'}},
      {"\xE4\xB8\xAD", PcKey{'?', 0, U'\u4E2D'}},
      {"\xF0\x9F\x98\x80", PcKey{'?', 0, U'\U0001F600'}},
      {"a", ch('a')},
      {"\x82x", ch(0x82)},
  };
  for (const auto& [input, expected] : cases) {
    DecodedKey d = decode_key(input, false, true);
    EXPECT_EQ(d.key, expected) << testing::PrintToString(input);
    EXPECT_EQ(d.consumed, input == "\x82x" ? 1u : input.size());
  }
  EXPECT_EQ(decode_key("\xC3\xA9", false).key, ch(0x82));
  EXPECT_EQ(parse_key_script("<U+4E2D><u+e9>"), (std::vector<PcKey>{PcKey{'?', 0, U'\u4E2D'}, PcKey{0x82, 0, U'\u00E9'}}));
  EXPECT_THROW(parse_key_script("<U+110000>"), std::invalid_argument);
  EXPECT_THROW(parse_key_script("<U+zz>"), std::invalid_argument);
}

TEST(ScanCodes, AltLettersAndDigits) {
  EXPECT_EQ(scan::alt_letter('a'), 0x1E);
  EXPECT_EQ(scan::alt_letter('Z'), 0x2C);
  EXPECT_EQ(scan::alt_letter('p'), 0x19);
  EXPECT_EQ(scan::alt_letter('l'), 0x26);
  EXPECT_EQ(scan::alt_letter('1'), 0);
  EXPECT_EQ(scan::alt_letter('\0'), 0);
  EXPECT_EQ(scan::alt_digit('1'), 0x78);
  EXPECT_EQ(scan::alt_digit('9'), 0x80);
  EXPECT_EQ(scan::alt_digit('0'), 0x81);
  EXPECT_EQ(scan::alt_digit('a'), 0);
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz")) EXPECT_EQ(scan::alt_key_character(scan::alt_letter(c)), c);
  for (char c : std::string_view("0123456789")) EXPECT_EQ(scan::alt_key_character(scan::alt_digit(c)), c);
  for (uint8_t code : std::initializer_list<uint8_t>{0, scan::up, scan::f1, 0x1A, 0x2B, 0x33, 0x82})
    EXPECT_EQ(scan::alt_key_character(code), 0) << int(code);
}

TEST(KeyScript, NamesPrefixesAndLiterals) {
  std::vector<PcKey> expected = {
      ch('a'),    ch('<'),    ch(0x0D),   ch(0x1B),   ch(0x09),   ch(0x08),   ext(0x48),  ext(0x50),
      ext(0x4B),  ext(0x4D),  ext(0x47),  ext(0x4F),  ext(0x49),  ext(0x51),  ext(0x52),  ext(0x53),
      ext(0x3B),  ext(0x44),  ext(0x54),  ext(0x5E),  ext(0x68),  ext(0x0F),  ch(0x18),   ch(0x03),
      ext(0x2D),  ext(0x78),  ext(0x73),  ext(0x84),  ext(3),     ch(0x0A),   ch(0xC4),   ch(' '),
      ch('>'),
  };
  EXPECT_EQ(parse_key_script("a<<><Enter><Esc><Tab><BS><Up><Down><Left><Right><Home><End><PgUp><PgDn>"
                             "<Ins><Del><F1><F10><S-F1><C-F1><A-F1><S-Tab><C-x><C-C><A-x><A-1>"
                             "<C-Left><C-PgUp><NUL><C-Enter>─<space>>"),
            expected);
  EXPECT_EQ(parse_key_script("<enter>"), parse_key_script("<ENTER>"));
}

TEST(KeyScript, BadScriptsAreRejected) {
  for (const char* bad : {"<", "<>", "<Enter", "<Foo>", "<X-a>", "<C-F13>", "<S-x>", "€"}) {
    EXPECT_THROW(parse_key_script(bad), std::invalid_argument) << bad;
  }
}

TEST(ScriptedKeySource, GivesTheKeysInOrderThenThrows) {
  ScriptedKeySource keys("a<F1>");
  keys.push(ch('b'));
  EXPECT_EQ(keys.remaining(), 3u);
  EXPECT_TRUE(keys.key_ready());
  EXPECT_EQ(keys.read_key(), ch('a'));
  EXPECT_EQ(keys.read_key(), ext(0x3B));
  EXPECT_EQ(keys.read_key(), ch('b'));
  EXPECT_FALSE(keys.key_ready());
  EXPECT_THROW(keys.read_key(), ScriptExhausted);
}

}  // namespace
}  // namespace dos
