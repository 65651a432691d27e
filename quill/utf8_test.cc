// The UTF-8 text mode: characters shown, moved over, typed and deleted whole;
// bytes that are not UTF-8 kept and shown as their code page glyphs.
#include <gtest/gtest.h>

#include "dos/testing.h"
#include "quill/editor.h"
#include "quill/editor_harness.h"
#include "quill/search.h"
#include "quill/windows.h"

namespace quill {
namespace {

// Latin accents, Greek, CJK (wide), an emoji (wide) and two invalid bytes.
const std::string kMixed =
    "caf\xC3\xA9 na\xC3\xAFve\n"
    "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 bad\xFF\x80!\n";

class QuillUtf8 : public ::testing::Test {
 protected:
  QuillUtf8() {
    h.editor.charset = dos::Charset::utf8;
    h.fs.put("mixed.txt", kMixed);
    h.type("<C-x><C-f>mixed.txt<Enter>");
  }
  std::string saved(const std::string& name) { return h.fs.contents(name).value_or("<missing>"); }
  EditorHarness h;
};

TEST_F(QuillUtf8, ShowsEachSequenceAsOneCharacterAndInvalidBytesAsCp437) {
  EXPECT_EQ(h.row(0), "café naïve");
  EXPECT_EQ(h.row(1), "αβγ 漢字 😀 bad\u00A0Ç!");
  // The wide characters take two cells each, so what follows sits where a
  // terminal draws it; the invalid bytes are the glyphs of 0xFF and 0x80.
  EXPECT_EQ(h.screen.grid().at(1, 4).unicode, U'漢');
  EXPECT_TRUE(h.screen.grid().at(1, 5).continuation());
  EXPECT_EQ(h.screen.grid().at(1, 9).unicode, U'😀');
  EXPECT_EQ(h.screen.grid().at(1, 15).ch, 0xFF);
  EXPECT_EQ(h.screen.grid().at(1, 16).ch, 0x80);
  EXPECT_EQ(h.screen.grid().at(1, 17).ch, '!');
}

TEST_F(QuillUtf8, EditsInTheMiddleOfALineChangeOnlyTheEditedCharacters) {
  // Past "αβγ 漢" the cursor stands at cell 6; delete 字, type é and 中.
  h.type("<C-n><C-f><C-f><C-f><C-f><C-f>");
  EXPECT_EQ(h.screen.cursor_col(), 6);
  h.type("<C-d><U+E9><U+4E2D>");
  EXPECT_EQ(h.screen.cursor_col(), 9);
  // Back over the invalid bytes one at a time, then delete the one before.
  h.type("<C-e><C-b><C-b><C-h>");
  h.type("<C-x><C-w>out.txt<Enter>");
  EXPECT_EQ(saved("out.txt"),
            "caf\xC3\xA9 na\xC3\xAFve\n"
            "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xC3\xA9\xE4\xB8\xAD \xF0\x9F\x98\x80 bad\x80!\n");
}

TEST_F(QuillUtf8, UntouchedTextSavesByteForByte) {
  h.type("<C-n><C-e><C-b><C-b><C-b><C-p><C-x><C-w>same.txt<Enter>");
  EXPECT_EQ(saved("same.txt"), kMixed);
}

TEST_F(QuillUtf8, LinesKeepTheirColumnsWhenMovingUpAndDown) {
  // Cell 4 of "café naïve" is after "café"; down goes to the cell after αβγ
  // and a space, on the wide 漢 (cell 4).
  h.type("<C-f><C-f><C-f><C-f><C-n>");
  EXPECT_EQ(h.screen.cursor_col(), 4);
  h.type("<C-f><C-p>");
  EXPECT_EQ(h.screen.cursor_col(), 6);
}

TEST_F(QuillUtf8, TypedCharactersRepeatWithAnArgumentAndOverwriteWhole) {
  h.type("<C-u>3<U+3042>");
  EXPECT_EQ(h.row(0).substr(0, 9), "あああ");
  h.type("<C-x>mOVER<Enter><C-a><U+3b1><U+3b1>");
  EXPECT_EQ(h.row(0).substr(0, 7), "ααあ");
}

TEST_F(QuillUtf8, LongLinesEndInADollarWithoutSplittingAWideCharacter) {
  // 40 wide characters fill 80 cells; the 40th would reach past the edge.
  std::string line;
  for (int i = 0; i < 41; ++i) line += "\xE6\xBC\xA2";
  h.fs.put("wide.txt", line + "\n");
  h.type("<C-x><C-f>wide.txt<Enter>");
  EXPECT_EQ(h.screen.grid().at(0, 79).ch, '$');
  EXPECT_FALSE(h.screen.grid().at(0, 78).continuation());
  // At the end of the line the row is shifted and starts with "$".
  h.type("<C-e>");
  EXPECT_EQ(h.screen.grid().at(0, 0).ch, '$');
  EXPECT_FALSE(h.screen.grid().at(0, 1).continuation());
  h.type("<C-x><C-w>wide2.txt<Enter>");
  EXPECT_EQ(saved("wide2.txt"), line + "\n");
}

TEST_F(QuillUtf8, PromptsTakeAndEraseWholeCharacters) {
  // Search for "漢字" typed with a stray é erased before it.
  h.type("<C-s><U+E9><C-h><U+6F22><U+5B57><Esc>");
  EXPECT_EQ(h.editor.search.search_pattern, "漢字");
  EXPECT_EQ(h.editor.windows.current().dot_offset, 13u);  // after 字
}

TEST_F(QuillUtf8, TabsAndColumnsCountCharactersNotBytes) {
  // "αβγ" takes three columns, so five blanks reach column 8: a tab.
  h.fs.put("tabs.txt", "\xCE\xB1\xCE\xB2\xCE\xB3     x\n");
  h.type("<C-x><C-f>tabs.txt<Enter><C-x><C-e><C-x><C-w>tabs2.txt<Enter>");
  EXPECT_EQ(saved("tabs2.txt"), "\xCE\xB1\xCE\xB2\xCE\xB3\tx\n");
}

TEST(QuillCodePage, WithoutTheSettingEveryByteIsACharacter) {
  EditorHarness h;
  h.fs.put("x.txt", "caf\xC3\xA9\n");
  h.type("<C-x><C-f>x.txt<Enter><C-e>");
  EXPECT_EQ(h.row(0), "caf├⌐");
  EXPECT_EQ(h.screen.cursor_col(), 5);
  h.type("<C-h><C-x><C-w>y.txt<Enter>");
  EXPECT_EQ(h.fs.contents("y.txt").value_or(""), "caf\xC3\n");
}

TEST(QuillTerminal, ShowsAndStoresUtf8TextInTheUtf8Mode) {
  if (!dos::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  dos::testing::TempDir dir;
  dir.write("mixed.txt", kMixed);
  dos::testing::TmuxSession session("KXCHARSET=UTF-8 " + dos::testing::program_path("quill") + " mixed.txt", 80, 25,
                                    dir.path());
  ASSERT_TRUE(session.wait_for("αβγ 漢字 😀")) << session.capture();
  EXPECT_NE(session.capture().find("café naïve"), std::string::npos) << session.capture();
  session.send_keys({"C-f", "C-f", "C-f", "C-f"});
  session.send_keys({"-l", "ü中"});
  ASSERT_TRUE(session.wait_for("caféü中 naïve")) << session.capture();
  session.send_keys({"C-x", "C-s"});
  ASSERT_TRUE(session.wait_for("[Wrote 2 lines]")) << session.capture();
  session.send_keys({"C-x", "C-c"});
  ASSERT_TRUE(session.wait_for("[kx-ended]")) << session.capture();
  EXPECT_EQ(dir.read("mixed.txt"),
            "caf\xC3\xA9\xC3\xBC\xE4\xB8\xAD na\xC3\xAFve\n"
            "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 bad\xFF\x80!\n");
}

}  // namespace
}  // namespace quill
