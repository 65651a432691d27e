/*
 * Exercises the stamp index mostly by round trips: one StampIndex records or loads entries, its
 * text() is loaded into another, and find() there shows what survived. The text holds just the
 * entries found or recorded since load, so a find() also decides what is written back.
 * two_entries() supplies the intact text that several tests reload, cut or damage.
 */
#include "gnat/stamp_index.h"

#include <gtest/gtest.h>

#include <limits>

namespace gnat {
namespace {

const dos::FileIdentity kFirst{1263, 1797893026731376891, 1797893026731376891, 11420833};
const dos::FileIdentity kSecond{551, 1797893026000000000, 1797893027455376910, 11421025};

// Ids are numbers within one index, so they are turned into file@stamp before being compared.
std::vector<std::string> files_of(const StampIndex& index, const StampIndex::StampIds& ids) {
  std::vector<std::string> files;
  for (uint32_t id : ids) files.push_back(index.stamp(id).file + "@" + index.stamp(id).stamp);
  return files;
}

// An index of two .ali files that share a stamp.
std::string two_entries() {
  StampIndex index;
  index.load("");
  index.record("u1.ali", kFirst, {{"u0.ads", "20200101100000"}, {"u1.adb", "20261221224358"}});
  index.record("kxcheck\\u2.ali", kSecond, {{"u0.ads", "20200101100000"}});
  return index.text();
}

TEST(StampIndex, AnEntryCountsOnlyForTheIdentityRecorded) {
  StampIndex index;
  index.load(two_entries());
  const StampIndex::StampIds* first = index.find("u1.ali", kFirst);
  ASSERT_TRUE(first);
  EXPECT_EQ(files_of(index, *first), (std::vector<std::string>{"u0.ads@20200101100000", "u1.adb@20261221224358"}));
  const StampIndex::StampIds* second = index.find("kxcheck\\u2.ali", kSecond);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->front(), first->front());  // one stamp, checked once
  // Found again as it was read: nothing to write.
  EXPECT_FALSE(index.changed());
  EXPECT_EQ(index.text(), two_entries());

  for (dos::FileIdentity other :
       {kSecond, dos::FileIdentity{kFirst.size, kFirst.modified, kFirst.changed + 1, kFirst.serial},
        dos::FileIdentity{kFirst.size, kFirst.modified, kFirst.changed, kFirst.serial + 1}})
    EXPECT_FALSE(index.find("u1.ali", other));
  EXPECT_FALSE(index.find("u3.ali", kFirst));
}

TEST(StampIndex, WrittenBackAreTheEntriesFoundOrRecorded) {
  StampIndex index;
  index.load(two_entries());
  ASSERT_TRUE(index.find("u1.ali", kFirst));
  // A repeated find must not count twice: two kept of two entries would make changed() false
  // although u2.ali is dropped.
  ASSERT_TRUE(index.find("u1.ali", kFirst));
  // u2.ali not looked at (its unit gone from the library, or recompiled).
  EXPECT_TRUE(index.changed());
  StampIndex again;
  again.load(index.text());
  EXPECT_TRUE(again.find("u1.ali", kFirst));
  EXPECT_FALSE(again.find("kxcheck\\u2.ali", kSecond));

  // An .ali read anew without an identity to record drops its old entry.
  StampIndex reread;
  reread.load(two_entries());
  reread.find("kxcheck\\u2.ali", kSecond);
  StampIndex::StampIds ids = reread.record("u1.ali", std::nullopt, {{"u1.adb", "20261221230000"}});
  EXPECT_EQ(files_of(reread, ids), (std::vector<std::string>{"u1.adb@20261221230000"}));
  // One entry is left and it is kept, so the counts agree; the erase itself has to report the
  // change.
  EXPECT_TRUE(reread.changed());
  again.load(reread.text());
  EXPECT_FALSE(again.find("u1.ali", kFirst));
  EXPECT_TRUE(again.find("kxcheck\\u2.ali", kSecond));
}

TEST(StampIndex, AnythingButAnIntactIndexIsEmpty) {
  const std::string good = two_entries();
  auto empty_after = [](const std::string& text) {
    StampIndex index;
    index.load(text);
    return !index.find("u1.ali", kFirst) && !index.find("kxcheck\\u2.ali", kSecond);
  };
  // Without this, the checks below would also pass if load rejected everything.
  ASSERT_FALSE(empty_after(good));
  // Cut short anywhere, or any one byte changed.
  for (size_t length = 0; length < good.size(); ++length) EXPECT_TRUE(empty_after(good.substr(0, length))) << length;
  for (size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x04);
    EXPECT_TRUE(empty_after(bad)) << at;
  }
  // The text must stop right after the checksum line, so even a well-formed record behind it
  // spoils the whole index.
  EXPECT_TRUE(empty_after(good + "A\tu9.ali\t1\t2\t3\t4\t0\n"));
  // Another version, with its own checksum right.
  std::string version = "kxstamps 2" + good.substr(good.find('\n'), good.rfind("end\t") - good.find('\n'));
  StampIndex index;
  index.load(version);
  EXPECT_TRUE(empty_after(index.text().replace(0, 10, "kxstamps 2")));
}

TEST(StampIndex, NamesThatCannotBeWrittenAreNotRecorded) {
  StampIndex index;
  index.load("");
  // A tab would split the field and a newline the record, so such an entry is left out while the
  // others are still written.
  index.record("odd\tname.ali", kFirst, {{"u0.ads", "20200101100000"}});
  index.record("u1.ali", kFirst, {{"u\n0.ads", "20200101100000"}});
  index.record("u2.ali", kSecond, {});
  StampIndex again;
  again.load(index.text());
  EXPECT_FALSE(again.find("odd\tname.ali", kFirst));
  EXPECT_FALSE(again.find("u1.ali", kFirst));
  const StampIndex::StampIds* none = again.find("u2.ali", kSecond);
  // A known .ali without stamps gives a pointer to an empty list; null means not recorded.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(StampIndex, IdentitiesOfEveryRangeComeBackWhole) {
  // The least int64_t and the greatest uint64_t both take 20 characters, the room text() reserves
  // for a number.
  constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
  for (const dos::FileIdentity& identity :
       {dos::FileIdentity{kLeast, kLeast, kLeast, ~uint64_t{0}}, dos::FileIdentity{0, -1, 0, 0}}) {
    StampIndex index;
    index.load("");
    index.record("w.ali", identity, {});
    StampIndex again;
    again.load(index.text());
    EXPECT_TRUE(again.find("w.ali", identity));
  }
}

TEST(StampIndex, OnlyIdentitiesOlderThanTheChangeClockAreSettled) {
  EXPECT_TRUE(StampIndex::settled(kFirst, kFirst.changed + 1));
  // Equal times are not enough: a later change within the same clock reading could leave the same
  // identity.
  EXPECT_FALSE(StampIndex::settled(kFirst, kFirst.changed));
  EXPECT_FALSE(StampIndex::settled(kFirst, std::nullopt));
}

}  // namespace
}  // namespace gnat
