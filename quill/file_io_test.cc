/*
 * Runs the file commands through scripted keys and checks the message line, the buffer and the
 * bytes in the in-memory file system. A script that ends inside a prompt leaves the prompt on
 * screen, and the next script starts with a new command; several tests use this to look at a
 * prompt and then give the command again. The decoder and the buffer naming functions are also
 * called directly.
 */
#include <gtest/gtest.h>

#include "quill/commands.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/file_io.h"
#include "quill/editor_harness.h"
#include "quill/file_text.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {
namespace {

TEST(QuillFileText, DecodesLineEndsInPlace) {
  // The style comes from the first line end, and crlf stands when there is none. "a\rb" folds to
  // "a\nb" and gets a '\n' for its unfinished last line, so it has 2 lines and is funny; \x1a is
  // an end mark only as the last byte.
  const struct {
    std::string in;
    std::string out;
    long long lines;
    bool funny;
    dos::LineEnd style;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n", 2, false, dos::LineEnd::crlf},
      {"a\nb\n", "a\nb\n", 2, false, dos::LineEnd::lf},
      {"a\rb", "a\nb\n", 2, true, dos::LineEnd::crlf},
      {"a\nb\x1a" "c\n", "a\nb\x1a" "c\n", 2, false, dos::LineEnd::lf},
      {"a\r\nb\x1a", "a\nb\n", 2, true, dos::LineEnd::crlf},
      {"a\r\n\x1a", "a\n", 1, false, dos::LineEnd::crlf},
      {std::string("n\0l\n", 4), std::string("n\0l\n", 4), 1, false, dos::LineEnd::lf},
      {"", "", 0, false, dos::LineEnd::crlf},
  };
  for (const auto& c : cases) {
    // The added byte is the room decode_file_text needs for a '\n' of its own; the count passed
    // leaves it out.
    std::string bytes = c.in + '\0';
    const DecodedText d = decode_file_text(bytes.data(), c.in.size());
    EXPECT_EQ(bytes.substr(0, d.size), c.out);
    EXPECT_EQ(d.lines, c.lines);
    EXPECT_EQ(d.funny, c.funny);
    EXPECT_EQ(d.style, c.style);
  }
}

class QuillFiles : public ::testing::Test {
 protected:
  EditorHarness h;
  Editor& e = h.editor;
  // A missing file must not look like an empty one, which SummaryMessages writes on purpose.
  std::string saved(const std::string& name) { return h.fs.contents(name).value_or("<missing>"); }
};

TEST_F(QuillFiles, UneditedFilesWriteBackTheSameBytes) {
  // There is one file for each line-end style, as the style found on reading has to come back on
  // writing; the long line and the empty one must survive too.
  const std::string lf = "line one\n\tTabbed\n" + std::string(600, 'x') + "\n";
  const std::string crlf = "dos\r\nline\r\n\r\n";
  h.fs.put("lf.txt", lf);
  h.fs.put("crlf.txt", crlf);
  h.type("<C-x><C-f>lf.txt<Enter>");
  EXPECT_EQ(h.message(), "[Read 3 lines]");
  // A 600-character line stays one line.
  EXPECT_EQ(e.windows.current_buffer().line_length(
                e.windows.current_buffer().next_line(e.windows.current_buffer().next_line(0))),
            600u);
  h.type("<C-x><C-w>lf2.txt<Enter><C-x><C-f>crlf.txt<Enter><C-x><C-w>crlf2.txt<Enter>");
  EXPECT_EQ(saved("lf2.txt"), lf);
  EXPECT_EQ(saved("crlf2.txt"), crlf);
  EXPECT_EQ(h.message(), "[Wrote 3 lines]");
}

// A ^Z inside a file is text: a save keeps everything after it; a ^Z that
// is the last byte is the old end mark.
TEST_F(QuillFiles, TextAfterAnInnerCtrlZIsSaved) {
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += "line " + std::to_string(i) + (i == 40 ? "\x1a" : "") + "\r\n";
  h.fs.put("z.txt", text);
  h.fs.put("marked.txt", text + "\x1a");
  h.type("<C-x><C-f>z.txt<Enter><C-x><C-w>z2.txt<Enter><C-x><C-f>marked.txt<Enter><C-x><C-w>m2.txt<Enter>");
  EXPECT_EQ(saved("z2.txt"), text);
  EXPECT_EQ(saved("m2.txt"), text);
}

TEST_F(QuillFiles, SummaryMessages) {
  h.fs.put("funny.txt", "one\r\ntwo");
  // The end mark after the last line end makes no line of its own, so the count is 1.
  h.fs.put("one.txt", "only\r\n\x1a");
  h.type("<C-x><C-f>funny.txt<Enter>");
  EXPECT_EQ(h.message(), "[Funny line at EOF, Read 2 lines]");
  h.type("<C-x><C-f>one.txt<Enter>");
  EXPECT_EQ(h.message(), "[Read 1 line]");
  EXPECT_EQ(h.text(), "only\n");
  h.type("<C-x><C-f>none.txt<Enter>");
  EXPECT_EQ(h.message(), "[New file]");
  EXPECT_EQ(e.windows.current_buffer().file_name, "none.txt");
  h.type("<C-x><C-w>empty.txt<Enter>");
  EXPECT_EQ(h.message(), "[Wrote 0 lines]");
  EXPECT_EQ(saved("empty.txt"), "");
  h.type("<C-x><C-f>funny.txt<Enter>");
  EXPECT_EQ(h.message(), "[Old buffer]");
}

TEST_F(QuillFiles, BinaryBytesSurviveARoundTrip) {
  std::string binary;
  // CR and LF are left out because they would be read as line ends; the zero byte at the front
  // shows that text is handled by length.
  for (int i = 0; i < 256; ++i)
    if (i != '\r' && i != '\n' && i != 26) binary += static_cast<char>(i);
  h.fs.put("bin.dat", binary + "\n");
  h.type("<C-x><C-f>bin.dat<Enter><C-x><C-w>out.dat<Enter>");
  EXPECT_EQ(saved("out.dat"), binary + "\n");
}

TEST_F(QuillFiles, CAndHFilesGetCMode) {
  h.fs.put("x.c", "int x;\n");
  h.type("<C-x><C-f>x.c<Enter>");
  EXPECT_TRUE(e.windows.current_buffer().modes & kModeCMode);
  EXPECT_EQ(e.windows.current_buffer().name, "x.c");
  EXPECT_NE(h.row(23).find("(CMODE)"), std::string::npos);
}

TEST_F(QuillFiles, FindFileNamesBuffersAndAsksOnClashes) {
  h.fs.put("dir/Notes.TXT", "n\r\n");
  h.fs.put("other/notes.txt", "m\r\n");
  h.type("<C-x><C-f>dir/Notes.TXT<Enter>");
  // The name is taken in lower case; the buffer is named after its last part.
  EXPECT_EQ(e.windows.current_buffer().file_name, "dir/notes.txt");
  EXPECT_EQ(e.windows.current_buffer().name, "notes.txt");
  // The script runs out in the prompt, before the window has moved to another buffer, so the
  // command is given again in full below.
  h.type("<C-x><C-f>other/notes.txt<Enter>");
  EXPECT_EQ(h.message(), "Buffer name:");
  h.type("<C-x><C-f>other/notes.txt<Enter>second<Enter>");
  EXPECT_EQ(e.windows.current_buffer().name, "second");
  EXPECT_EQ(h.text(), "m\n");
  EXPECT_EQ(buffer_name_from_file("a:\\dir\\file.txt;1"), "file.txt");
  EXPECT_EQ(buffer_name_from_file("verylongfilename.text"), "verylongfilenam");
}

TEST_F(QuillFiles, FindFileOnAnInvisibleBuffersFileMakesANewBuffer) {
  h.fs.put("a.txt", "a\n");
  EditBuffer* hidden = e.text.find_buffer("hidden", true, BUF_INVISIBLE);
  hidden->file_name = "a.txt";
  h.type("<C-x><C-f>a.txt<Enter>");
  EXPECT_NE(&e.windows.current_buffer(), hidden);
  EXPECT_EQ(e.windows.current_buffer().name, "a.txt");
}

TEST_F(QuillFiles, UniqueNamesAddDigits) {
  std::string name = "x";
  e.text.find_buffer("x", true, 0);
  make_name_unique(e.text, name);
  EXPECT_EQ(name, "x0");
  e.text.find_buffer("x0", true, 0);
  e.text.find_buffer("x1", true, 0);
  name = "x";
  make_name_unique(e.text, name);
  EXPECT_EQ(name, "x2");
  // Full-width names are numbered at their end and never grow past 15.
  for (const char* full : {"fifteen-chars-x", "fifteen-chars-0", "fifteen-chars-1"}) e.text.find_buffer(full, true, 0);
  // The name has no digit to count up and no room for one, so its last character gives way to 0, 1
  // and then 2, the first number free.
  name = "fifteen-chars-x";
  make_name_unique(e.text, name);
  EXPECT_EQ(name, "fifteen-chars-2");
}

TEST_F(QuillFiles, InsertFileGoesBeforeTheDotLine) {
  h.fs.put("ins.txt", "i1\r\ni2\r\n");
  // Dot is two characters into "bottom", yet the new lines go in before the whole line.
  h.type("top<Enter>bottom<C-a><C-f><C-f><C-x><C-i>ins.txt<Enter>");
  EXPECT_EQ(h.text(), "top\ni1\ni2\nbottom\n");
  EXPECT_EQ(h.message(), "[Inserted 2 lines]");
  EXPECT_EQ(e.windows.current_buffer().line_text(e.windows.current().dot_line), "bottom");
  EXPECT_EQ(e.windows.current().dot_offset, 0u);
  EXPECT_EQ(e.windows.current_buffer().line_text(e.windows.current().mark_line), "i1");
  h.type("<C-x><C-i>missing<Enter>");
  EXPECT_EQ(h.message(), "[No such file]");
}

TEST_F(QuillFiles, SaveFileOnlyWhenChangedAndNamed) {
  h.type("text<C-x><C-s>");
  EXPECT_EQ(h.message(), "No file name");
  h.type("<C-x>nkeep.txt<Enter><C-x><C-s>");
  EXPECT_EQ(saved("keep.txt"), "text\r\n");
  EXPECT_EQ(h.row(23).substr(0, 2), "==");
  EXPECT_NE(h.row(23).find("File: keep.txt"), std::string::npos);
  // A save that wrote anything would replace these bytes, so finding them intact shows that
  // nothing was written.
  h.fs.put("keep.txt", "changed outside\r\n");
  h.type("<C-x><C-s>");  // unchanged buffer: nothing written
  EXPECT_EQ(saved("keep.txt"), "changed outside\r\n");
}

TEST_F(QuillFiles, FailedSaveKeepsTheOldFileAndTheChangedBuffer) {
  h.fs.put("doc.txt", "original\r\n");
  h.type("<C-x><C-f>doc.txt<Enter>new ");
  // A failed write and a failed close must both leave the old bytes; the buffer stays changed, so
  // the save can be tried again.
  for (auto op : {dos::FakeFileSystem::Operation::write, dos::FakeFileSystem::Operation::close}) {
    h.fs.fail_nth(op, 1);
    h.type("<C-x><C-s>");
    EXPECT_EQ(h.message(), "Write I/O error");
    EXPECT_EQ(saved("doc.txt"), "original\r\n");
    EXPECT_TRUE(e.windows.current_buffer().flags & BUF_CHANGED);
    EXPECT_EQ(h.fs.names().size(), 1u);  // no temporary file left behind
  }
  h.fs.fail_nth(dos::FakeFileSystem::Operation::create, 1);
  h.type("<C-x><C-s>");
  EXPECT_EQ(h.message(), "Cannot open file for writing");
  // The failed create left the buffer flagged as changed, or this save would do nothing.
  h.type("<C-x><C-s>");
  EXPECT_EQ(saved("doc.txt"), "new original\r\n");
  EXPECT_FALSE(e.windows.current_buffer().flags & BUF_CHANGED);
}

TEST_F(QuillFiles, ViewFileRefusesEditsAndChangeFileNameLiftsView) {
  h.fs.put("v.txt", "view\r\n");
  h.type("<C-x><C-v>v.txt<Enter>x");
  EXPECT_EQ(h.message(), "[Key illegal in VIEW mode]");
  EXPECT_NE(h.row(23).find("(VIEW)"), std::string::npos);
  // The empty reply clears the file name and the renaming lifts VIEW mode, so the same x now goes
  // in.
  h.type("<C-x>n<Enter>x");
  EXPECT_EQ(e.windows.current_buffer().file_name, "");
  EXPECT_EQ(h.text(), "xview\n");
}

TEST_F(QuillFiles, RestrictedModeRefusesFileCommands) {
  e.restricted_mode = true;
  h.type("<C-x><C-f>");
  EXPECT_EQ(h.message(), "[That command is RESTRICTED]");
}

TEST_F(QuillFiles, ReadingAChangedBufferAsksFirst) {
  h.fs.put("r.txt", "r\r\n");
  h.type("mine<C-x><C-r>r.txt<Enter>");
  EXPECT_EQ(h.message(), "Discard changes [y/n]?");
  h.type("<C-x><C-r>r.txt<Enter>n");
  EXPECT_EQ(h.text(), "mine\n");
  h.type("<C-x><C-r>r.txt<Enter>y");
  EXPECT_EQ(h.text(), "r\n");
}

class QuillCrypt : public QuillFiles {};

TEST_F(QuillCrypt, WrittenEncipheredAndReadBack) {
  const std::string plain = "Secret line\r\n\tTab\x01 ctrl \xe9\r\nSecret line\r\n";
  h.fs.put("plain.txt", plain);
  // The script stops in the middle of the key, so the message line shows whether any of it is
  // echoed.
  h.type("<C-x><C-f>plain.txt<Enter><C-x>mcrypt<Enter><C-x><C-w>enc.txt<Enter>my ke");
  EXPECT_EQ(h.message(), "Encryption String:");
  h.type("<C-g><C-x><C-w>enc.txt<Enter>my key<Enter>");
  // The key is not echoed; the line shows " " afterwards, then the write.
  EXPECT_EQ(h.message(), "[Wrote 3 lines]");
  const std::string enc = saved("enc.txt");
  ASSERT_EQ(enc.size(), plain.size());
  EXPECT_NE(enc, plain);
  for (size_t i = 0; i < plain.size(); ++i) {
    const auto p = static_cast<unsigned char>(plain[i]);
    const auto c = static_cast<unsigned char>(enc[i]);
    // Bytes outside 32 to 126 must come through unchanged, which keeps tabs and line ends in
    // place; the others must stay inside that range.
    if (p < 32 || p > 126) {
      EXPECT_EQ(c, p) << i;
    } else {
      EXPECT_TRUE(c >= 32 && c <= 126) << i;
    }
  }
  // The same line twice is enciphered differently.
  EXPECT_NE(enc.substr(0, 11), enc.substr(enc.size() - 13, 11));
  // The buffer still has its key and CRYPT mode, so no key is asked for, and the write cleared the
  // changed flag, so there is no discard question either.
  h.type("<C-x><C-r>enc.txt<Enter>");
  EXPECT_EQ(h.text(), "Secret line\n\tTab\x01 ctrl \xe9\nSecret line\n");
}

TEST_F(QuillCrypt, CommandLineKeyAndTypedKeyEncipherAlike) {
  h.type("abc xyz<C-x>mcrypt<Enter><Esc>esesame<Enter><C-x><C-w>typed.txt<Enter>");
  EXPECT_EQ(h.message(), "[Wrote 1 line]");
  // The typed key was stored as the cipher left it and this one is plain; equal files show that
  // prepare_crypt reaches the same state from both.
  e.windows.current_buffer().crypt_key = "sesame";  // as the command-line switch stores it
  h.type("<C-x><C-w>given.txt<Enter>");
  EXPECT_EQ(saved("typed.txt"), saved("given.txt"));
  EXPECT_NE(saved("typed.txt"), "abc xyz\r\n");
}

TEST_F(QuillCrypt, KeyPromptEmptyReplyStopsTheTransfer) {
  h.fs.put("k.txt", "k\r\n");
  // read_file_into prepares the key before it clears and names the buffer, so an empty reply
  // leaves text and name as they were.
  h.type("<C-x>mcrypt<Enter><C-x><C-r>k.txt<Enter><Enter>");
  EXPECT_EQ(h.text(), "");
  EXPECT_EQ(e.windows.current_buffer().file_name, "");
  // A key set without CRYPT mode changes nothing until the mode is on.
  EditorHarness other;
  other.type("plain<Esc>ekey<Enter><C-x><C-w>p.txt<Enter>");
  EXPECT_EQ(other.fs.contents("p.txt"), "plain\r\n");
  EXPECT_EQ(other.row(other.editor.display.layout().last_row), "[Wrote 1 line]");
}

}  // namespace
}  // namespace quill
