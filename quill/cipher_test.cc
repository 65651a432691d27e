/*
 * Checks the stream cipher on whole strings, starting each run from a reset state, because
 * deciphering works only when it repeats the state sequence of the enciphering.
 */
#include "quill/cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace quill {
namespace {

std::string run(std::string text) {
  Cipher c;
  c.reset();
  c.run(text.data(), text.size());
  return text;
}

TEST(QuillCipher, SameRunDeciphers) {
  // The space after \xe9 ends the hex escape; without it the e of "end" would be read as another
  // digit.
  const std::string plain = "Hello, World!\t~ \x01\x7f\xe9 end";
  const std::string enciphered = run(plain);
  EXPECT_NE(enciphered, plain);
  EXPECT_EQ(run(enciphered), plain);
}

TEST(QuillCipher, PrintableStaysPrintableAndOthersPassUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string out = run(all);
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (i < 32 || i > 126) {
      EXPECT_EQ(c, i);
    } else {
      EXPECT_GE(c, 32);
      EXPECT_LE(c, 126);
    }
  }
}

TEST(QuillCipher, StateRunsOnSoRepeatedTextDiffers) {
  const std::string out = run("same line|same line");
  EXPECT_NE(out.substr(0, 9), out.substr(10, 9));
}

}  // namespace
}  // namespace quill
