/*
 * Runs both waits on ordinary files standing in for the terminal: the prompt is appended at the
 * end, while the reply is read from the start through a descriptor of its own.
 */
#include "dos/pause.h"

#include <gtest/gtest.h>

#include "dos/testing.h"

namespace dos {
namespace {

TEST(PauseTest, WritesThePromptAndReturnsAtTheLineEnd) {
  testing::TempDir dir;
  dir.write("tty", "typed\n");
  wait_for_return_on_terminal(" press <return>", dir.file("tty"));
  EXPECT_EQ(dir.read("tty"), "typed\n press <return>");
}

TEST(PauseTest, AnyKeyEndsTheWaitForAKey) {
  testing::TempDir dir;
  // An ordinary file has no terminal settings, so the wait takes one byte, "x", and ends.
  dir.write("tty", "xyz\n");
  wait_for_key_on_terminal("[End]", dir.file("tty"));
  EXPECT_EQ(dir.read("tty"), "xyz\n[End]");
  wait_for_key_on_terminal("x", dir.file("none"));  // no terminal: at once
}

TEST(PauseTest, ReturnsAtOnceWithoutATerminal) {
  testing::TempDir dir;
  wait_for_return_on_terminal("prompt", dir.file("none"));
  dir.write("empty", "");
  wait_for_return_on_terminal("x", dir.file("empty"));  // input ends at once
  EXPECT_EQ(dir.read("empty"), "x");
}

}  // namespace
}  // namespace dos
