/*
 * Runs whole sources through the formatter and compares the text and the block-structure verdict
 * that come back. The fixture loads the distributed configuration and sets its case modes to
 * unchanged, so the layout tests see indentation alone unless a test picks modes of its own.
 * Several tests walk a table of inputs and expected outputs, with SCOPED_TRACE telling which row
 * failed. The verdict in result_ belongs to the latest call of format(), so it has to be checked
 * before the next call.
 */
#include "sorel/formatter.h"

#include <gtest/gtest.h>

#include "sorel/test_support.h"

namespace sorel {
namespace {

using testing::format_text;

class SorelFormatterTest : public ::testing::Test {
 protected:
  // cnf_ is already loaded when this body runs, so only its case modes are replaced; the keyword
  // table and the indent step stay as distributed.
  SorelFormatterTest() { cnf_.case_modes.fill(CaseMode::unchanged); }

  // Google Test builds a new fixture for each test, so a test may change this freely without
  // affecting the next one.
  Configuration cnf_ = testing::dist_configuration();

  std::string format(std::string_view source) { return format_text(cnf_, source, &result_); }
  FormatResult result_;
};

// The word after the apostrophe is a run of its own in the keyword mode, hence two capitals in
// "Text_io'Length". A comment's run begins at its second '-', which uses up the capital for the
// first character, so capitalised gives "-- see next_line". With capitalised_parts a letter is
// raised whenever the character before it is no letter or digit, so the '_' gives "Next_Line".
TEST_F(SorelFormatterTest, EveryCaseModeRecasesItsKindOfText) {
  const std::string line = "X := \"ab cD\" & Text_IO'LENGTH; -- sEE Next_line\n";
  const std::string body = "BEGIN\n" + line + "END;\n";
  struct Case {
    CaseMode mode;
    std::string keyword_line;  // "begin" in the keyword mode
    std::string words;         // identifiers
    std::string string_text;
    std::string comment;
    std::string attribute;
  } cases[] = {
      {CaseMode::lower, "begin", "x := ", "\"ab cd\"", "-- see next_line", "text_io'length"},
      {CaseMode::upper, "BEGIN", "X := ", "\"AB CD\"", "-- SEE NEXT_LINE", "TEXT_IO'LENGTH"},
      {CaseMode::capitalised, "Begin", "X := ", "\"Ab cd\"", "-- see next_line",
       "Text_io'Length"},
      {CaseMode::unchanged, "BEGIN", "X := ", "\"ab cD\"", "-- sEE Next_line", "Text_IO'LENGTH"},
      {CaseMode::capitalised_parts, "Begin", "X := ", "\"Ab Cd\"", "-- See Next_Line",
       "Text_Io'Length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The entries stand for the two kinds of keyword, then identifiers, strings and comments.
    cnf_.case_modes = {c.mode, c.mode, c.mode, c.mode, c.mode};
    const std::string out = format(body);
    EXPECT_EQ(out.substr(0, 5), c.keyword_line);
    EXPECT_NE(out.find(c.words), std::string::npos) << out;
    EXPECT_NE(out.find(c.string_text), std::string::npos) << out;
    EXPECT_NE(out.find(c.comment), std::string::npos) << out;
    EXPECT_NE(out.find(c.attribute), std::string::npos) << out;
    EXPECT_TRUE(result_.structure_ok);
  }
}

TEST_F(SorelFormatterTest, SpecialKeywordsFollowTheirOwnMode) {
  std::string text = testing::dist_configuration_text();
  // The line break in front ties the match to the start of a table row. Turning the last number
  // from 1 into 2 moves "begin" to the special keyword mode, while "null" and "end" keep the
  // ordinary one.
  const std::string_view plain = "\r\nbegin      101 1";
  const size_t at = text.find(plain);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, plain.size(), "\r\nbegin      101 2");
  // This replaces the fixture's configuration whole, so the distributed case modes apply here, not
  // unchanged. std::get throws if the edited table is rejected.
  cnf_ = std::get<Configuration>(parse_configuration(text));
  EXPECT_EQ(format("Begin\nNull;\nEnd;\n"), "BEGIN\n   null;\nend;\n");
}

TEST_F(SorelFormatterTest, LexerEdgeCases) {
  // Keywords come out lower, identifiers and comments upper, and strings as typed, so a piece of
  // text taken for the wrong kind shows in its letter case.
  cnf_.case_modes = {CaseMode::lower, CaseMode::lower, CaseMode::upper, CaseMode::unchanged,
                     CaseMode::upper};
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"a comment is recased from its second '-' on only", "a - b; -- x\n", "A - B; -- X\n"},
      {"a single '-' is an operator", "a-b-c\n", "A-B-C\n"},
      {"a character literal holding a quote starts no string", "c := '\"'; d := \"x\";\n",
       "C := '\"'; D := \"x\";\n"},
      {"an attribute takes the keyword mode", "a'FIRST b'Range(1)\n", "A'first B'range(1)\n"},
      {"a qualified expression opens its parenthesis", "t'(1,\n2)\nx\n", "T'(1,\n   2)\nX\n"},
      {"an unterminated string ends at the line end", "s := \"abc\nbegin null; end;\n",
       "S := \"abc\nbegin null; end;\n"},
      {"tabs become single blanks", "\tx\t:=\t1;\n", "X := 1;\n"},
      {"doubled quotes inside a string", "s := \"a\"\"b\"; y\n", "S := \"a\"\"b\"; Y\n"},
      {"digits and underscores continue a word", "ab_1c2 9d\n", "AB_1C2 9D\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(format(c.in), c.out);
  }
}

// A line is indented by what is open where it starts, not by what it closes itself: in the nested
// call "c)," still gets 6 blanks for two open parentheses, "d);" gets 3 and "e;" none.
TEST_F(SorelFormatterTest, LinesKeepTheirBreaksAndInnerSpacing) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"blank lines kept, a blank-only line becomes empty", "begin\n\n   \t \nnull;\nend;\n",
       "begin\n\n\n   null;\nend;\n"},
      {"inner and trailing spacing kept", "  x  :=   1 ;  \n", "x  :=   1 ;  \n"},
      {"each open parenthesis indents the next line", "f (a,\ng (b,\nc),\nd);\ne;\n",
       "f (a,\n   g (b,\n      c),\n   d);\ne;\n"},
      {"parentheses in strings, comments and literals do not count",
       "f (\"(\", '(', -- (\nx);\ny;\n", "f (\"(\", '(', -- (\n   x);\ny;\n"},
      {"CR LF stays CR LF", "begin\r\nnull;\r\nend;\r\n", "begin\r\n   null;\r\nend;\r\n"},
      {"the last line gets its line end", "begin\nnull;\nend;", "begin\n   null;\nend;\n"},
      {"a one-line file without a line end gets CR LF", "x;", "x;\r\n"},
      {"no ^Z is written in DOS text", "begin\r\nend;\r\n\x1a", "begin\r\nend;\r\n"},
      {"no ^Z is written in LF text", "begin\nend;\n\x1a", "begin\nend;\n"},
      {"text after an inner ^Z is kept", "begin\r\nx;\x1ay;\r\nend;\r\n",
       "begin\r\n   x; y;\r\nend;\r\n"},
      {"an empty source stays empty", "", ""},
      {"a page break on its own line", "begin\nnull;\n\f\nnull;\nend;\n",
       "begin\n   null;\n\f\n   null;\nend;\n"},
      {"text after a page break goes on the next line", "begin\nnull;\fnull;\nend;\n",
       "begin\n   null;\f\n   null;\nend;\n"},
      {"a comment on the last line is written once", "x; -- end", "x; -- end\r\n"},
  };
  cnf_.case_modes = {CaseMode::lower, CaseMode::lower, CaseMode::lower, CaseMode::unchanged,
                     CaseMode::unchanged};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(format(c.in), c.out);
    EXPECT_TRUE(result_.structure_ok);
  }
}

// Three levels of 50 would be 150 columns, and the innermost line stops at 127. The "end;" after
// it is back at 100, so the limit cuts only the blanks written and not the level being tracked.
TEST_F(SorelFormatterTest, IndentationIsLimitedTo127Columns) {
  cnf_.indent_step = 50;
  EXPECT_EQ(format("begin\nbegin\nbegin\nx;\nend;\nend;\nend;\n"),
            "begin\n" + std::string(50, ' ') + "begin\n" + std::string(100, ' ') + "begin\n" +
                std::string(127, ' ') + "x;\n" + std::string(100, ' ') + "end;\n" +
                std::string(50, ' ') + "end;\nend;\n");
  // A negative step acts as no indentation, and the blanks already in front of "x;" are still
  // removed.
  cnf_.indent_step = -3;
  EXPECT_EQ(format("begin\n   x;\nend;\n"), "begin\nx;\nend;\n");
}

// A parenthesis still open at the end of the source fails the verdict just as an unbalanced block
// does. The text must be complete even then, because a run puts it in place of the source before
// it reports the error.
TEST_F(SorelFormatterTest, StructureErrorsAreDetectedAndTheTextStillWritten) {
  struct Case {
    const char* what;
    std::string in, out;
    bool ok;
  } cases[] = {
      {"last block not closed", "procedure P is\nbegin\nnull;\n",
       "procedure P is\nbegin\n   null;\n", false},
      {"a block end nothing opened", "x;\nend;\ny;\n", "x;\nend;\ny;\n", false},
      {"a parenthesis left open", "f (a,\nb;\n", "f (a,\n   b;\n", false},
      {"a minus sign after a keyword does not repeat it",
       "if -X > 0 then\nnull;\nend if;\nbegin -- go\nnull;\nend;\n",
       "if -X > 0 then\n   null;\nend if;\nbegin -- go\n   null;\nend;\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(format(c.in), c.out);
    EXPECT_EQ(result_.structure_ok, c.ok);
  }
}

TEST_F(SorelFormatterTest, LongLinesAreFormattedWhole) {
  // Words, strings and comments beyond any old line limit are recased and
  // counted as everywhere else; the line is never split.
  cnf_.case_modes = {CaseMode::lower, CaseMode::lower, CaseMode::upper, CaseMode::lower,
                     CaseMode::lower};
  const std::string padding(200, ' ');
  // The second source line opens one parenthesis inside one block, so the third gets 3 + 3 = 6
  // blanks. The "BEGIN null; END;" far along that line must still be counted as a balanced pair,
  // or the last "end;" would not return to column 0.
  const std::string in = "begin\nx :=" + padding + "Return_Interfaces.C_Strings (\"A\",\n" +
                         "b);" + padding + "BEGIN null; END; -- NOTE\nend;\n";
  const std::string out = "begin\n   X :=" + padding + "RETURN_INTERFACES.C_STRINGS (\"a\",\n" +
                          "      B);" + padding + "begin null; end; -- note\nend;\n";
  EXPECT_EQ(format(in), out);
  EXPECT_TRUE(result_.structure_ok);
}

TEST_F(SorelFormatterTest, NestingBeyondAnyRealSourceIsCopiedWithoutLoss) {
  std::string in;
  for (int i = 0; i < 3000; ++i) in += "begin\n";
  in += "   x := y; -- Still Here\n";
  for (int i = 0; i < 3000; ++i) in += "end;\n";
  const std::string out = format(in);
  EXPECT_FALSE(result_.structure_ok);
  // 3000 openings, one statement and 3000 ends make 6001 lines.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6001);
  // The statement keeps the three blanks it had in the source and the "end;" below it stands at
  // column 0, so both were copied as they were and not laid out at their depth.
  EXPECT_NE(out.find("\n   x := y; -- Still Here\nend;\n"), std::string::npos);
}

TEST_F(SorelFormatterTest, BinaryInputKeepsEveryPrintableByte) {
  std::string in;
  // 7919 is odd, so the products run through all 256 byte values before repeating, and 4096 bytes
  // hold each value 16 times.
  for (int i = 0; i < 4096; ++i) in.push_back(static_cast<char>((i * 7919 + 13) % 256));
  in += "\x1a" "after";
  const std::string out = format(in + "\x1a");
  std::string plain;
  for (char c : in) {
    // The cast matters where char is signed: bytes from 128 up would be negative there and be
    // dropped as control characters.
    if (c != '\n' && c != '\r' && c != '\f' && static_cast<unsigned char>(c) >= ' ') plain += c;
  }
  std::string kept;
  for (char c : out) {
    // Control characters other than line and page breaks are not filtered here, so one that
    // reached the output would fail the comparison.
    if (c != '\n' && c != '\r' && c != '\f' && c != ' ') kept += c;
  }
  std::string expected;
  for (char c : plain) {
    if (c != ' ') expected += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::string kept_lower;
  for (char c : kept) kept_lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(kept_lower, expected);  // every printable byte kept, in order
  // Finding "after" at the very end shows that the ^Z before it did not cut the text off and that
  // the final ^Z was not written. Either line end will do.
  EXPECT_TRUE(out.ends_with("after\r\n") || out.ends_with("after\n")) << out.substr(out.size() - 20);
}

}  // namespace
}  // namespace sorel
