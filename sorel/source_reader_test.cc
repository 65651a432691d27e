/*
 * Feeds byte strings through a line reader and the source reader and compares the resulting lines
 * and line-end style. read_all() does the whole trip for every test.
 */
#include "sorel/source_reader.h"

#include <gtest/gtest.h>

#include "dos/files.h"

namespace sorel {
namespace {

struct ReadBack {
  std::vector<std::string> lines;
  dos::LineEnd style;
};

ReadBack read_all(const std::string& bytes) {
  dos::FakeFileSystem fs;
  fs.put("x.ada", bytes);
  auto file = fs.open("x.ada", dos::Access::read);
  dos::LineReader lines(**file, {.lone_cr_ends_line = false, .ctrl_z_ends_file = false});
  SourceReader reader(lines);
  ReadBack back;
  std::string line;
  // append_next adds to what `line` holds, so it is cleared after each round; otherwise every line
  // would contain the ones before it.
  while (reader.append_next(line)) {
    back.lines.push_back(line);
    line.clear();
  }
  EXPECT_TRUE(reader.ended());
  back.style = reader.style();
  return back;
}

using Lines = std::vector<std::string>;

TEST(SorelSourceReaderTest, ControlCharactersBecomeBlanksButPageBreaksStay) {
  // The tab, \x01 and the CR inside the line each become one blank, while \x7f and \xe9 stay. A
  // page break directly before a line end yields no extra empty line.
  const ReadBack back = read_all("a\tb\x01\r c\x7f\xe9\r\n\fX\r\n\f\r\nend\f\r\n");
  EXPECT_EQ(back.lines, (Lines{"a b   c\x7f\xe9", "\f", "X", "\f", "end\f"}));
  EXPECT_EQ(back.style, dos::LineEnd::crlf);
}

TEST(SorelSourceReaderTest, LinesOfAnyLengthComeWhole) {
  const std::string longer = std::string(127, 'b') + std::string(5000, 'c') + "dd";
  EXPECT_EQ(read_all("short\n" + longer + "\nlast\n").lines, (Lines{"short", longer, "last"}));
}

// The literal with the inner ^Z is split in two because a hex escape would otherwise take the
// following "c" as another digit.
TEST(SorelSourceReaderTest, OnlyAFinalCtrlZEndsTheText) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    dos::LineEnd style;
  } cases[] = {
      {"LF alone", "a\nb\n", {"a", "b"}, dos::LineEnd::lf},
      {"no final line end", "a\r\nb", {"a", "b"}, dos::LineEnd::crlf},
      {"^Z after the last line", "a\r\n\x1a", {"a"}, dos::LineEnd::crlf},
      {"^Z ending the last line", "a\r\nb\x1a", {"a", "b"}, dos::LineEnd::crlf},
      {"text after an inner ^Z is kept", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b c", "d"},
       dos::LineEnd::crlf},
      {"of two ^Z at the end only the last is the mark", "a\n\x1a\x1a", {"a", " "},
       dos::LineEnd::lf},
      {"empty file", "", {}, dos::LineEnd::crlf},
      {"empty lines kept", "\n\n", {"", ""}, dos::LineEnd::lf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack back = read_all(c.bytes);
    EXPECT_EQ(back.lines, c.lines);
    EXPECT_EQ(back.style, c.style);
  }
}

}  // namespace
}  // namespace sorel
