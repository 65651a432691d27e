/*
 * Checks the rollback record from both sides: encoding and decoding it, whole and damaged in
 * several ways, then putting saved blocks back into a file held by a fake file system.
 */
#include "library/rollback.h"

#include <gtest/gtest.h>

#include "dos/files.h"

namespace library {
namespace {

TEST(Rollback, ReadsBackWhatWasWrittenAndKnowsAFileCutShort) {
  Rollback saved;
  saved.length = 1300;
  // Block 2 starts at 1024 and holds 276 bytes, which ends at the length 1300; block 3 lies past
  // that end and is empty.
  saved.blocks = {{0, std::string(512, 'a')}, {2, std::string(276, 'c')}, {3, ""}};
  const std::string bytes = encode_rollback(saved);
  Rollback read;
  ASSERT_EQ(decode_rollback(bytes, read), RollbackFile::complete);
  EXPECT_EQ(read.length, 1300);
  ASSERT_EQ(read.blocks.size(), 3u);
  EXPECT_EQ(read.blocks[1].block, 2);
  EXPECT_EQ(read.blocks[1].bytes, std::string(276, 'c'));
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(decode_rollback(bytes.substr(0, cut), read), RollbackFile::cut_short) << cut;
  std::string damaged = bytes;
  // Byte 40 lies among the 'a's, which start at 26 (20 bytes of head, 6 for the block), so just
  // the checksum can tell.
  damaged[40] ^= 1;
  EXPECT_EQ(decode_rollback(damaged, read), RollbackFile::cut_short);
  EXPECT_EQ(decode_rollback("a user's own file", read), RollbackFile::foreign);
  EXPECT_EQ(rollback_name("C:\\WORK\\ada.lib"), "C:\\WORK\\ada.lib-rollback");
}

TEST(Rollback, PutsTheSavedBlocksBackAndTheOldLength) {
  dos::FakeFileSystem fs;
  fs.put("ada.lib", std::string(1024, 'n') + std::string(600, 'x'));
  Rollback saved;
  saved.length = 700;
  saved.blocks = {{0, std::string(512, 'o')}, {1, std::string(188, 'p')}, {2, ""}};
  auto file = fs.open("ada.lib", dos::Access::read_write);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(put_back(**file, saved), dos::DosError::none);
  (*file)->close();
  EXPECT_EQ(*fs.contents("ada.lib"), std::string(512, 'o') + std::string(188, 'p'));
}

}  // namespace
}  // namespace library
