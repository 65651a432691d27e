/*
 * Checks the line rules on bytes in memory and the writer on a fake file system. The reader tests
 * go through split_text(), which runs the same LineReader as real files, and some inputs are sized
 * to put a special byte at the edge of a read block. The writer tests cover both line end styles
 * and an injected write failure.
 */
#include "dos/text.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(TextReader, LineEndRules) {
  struct Case {
    std::string bytes;
    bool lone_cr;
    std::vector<std::string> lines;
    LineEnd style;
    bool final_end;
  };
  // Literals are split after \x1a where a c follows, because c is a hex digit and would become
  // part of the escape.
  const Case cases[] = {
      {"a\r\nb\r\n", false, {"a", "b"}, LineEnd::crlf, true},
      {"a\nb\n", false, {"a", "b"}, LineEnd::lf, true},
      {"a\nb", false, {"a", "b"}, LineEnd::lf, false},           // missing final line end
      {"a\rb\r\n", false, {"a\rb"}, LineEnd::crlf, true},        // lone CR is text
      {"a\rb\r\n", true, {"a", "b"}, LineEnd::crlf, true},       // ...or a line end for the editors
      {"a\r\nb\x1a" "c\r\n", false, {"a", "b"}, LineEnd::crlf, false},  // ^Z ends the file
      {"a\r\n\x1a", false, {"a"}, LineEnd::crlf, true},
      {"", false, {}, LineEnd::crlf, true},
      {"\r\n\r\n", false, {"", ""}, LineEnd::crlf, true},
      {"x\r", false, {"x\r"}, LineEnd::crlf, false},
  };
  for (const auto& c : cases) {
    TextReadOptions options;
    options.lone_cr_ends_line = c.lone_cr;
    TextContent text = split_text(c.bytes, options);
    EXPECT_EQ(text.lines, c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.style, c.style) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.final_line_end, c.final_end) << testing::PrintToString(c.bytes);
  }
}

// In a file that is written back only a last ^Z is the end mark, also when
// it falls just after a block boundary or one byte before it.
TEST(TextReader, OnlyAFinalCtrlZEndsARewrittenFile) {
  // One byte less than a block, so a ^Z put after it is the last byte of the first block, and one
  // put after an extra z is the first byte of the second.
  const std::string block(65535, 'x');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    bool final_end;
  } cases[] = {
      {"a\r\nb\x1a" "c\r\n", {"a", "b\x1a" "c"}, true},
      {"a\r\n\x1a", {"a"}, true},
      {"a\r\nb\x1a", {"a", "b"}, false},
      {"\x1a\x1a", {"\x1a"}, false},
      {block + "\x1a", {block}, false},
      {block + "\x1a" "y", {block + "\x1a" "y"}, false},
      {block + "z\x1a" "y\x1a", {block + "z\x1a" "y"}, false},
  };
  for (const auto& c : cases) {
    const TextContent text = split_text(c.bytes, kRewrittenFile);
    // For the long cases only the bytes from 65530 on are printed, where the cases differ.
    EXPECT_EQ(text.lines, c.lines) << testing::PrintToString(c.bytes.substr(c.bytes.size() > 10 ? 65530 : 0));
    EXPECT_EQ(text.final_line_end, c.final_end);
    // text_length() must agree with the reader: one byte less when the last byte is ^Z, else the
    // whole size.
    const size_t kept = c.bytes.back() == '\x1a' ? c.bytes.size() - 1 : c.bytes.size();
    EXPECT_EQ(text_length(c.bytes, kRewrittenFile), kept);
  }
  EXPECT_EQ(text_length("a\x1a" "b\x1a", {}), 1u);
  EXPECT_EQ(text_length("a\x1a" "b\x1a", {.ctrl_z_ends_file = false}), 4u);
}

TEST(TextReader, CrLfAcrossBlockBoundary) {
  // The CR is the last byte of the first block and the LF the first of the second, so the reader
  // must fetch more before it can judge the CR.
  std::string bytes(65535, 'x');
  bytes += "\r\nnext\r\n";
  TextContent text = split_text(bytes);
  // Stops the test here on a wrong count, since the lines are indexed next.
  ASSERT_EQ(text.lines.size(), 2u);
  EXPECT_EQ(text.lines[0].size(), 65535u);
  EXPECT_EQ(text.lines[1], "next");
}

TEST(TextWriter, StylesAndEndMark) {
  FakeFileSystem fs;
  for (LineEnd style : {LineEnd::crlf, LineEnd::lf}) {
    auto file = fs.create("out.txt");
    {
      LineWriter writer(**file, style);
      writer.write_line("one");
      writer.write_line("two");
      writer.write_end_of_file_mark();
      EXPECT_EQ(writer.flush(), DosError::none);
    }
    (*file)->close();
    EXPECT_EQ(*fs.contents("out.txt"), style == LineEnd::crlf ? "one\r\ntwo\r\n\x1a" : "one\ntwo\n");
  }
}

TEST(TextWriter, ErrorsStick) {
  FakeFileSystem fs;
  auto file = fs.create("out.txt");
  fs.fail_nth(FakeFileSystem::Operation::write, 1);
  LineWriter writer(**file);
  // Only fills the buffer, so the injected failure first shows at flush(); the next line is then
  // refused with the same error.
  writer.write_line("one");
  EXPECT_EQ(writer.flush(), DosError::write_fault);
  EXPECT_EQ(writer.write_line("two"), DosError::write_fault);
}

}  // namespace
}  // namespace dos
