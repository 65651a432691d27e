#include "library/format.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"
#include "library/test_support.h"

namespace library {
namespace {

using testing::hex;
using testing::unhex;

TEST(IntegerEncoding, WritesAndReadsEveryWidth) {
  struct Case {
    int32_t value;
    const char* bytes;
  } cases[] = {
      {0, "00"},          {127, "7F"},          {128, "82 00 80"},       {200, "82 00 C8"},
      {-1, "81 FF"},      {-128, "81 80"},      {-129, "82 FF 7F"},      {32767, "82 7F FF"},
      {-32768, "82 80 00"}, {65535, "83 00 FF FF"}, {0x7F7F8080, "84 7F 7F 80 80"},
      {INT32_MIN, "84 80 00 00 00"}, {INT32_MAX, "84 7F FF FF FF"},
  };
  for (const Case& c : cases) {
    std::string out;
    encode_integer(out, c.value);
    EXPECT_EQ(hex(out), c.bytes) << c.value;

    dos::FakeFileSystem fs;
    dos::FakeEnvironment env;
    fs.put("x", unhex(c.bytes));
    BlockStore blocks(fs, env);
    ASSERT_TRUE(blocks.open_block_reader("x"));
    EXPECT_EQ(blocks.read_integer(), c.value) << c.bytes;
    blocks.close_block_reader();
  }
}

TEST(StringEncoding, EmptyIsOneByteAndLongestRoundTrips) {
  std::string out;
  encode_string(out, "");
  EXPECT_EQ(hex(out), "00");
  std::string longest(255, 'q');
  longest[0] = 'a';
  out.clear();
  encode_string(out, longest);
  ASSERT_EQ(out.size(), 256u);
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  fs.put("x", out);
  BlockStore blocks(fs, env);
  ASSERT_TRUE(blocks.open_block_reader("x"));
  EXPECT_EQ(blocks.read_string(), longest);
  blocks.close_block_reader();
}

}  // namespace
}  // namespace library
