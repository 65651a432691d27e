/*
 * Runs option texts through the parser and the option builder in one go and compares the result,
 * with the user's replies fed from a string and the messages caught in another.
 */
#include "quern/zparse.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quern {
namespace {

std::string option_for(const std::string& text, const std::string& input = "",
                       std::string* output = nullptr) {
  std::ostringstream out;
  Messages messages(out);
  std::istringstream in(input);
  std::string result = z_option_text(parse_z_items(text), messages, in);
  if (output) *output = out.str();
  return result;
}

TEST(ZParse, ItemsAndCommentValues) {
  struct Case {
    const char* text;
    const char* option;
  };
  // "-Z" with nothing after it means no, and an empty comment is left out along with its comma.
  const Case cases[] = {
      {"no", "no"},
      {"-Z", "no"},
      {"yes , no", "yes,no"},
      {"comment='a, b'", "comment='a, b'"},
      {"comment=\"it's\",no", "comment='it's',no"},
      {"comment \"q\"", "comment='q'"},
      {"comment=plain,yes", "comment='plain',yes"},
      {"comment=x", "comment='x'"},
      {"comment='a\\'b'", "comment='a'b'"},
      {"comment,no", "no"},
      {"comment", ""},
      {"comment=''", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(option_for(c.text), c.option) << c.text;
}

TEST(ZParse, UnknownItemIsReportedAndEndsTheText) {
  std::string out;
  // Parsing stops at bogus, so the no after it isn't reached.
  EXPECT_EQ(option_for("yes,bogus,no", "", &out), "yes");
  EXPECT_EQ(out, "quern: unknown -Z option 'bogus' (ignored)\n");
}

TEST(ZParse, AskPromptsUnlessNotInteractive) {
  std::string out;
  EXPECT_EQ(option_for("ask", "fixed the parser\n", &out), "comment='fixed the parser'");
  EXPECT_EQ(out, "comments? ");
  EXPECT_EQ(option_for("no,ask", "ignored\n", &out), "no");
  EXPECT_EQ(out, "");
  // The later yes turns prompting back on after no.
  EXPECT_EQ(option_for("no,yes,ask", "again\n", &out), "no,yes,comment='again'");
  // An empty reply or the end of the input adds no comment.
  EXPECT_EQ(option_for("ask", "\n"), "");
  EXPECT_EQ(option_for("ask", ""), "");
}

TEST(ZParse, DoubleQuotesInTheReplyAreRefused) {
  std::string out;
  EXPECT_EQ(option_for("ask", "say \"hi\"\ndon't\n", &out), "comment='don\\'t'");
  EXPECT_EQ(out,
            "comments? Sorry, but you can't use \"\" quote characters. Use '' quotes instead.\n"
            "comments? ");
}

TEST(ZParse, LongRepliesStayWithin255Characters) {
  std::string reply(300, 'a');
  // The quote at index 10 gains a backslash, which makes 256 characters and drops the last.
  reply[10] = '\'';
  std::string option = option_for("ask", reply + "\n");
  // The 9 characters before the text and the closing quote are taken off: 265 - 10 = 255.
  std::string text = option.substr(9, option.size() - 10);  // inside comment='...'
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(9, 3), "a\\'");
}

}  // namespace
}  // namespace quern
