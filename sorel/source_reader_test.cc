#include "sorel/source_reader.h"

#include <gtest/gtest.h>

#include "dos/files.h"

namespace sorel {
namespace {

struct ReadBack {
  std::vector<std::string> lines;
  bool too_long, final_line_end, end_mark;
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
  while (reader.next(line)) back.lines.push_back(line);
  EXPECT_TRUE(reader.ended());
  back.too_long = reader.too_long();
  back.final_line_end = reader.final_line_end();
  back.end_mark = reader.end_mark();
  back.style = reader.style();
  return back;
}

using Lines = std::vector<std::string>;

TEST(SorelSourceReaderTest, ControlCharactersBecomeBlanksButPageBreaksStay) {
  const ReadBack back = read_all("a\tb\x01\r c\x7f\xe9\r\n\fX\r\n\f\r\nend\f\r\n");
  EXPECT_EQ(back.lines, (Lines{"a b   c\x7f\xe9", "\f", "X", "\f", "end\f"}));
  EXPECT_FALSE(back.too_long);
  EXPECT_EQ(back.style, dos::LineEnd::crlf);
}

TEST(SorelSourceReaderTest, LinesOf127CharactersAndMoreAreTooLongAndSplitAfter127) {
  const std::string exact(127, 'a');
  const ReadBack exactly = read_all(exact + "\n");
  EXPECT_EQ(exactly.lines, (Lines{exact}));
  EXPECT_TRUE(exactly.too_long);

  const std::string longer = std::string(127, 'b') + std::string(127, 'c') + "dd";
  const ReadBack split = read_all("short\n" + longer + "\nlast\n");
  EXPECT_EQ(split.lines,
            (Lines{"short", std::string(127, 'b'), std::string(127, 'c'), "dd", "last"}));
  EXPECT_TRUE(split.too_long);
  EXPECT_FALSE(read_all(std::string(126, 'x') + "\n").too_long);
}

TEST(SorelSourceReaderTest, EndOfTextAndLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    bool final_line_end, end_mark;
    dos::LineEnd style;
  } cases[] = {
      {"LF alone", "a\nb\n", {"a", "b"}, true, false, dos::LineEnd::lf},
      {"no final line end", "a\r\nb", {"a", "b"}, false, false, dos::LineEnd::crlf},
      {"^Z after the last line", "a\r\n\x1a", {"a"}, true, true, dos::LineEnd::crlf},
      {"^Z ends the text", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}, false, true,
       dos::LineEnd::crlf},
      {"empty file", "", {}, true, false, dos::LineEnd::crlf},
      {"empty lines kept", "\n\n", {"", ""}, true, false, dos::LineEnd::lf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack back = read_all(c.bytes);
    EXPECT_EQ(back.lines, c.lines);
    EXPECT_EQ(back.final_line_end, c.final_line_end);
    EXPECT_EQ(back.end_mark, c.end_mark);
    EXPECT_EQ(back.style, c.style);
  }
}

}  // namespace
}  // namespace sorel
