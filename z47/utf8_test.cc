// The UTF-8 text mode: a record column holds a whole character, wide ones
// two columns; bytes that are not UTF-8 are kept as they are.
#include <gtest/gtest.h>

#include <memory>

#include "dos/testing.h"
#include "z47/editor.h"

namespace z47 {
namespace {

// Latin accents, Greek, CJK (wide), an emoji (wide) and two invalid bytes.
const std::string kMixed =
    "caf\xC3\xA9 na\xC3\xAFve\n"
    "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 bad\xFF\x80!\n";

// One editor run on fake devices in the UTF-8 mode. The editor is declared last, so it is
// destroyed before the fakes it was given, and it outlives run() so that tests can inspect its
// cursor and store.
struct Session {
  dos::HeadlessScreen screen;
  dos::ScriptedKeySource keys;
  dos::FakeFileSystem fs;
  dos::FakePrinter printer;
  dos::FakeEnvironment env{{"KXCHARSET", "UTF-8"}};
  std::unique_ptr<Editor> editor;

  // A script without an exit command runs out of keys; the exception is swallowed and the screen
  // stays as the last key left it.
  void run(const std::string& script) {
    fs.put("mixed.txt", kMixed);
    editor = std::make_unique<Editor>(Editor::Host{screen, keys, fs, printer, env}, parse_command_line({"mixed.txt"}));
    keys.push(script);
    try {
      editor->run();
    } catch (const dos::ScriptExhausted&) {
    }
  }
  std::string row(int r) {
    std::string text = screen.text(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string saved() { return fs.contents("mixed.txt").value_or("(none)"); }
};

TEST(Z47Utf8, ShowsEachSequenceAsOneCharacterInItsCells) {
  Session s;
  s.run("");
  EXPECT_EQ(s.row(1), "» café naïve");
  // The invalid bytes appear as their code page glyphs: 0xFF as a no-break space and 0x80 as Ç.
  EXPECT_EQ(s.row(2), "» αβγ 漢字 😀 bad\u00A0Ç!");
  // Text starts in column 2, so 漢 takes 6 and 7, and column 7 is its right half. Counting on, with
  // two cells each for 字 and the emoji, puts the ! in column 19.
  EXPECT_TRUE(s.screen.grid().at(2, 7).continuation());
  EXPECT_EQ(s.screen.grid().at(2, 19).ch, '!');
  EXPECT_EQ(s.row(0).substr(0, 23), "C:mixed.txt      Line: ");
}

TEST(Z47Utf8, EditsInTheMiddleOfALineChangeOnlyTheEditedCharacters) {
  Session s;
  // On line 2: right over "αβγ 漢" lands on 字 (column 8); overtype it with
  // é, which leaves a blank for its right half; then insert 中 before that
  // blank and delete the blank; then delete the invalid 0xFF byte.
  s.run("<Down><Right><Right><Right><Right><Right><U+E9><Ins><U+4E2D><Del><Ins>"
        "<Right><Right><Right><Right><Right><Right><Del><F1>E");
  EXPECT_EQ(s.saved(),
            "caf\xC3\xA9 na\xC3\xAFve\n"
            "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xC3\xA9\xE4\xB8\xAD \xF0\x9F\x98\x80 bad\x80!\n");
}

TEST(Z47Utf8, CursorStepsOverWideCharactersAndUntouchedTextSavesAsItWas) {
  // Each case starts in column 2 of the second line. A step over a wide character moves two
  // columns, so the cursor never rests on a right half.
  const struct {
    std::string keys;
    int col;
  } cases[] = {
      {"<Down><Right><Right><Right><Right>", 6},                // on 漢
      {"<Down><Right><Right><Right><Right><Right>", 8},         // on 字, past 漢's right half
      {"<Down><Right><Right><Right><Right><Right><Left>", 6},   // back on 漢
      {"<Down><Right><Right><Right><Right><Right><Left><Left>", 5},
  };
  for (const auto& c : cases) {
    Session s;
    s.run(c.keys);
    EXPECT_EQ(s.editor->cursor_col(), c.col) << c.keys;
  }
  Session s;
  // Moving alone must leave the bytes as they were, the two invalid ones included.
  s.run("<Down><Right><Right><Right><Right><Right><Left><F1>E");
  EXPECT_EQ(s.saved(), kMixed);
}

TEST(Z47Utf8, AWideCharacterThatDoesNotFitStartsTheNextRecord) {
  // 77 letters fill columns 2 to 78, leaving only column 79 for a character that needs two.
  std::string line(77, 'x');
  line += "\xE6\xBC\xA2z";
  Session s;
  s.fs.put("wide.txt", line + "\n");
  // The editor is built by hand here because run() would open mixed.txt.
  s.editor = std::make_unique<Editor>(Editor::Host{s.screen, s.keys, s.fs, s.printer, s.env},
                                      parse_command_line({"wide.txt"}));
  s.keys.push("<F1>E");
  s.editor->run();
  const TextStore& store = s.editor->store();
  ASSERT_EQ(store.text_lines(), 2);
  // The filler belongs to the record only; the saved line must not contain it.
  EXPECT_EQ(store.at(0)[kLastColumn], kWideRight);
  EXPECT_EQ(store.at(1)[2], character_column(U'漢'));
  EXPECT_EQ(store.at(1)[3], kWideRight);
  EXPECT_EQ(store.at(1)[4], U'z');
  EXPECT_EQ(s.fs.contents("wide.txt").value_or(""), line + "\n");
}

TEST(Z47Utf8, StatusLineShowsAUtf8FileName) {
  Session s;
  s.fs.put("CAF\xC3\x89.TXT", "x\n");
  s.editor = std::make_unique<Editor>(Editor::Host{s.screen, s.keys, s.fs, s.printer, s.env},
                                      parse_command_line({"CAF\xC3\x89.TXT"}));
  try {
    s.editor->run();
  } catch (const dos::ScriptExhausted&) {
  }
  // The prefix is 23 cells but 24 bytes, as É takes two bytes. The padding after the name has to
  // count cells for "Line:" to stay in place.
  EXPECT_EQ(s.row(0).substr(0, 24), "C:CAFÉ.TXT       Line: ");
}

TEST(Z47Utf8, SpecialCharactersAreStoredAsTheirUtf8) {
  Session s;
  s.run("<C-F1><C-F5>" + std::string("<F1>E"));
  // Two box characters of three bytes each replace "ca"; with f and the two-byte é that makes 9
  // bytes.
  EXPECT_EQ(s.saved().substr(0, 9), "┌─fé");
}

TEST(Z47Utf8, TerminalShowsTypedTextAndSavesIt) {
  // This test drives the real program in a terminal, so it is skipped where tmux is not installed.
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
  dos::testing::TempDir dir;
  dir.write("MIXED.TXT", kMixed);
  dos::testing::TmuxSession z47("KXCHARSET=UTF-8 '" + dos::testing::program_path("z47") + "' MIXED.TXT", 80, 25,
                                dir.path());
  ASSERT_TRUE(z47.wait_for("» αβγ 漢字 😀")) << z47.capture();
  z47.send_keys({"Right", "Right", "Right"});
  // The -l flag makes tmux send the text literally instead of looking it up as key names. Typing
  // overwrites: ü replaces é, and 中 takes the two columns of the blank and the n.
  z47.send_keys({"-l", "ü中"});
  ASSERT_TRUE(z47.wait_for("» cafü中aïve")) << z47.capture();
  z47.send_keys({"F1"});
  // The menu must be up before E is sent, or the letter could be typed into the text.
  ASSERT_TRUE(z47.wait_for("MASTER COMMAND MENU")) << z47.capture();
  z47.send_keys({"E"});
  // The awaited text is not expected to appear, so each wait is just a pause between checks, with
  // at most 50 tries before the test goes on.
  for (int i = 0; i < 50 && !z47.ended(); ++i) z47.wait_for("\x01never", 100);
  EXPECT_TRUE(z47.ended());
  EXPECT_EQ(dir.read("MIXED.TXT"),
            "caf\xC3\xBC\xE4\xB8\xAD" "a\xC3\xAFve\n"
            "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 bad\xFF\x80!\n");
}

}  // namespace
}  // namespace z47
