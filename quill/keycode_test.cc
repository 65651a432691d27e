/*
 * Checks key_to_text and text_to_key against one table, each row in both directions, from a bare
 * control byte to Meta with an extended key, then a lower-case letter.
 */
#include "quill/keycode.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(QuillKeyCode, NotationBothWays) {
  const struct {
    uint16_t key;
    const char* text;
  } cases[] = {
      {0x0546, "^X^F"}, {0x0242, "M-B"},  {0x034B, "M-^K"}, {0x0850, "FNP"},
      {0x0A57, "M-FNW"}, {0x043F, "^X?"}, {0x007F, "\x7f"}, {0x015B, "^["},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_to_text(c.key), c.text);
    EXPECT_EQ(text_to_key(c.text), c.key) << c.text;
  }
  // Case is kept as written.
  EXPECT_EQ(text_to_key("M-a"), KEY_META | 'a');
}

}  // namespace
}  // namespace quill
