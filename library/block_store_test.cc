/*
 * Drives a BlockStore over a fake file system and a fake environment and compares file contents,
 * message text and the number of open files with what is expected. Updates in place follow one
 * order: open for update, close that reader, which keeps the file held, then open a writer under
 * the same name and close it. Write failures are injected by number, which also serves to count
 * writes. Lock waits go to a replaced waiter, so no test sleeps.
 */
#include "library/block_store.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/messages.h"

namespace library {
namespace {

class BlockStoreTest : public ::testing::Test {
 protected:
  // Each block gets its own letter, so a misplaced block shows in a comparison: blocks_of('a', 3)
  // is 512 bytes each of a, b and c.
  static std::string blocks_of(char first, int count) {
    std::string bytes;
    for (int n = 0; n < count; ++n) bytes += std::string(512, char(first + n));
    return bytes;
  }

  // Rewrites `name` in update mode with `bytes`; the number of writes it
  // took (counted by failing the nth write): one for the rollback file, when
  // anything changes, and one per block written.
  int update_writes(const std::string& name, const std::string& bytes) {
    // Kept because each round below may change the file and must start from the same bytes.
    std::string before = *fs.contents(name);
    // In round n the nth write fails. The first round without a message had fewer than n writes,
    // so the count is n - 1: with one changed block, rounds 1 and 2 report an error, round 3 is
    // silent and the result is 2.
    for (int n = 1;; ++n) {
      fs.put(name, before);
      out.str("");
      fs.fail_nth(dos::FakeFileSystem::Operation::write, n);
      BlockStore blocks(fs, env, messages);
      EXPECT_TRUE(blocks.open_block_update(name));
      blocks.read_byte();
      blocks.close_block_reader();
      // The closed update reader still holds the name, so this writer works in place instead of
      // creating a new file.
      EXPECT_TRUE(blocks.open_block_writer(name));
      blocks.write_bytes(bytes);
      blocks.close_block_writer();
      if (out.str().empty()) {
        // The fake file system outlives this helper; moving the failure far away keeps it from
        // hitting the caller's later writes.
        fs.fail_nth(dos::FakeFileSystem::Operation::write, 1000000);
        return n - 1;
      }
    }
  }

  std::ostringstream out;
  // Must stay below out, which it writes to: members are built in the order of declaration.
  Messages messages{"embry", out};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
};

TEST_F(BlockStoreTest, LockingIsOnForOnAndONOnly) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"ON", true}, {"on", true}, {"On", false}, {"yes", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    // Each case needs its own store because the setting is read once per store; a null value
    // leaves the variable unset.
    dos::FakeEnvironment e;
    if (c.value) e.set("KXLOCK", c.value);
    BlockStore blocks(fs, e, messages);
    EXPECT_EQ(blocks.locking_enabled(), c.on) << (c.value ? c.value : "unset");
  }
}

TEST_F(BlockStoreTest, UpdateRewritesOnlyTheBlocksThatDiffer) {
  std::string file = blocks_of('a', 3);
  fs.put("ada.lib", file);
  // With nothing to change, not even the rollback file is written.
  EXPECT_EQ(update_writes("ada.lib", file), 0);
  std::string changed_at_end = file;
  // Byte 1500 lies in the third block (1024 to 1535), so one block write follows the rollback
  // write.
  changed_at_end[1500] = 'z';
  EXPECT_EQ(update_writes("ada.lib", changed_at_end), 1 + 1);
  EXPECT_EQ(*fs.contents("ada.lib"), changed_at_end);
  fs.put("ada.lib", file);
  std::string changed_at_start = file;
  changed_at_start[3] = 'z';
  EXPECT_EQ(update_writes("ada.lib", changed_at_start), 1 + 1);
  EXPECT_EQ(*fs.contents("ada.lib"), changed_at_start);
  // The rollback file must be gone once the update is complete.
  EXPECT_EQ(fs.names(), std::vector<std::string>{"ada.lib"});
}

// The two bytes are padded with zeros to a full block; the blocks of b and c stay, since an update
// in place does not cut the file.
TEST_F(BlockStoreTest, ShorterRewriteInPlaceLeavesTheOldBlocksAfterIt) {
  fs.put("ada.lib", blocks_of('a', 3));
  BlockStore blocks(fs, env, messages);
  ASSERT_TRUE(blocks.open_block_update("ada.lib"));
  blocks.close_block_reader();
  ASSERT_TRUE(blocks.open_block_writer("ada.lib"));
  blocks.write_bytes("xy");
  blocks.close_block_writer();
  EXPECT_EQ(*fs.contents("ada.lib"), "xy" + std::string(510, '\0') + blocks_of('b', 2));
}

// By the count in update_writes, write 1 is the rollback file and writes 2 to 4 are blocks, so the
// failure comes with none, one or two blocks already changed.
TEST_F(BlockStoreTest, FailedUpdateWritePutsBackTheBlocksAlreadyWritten) {
  const std::string before = blocks_of('a', 3);
  for (int failing = 1; failing <= 4; ++failing) {
    fs.put("ada.lib", before);
    out.str("");
    BlockStore blocks(fs, env, messages);
    ASSERT_TRUE(blocks.open_block_update("ada.lib"));
    blocks.close_block_reader();
    ASSERT_TRUE(blocks.open_block_writer("ada.lib"));
    fs.fail_nth(dos::FakeFileSystem::Operation::write, failing);
    blocks.write_bytes(blocks_of('k', 4));  // every block changes, and the file grows
    blocks.close_block_writer();
    fs.fail_nth(dos::FakeFileSystem::Operation::write, 1000000);
    EXPECT_EQ(out.str(), "embry: error writing file \"ada.lib\"\n") << failing;
    EXPECT_EQ(*fs.contents("ada.lib"), before) << "failing write " << failing;
  }
}

// Nothing holds the name for update here, so the writer fills a separate new file; when a write
// fails, that file must vanish and the old one stay.
TEST_F(BlockStoreTest, FailedCreateWriteKeepsTheOldFile) {
  fs.put("ada.lib", "old contents");
  BlockStore blocks(fs, env, messages);
  ASSERT_TRUE(blocks.open_block_writer("ada.lib"));
  fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  blocks.write_bytes(std::string(600, 'n'));
  blocks.close_block_writer();
  EXPECT_EQ(out.str(), "embry: error writing file \"ada.lib\"\n");
  EXPECT_EQ(*fs.contents("ada.lib"), "old contents");
  EXPECT_EQ(fs.names().size(), 1u);
}

TEST_F(BlockStoreTest, EighthFileClosesTheNewestReaderWhichReopensOnDemand) {
  for (int n = 1; n <= 8; ++n) fs.put("f" + std::to_string(n), blocks_of(char('0' + n), 2));
  BlockStore blocks(fs, env, messages);
  for (int n = 1; n <= 7; ++n) {
    ASSERT_TRUE(blocks.open_block_reader("f" + std::to_string(n)));
    EXPECT_EQ(blocks.read_byte(), '0' + n);
  }
  EXPECT_EQ(blocks.open_file_count(), 7);
  // All seven places are taken, so f7, the newest reader, loses its handle but keeps its channel.
  ASSERT_TRUE(blocks.open_block_reader("f8"));
  EXPECT_EQ(blocks.open_file_count(), 7);
  EXPECT_EQ(blocks.read_byte(), '8');
  blocks.close_block_reader();
  EXPECT_EQ(blocks.open_file_count(), 6);
  // f7 was closed to make room; its channel reads on into block 1.
  for (int n = 1; n < 512; ++n) blocks.read_byte();
  // One byte was read before the pool filled and 511 just now, so this is the first byte of f7's
  // second block, '7' + 1. Loading that block reopens the file.
  EXPECT_EQ(blocks.read_byte(), '8');
  EXPECT_EQ(blocks.open_file_count(), 7);
  for (int n = 7; n >= 1; --n) blocks.close_block_reader();
  EXPECT_EQ(blocks.open_file_count(), 0);
}

// Files held for update cannot be closed to make room, unlike readers, so the eighth open fails
// with false.
TEST_F(BlockStoreTest, NoRoomWhenSevenFilesAreHeldForUpdate) {
  BlockStore blocks(fs, env, messages);
  for (int n = 1; n <= 7; ++n) {
    fs.put("u" + std::to_string(n), "x");
    ASSERT_TRUE(blocks.open_block_update("u" + std::to_string(n)));
  }
  fs.put("r", "x");
  EXPECT_FALSE(blocks.open_block_reader("r"));
}

TEST_F(BlockStoreTest, AccessDeniedWaitsWithGrowingDelaysUntilTheFileIsFree) {
  env.set("KXLOCK", "ON");
  fs.put("ada.lib", "x");
  auto holder = fs.open("ada.lib", dos::Access::read_write, dos::Sharing::deny_read_write);
  ASSERT_TRUE(holder.ok());
  BlockStore blocks(fs, env, messages);
  std::vector<int> waits;
  blocks.set_waiter([&](int seconds) {
    waits.push_back(seconds);
    // The sixth wait releases the other handle, so the next attempt succeeds.
    if (waits.size() == 6) holder.value().reset();
  });
  ASSERT_TRUE(blocks.open_block_reader("ada.lib"));
  // The delay doubles from 1 to 16 seconds and then starts again at 1.
  EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 1}));
  std::string line = "...waiting for access to file \"ada.lib\"\n";
  std::string six;
  for (int n = 0; n < 6; ++n) six += line;
  EXPECT_EQ(out.str(), six);
  // Waiting is reported but must not count as an error.
  EXPECT_FALSE(messages.error_seen());
}

TEST_F(BlockStoreTest, AccessThatNoWaitCanGiveFailsAtOnce) {
  fs.make_directory("sub");
  for (const char* lock : {"ON", ""}) {
    env.set("KXLOCK", lock);
    BlockStore blocks(fs, env, messages);
    // A directory never becomes free, so a wait here would never end; the test fails if one is
    // tried.
    blocks.set_waiter([](int) { FAIL() << "waited for a directory"; });
    EXPECT_FALSE(blocks.open_block_reader("sub"));
    EXPECT_FALSE(blocks.open_block_update("sub"));
  }
  EXPECT_EQ(out.str(), "");
}

// Another handle denies all access, yet without KXLOCK the update opens at once and without a
// wait.
TEST_F(BlockStoreTest, WithoutLockingNoSharingModeIsAsked) {
  fs.put("ada.lib", "x");
  auto holder = fs.open("ada.lib", dos::Access::read_write, dos::Sharing::deny_read_write);
  ASSERT_TRUE(holder.ok());
  BlockStore blocks(fs, env, messages);
  blocks.set_waiter([](int) { FAIL() << "waited"; });
  EXPECT_TRUE(blocks.open_block_update("ada.lib"));
}

// Failure shows only in the result: no message is written and no channel is left to close.
TEST_F(BlockStoreTest, MissingFileIsAQuietFailure) {
  BlockStore blocks(fs, env, messages);
  EXPECT_FALSE(blocks.open_block_reader("nothing.lib"));
  EXPECT_FALSE(blocks.open_block_update("nothing.lib"));
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(blocks.has_channel());
}

}  // namespace
}  // namespace library
