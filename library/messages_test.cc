/*
 * Checks directive expansion on its own through format_message(), then whole report lines and the
 * error flag through two sinks that share one stream.
 */
#include "library/messages.h"

#include <gtest/gtest.h>

#include <sstream>

namespace library {
namespace {

// The edge cases are a lone "%" at the end, an unknown directive kept with its "%", and "%%d",
// where the "d" is plain text after the escaped "%".
TEST(Messages, FormatDirectives) {
  struct Case {
    const char* format;
    const char* text;
    int32_t number;
    const char* expected;
  } cases[] = {
      {"%c", "", 65, "A"},        {"%x", "", 255, "FF"},      {"at 100%", "", 0, "at 100%"},
      {"%d", "", -5, "-5"},       {"%u", "", -1, "65535"},    {"%o", "", 8, "10"},
      {"%s!", "name", 0, "name!"}, {"%%d", "", 1, "%d"},      {"%q%", "", 0, "%q%"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_message(c.format, c.text, c.number), c.expected) << c.format;
}

TEST(Messages, ReportsArePrefixedLinesThatSetErrorSeen) {
  std::ostringstream out;
  Messages joram("joram", out);
  EXPECT_FALSE(joram.error_seen());
  joram.error("nothing to link");
  EXPECT_TRUE(joram.error_seen());
  joram.error_with_name("missing library", "..\\lib\\ada.lib");
  // The text itself holds "%s" and must come out unchanged, since inserted text is not scanned for
  // directives.
  joram.report("\"%s\" is not in the library", "50%s");
  Messages tallo("tallo", out);
  EXPECT_FALSE(tallo.error_seen());
  EXPECT_THROW(tallo.fatal_with_name("error reading file", "x"), StoreFatal);
  EXPECT_EQ(out.str(),
            "joram: nothing to link\n"
            "joram: missing library \"..\\lib\\ada.lib\"\n"
            "joram: \"50%s\" is not in the library\n"
            "tallo: error reading file \"x\"\n");
}

}  // namespace
}  // namespace library
