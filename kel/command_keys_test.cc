#include "kel/command_keys.h"

#include <gtest/gtest.h>

#include "kel/test_support.h"

namespace kel {
namespace {

TEST(CommandKeysTest, KeysMapToCommands) {
  struct Case {
    const char* keys;
    int code;
  } cases[] = {
      {"<Up>", 0},
      {"<C-k>", 0},
      {"<Left>", 1},
      {"<BS>", 1},
      {"<Down>", 2},
      {"<C-j>", 2},
      {"<Right>", 3},
      {"<C-l>", 3},
      {"<Tab>", 4},
      {"<PgDn>", 5},
      {"n", 5},
      {"<PgUp>", 6},
      {"P", 6},
      {"<Enter>", 7},
      {" ", 8},
      {"<Del>", 10},
      {"d", 10},
      {"<Ins>", 11},
      {"i", 11},
      {"<End>", 12},
      {"e", 12},
      {"<Esc><Esc>a", 13},
      {"<Esc><Esc>C", 14},
      {"<Esc><Esc>d", 15},
      {"<Esc><Esc>E", 16},
      {"<Esc><Esc>f", 17},
      {"<Esc><Esc>L", 18},
      {"<Esc><Esc>m", 19},
      {"<Esc><Esc>O", 20},
      {"<Esc><Esc>p", 21},
      {"<Esc><Esc>R", 22},
      {"<Esc><Esc>s", 23},
      {"<Esc><Esc>T", 24},
      {"<Esc><Esc>u", 25},
      {"<Esc><Esc>V", 26},
      {"<Esc><Esc>w", 27},
      {"?", 28},
      // Ignored keys before the command: other letters, Esc and one key,
      // Esc Esc and a letter without a command, extended keys without one.
      {"xZ<F1><Home>1", 28},
      {"<Esc>e?", 28},
      {"<Esc><Down>?", 28},
      {"<Esc><Esc>b?", 28},
      {"<Esc><Esc><Up>?", 28},
  };
  for (const auto& c : cases) {
    std::string script = c.keys;
    if (script.back() != '?' || c.code != 28) script += "?";  // something to stop at
    testing::RecordingTty tty(script);
    EXPECT_EQ(read_command(tty), c.code) << c.keys;
  }
}

}  // namespace
}  // namespace kel
