/*
 * Checks the library file format from both sides: hand-spelled bytes are read, and libraries built
 * in memory are written and compared byte for byte. The integer and string tests go straight to a
 * BlockStore over a fake file system, opening its block reader before the reads and closing it
 * after them. The record tests chain codes, integers and strings in file order with testing::Bytes
 * and mostly hand the result to a Store through ReadTest::load(). That fixture collects messages
 * in a string stream, so the exact text a damaged file gives can be compared.
 */
#include "library/format.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "library/messages.h"
#include "library/test_support.h"

namespace library {
namespace {

using testing::hex;
using testing::unhex;

// Values 0 to 127 are their own single byte. Otherwise the first byte is 80 hex plus the number of
// bytes that follow, high byte first in two's complement, and the writer uses the fewest that keep
// the sign. So 128 becomes 82 00 80, because 81 80 already means -128, and 65535 needs a third
// byte to stay positive.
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
    Messages messages("test", std::cout);
    // The reader gets the listed bytes rather than `out`, so a mistake in the writer can neither
    // hide nor cause a failure in the reads below.
    fs.put("x", unhex(c.bytes));
    BlockStore blocks(fs, env, messages);
    ASSERT_TRUE(blocks.open_block_reader("x"));
    EXPECT_EQ(blocks.read_integer(), c.value) << c.bytes;
    blocks.close_block_reader();
  }
}

// An integer or string reads the same wherever it lies in its block,
// across a block's end too; forms no writer makes read as they always did.
TEST(IntegerEncoding, ReadsTheSameAtEveryPlaceInABlock) {
  struct Case {
    const char* bytes;
    int32_t value;
  } cases[] = {{"7F", 127},      {"81 FF", -1},    {"82 00 C8", 200}, {"84 7F 7F 80 80", 0x7F7F8080},
               {"80 05", 5},     {"80 FF", -1},    {"85 01 02 03 04 05", 0x02030405}};
  for (const Case& c : cases) {
    // The longest form here has six bytes. At kBlockSize - 6 it ends exactly with the block, at
    // kBlockSize - 7 one byte is left for the string's length, and from kBlockSize - 5 on the
    // integer itself is split.
    for (int offset : {0, 1, kBlockSize - 7, kBlockSize - 6, kBlockSize - 5, kBlockSize - 4, kBlockSize - 3,
                       kBlockSize - 2, kBlockSize - 1}) {
      dos::FakeFileSystem fs;
      dos::FakeEnvironment env;
      Messages messages("test", std::cout);
      // The string and the 7 after the integer show that it consumed exactly its own bytes. The
      // literal is in pieces because a hex escape takes in every hex digit that follows, so
      // "\x03abc" would be one escape.
      std::string text = std::string(size_t(offset), '\0') + unhex(c.bytes) + std::string("\x03" "abc" "\x07");
      fs.put("x", text);
      BlockStore blocks(fs, env, messages);
      ASSERT_TRUE(blocks.open_block_reader("x"));
      // Each zero byte is a whole integer of value 0, so this moves the reader to `offset` one
      // byte at a time, through the same calls a real file would use.
      for (int i = 0; i < offset; ++i) ASSERT_EQ(blocks.read_integer(), 0);
      EXPECT_EQ(blocks.read_integer(), c.value) << c.bytes << " at " << offset;
      EXPECT_EQ(blocks.read_string(), "abc") << c.bytes << " at " << offset;
      EXPECT_EQ(blocks.read_integer(), 7) << c.bytes << " at " << offset;
      blocks.close_block_reader();
    }
  }
}

TEST(StringEncoding, EmptyIsOneByteAndLongestRoundTrips) {
  std::string out;
  encode_string(out, "");
  EXPECT_EQ(hex(out), "00");
  std::string longest(255, 'q');
  // A first character unlike the rest makes a lost or shifted start visible, which a run of equal
  // letters would show only by its length.
  longest[0] = 'a';
  out.clear();
  encode_string(out, longest);
  // One length byte and 255 characters: 255 is the largest length that byte can hold.
  ASSERT_EQ(out.size(), 256u);
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  Messages messages("test", std::cout);
  fs.put("x", out);
  BlockStore blocks(fs, env, messages);
  ASSERT_TRUE(blocks.open_block_reader("x"));
  EXPECT_EQ(blocks.read_string(), longest);
  blocks.close_block_reader();
}

}  // namespace
}  // namespace library

namespace library {
namespace {

using testing::Bytes;

// Holds what a Store needs and replaces the store on each load(). Unit pointers and references
// taken from `store` must be fetched again after another load().
class ReadTest : public ::testing::Test {
 protected:
  // Opens `bytes` as ada.lib without links; false when a fatal error ended
  // the load.
  bool load(const std::string& bytes) {
    // Drops the text of an earlier load, so that a test with several loads compares the messages
    // of the latest one alone.
    out.str("");
    fs.put("ada.lib", bytes);
    store = std::make_unique<Store>(fs, env, messages);
    try {
      // A plain false from open_library() fails the test here; only StoreFatal makes load() return
      // false. Any other exception passes through and fails the test too.
      EXPECT_TRUE(store->open_library("", {.without_links = true}));
      return true;
    } catch (const StoreFatal&) {
      return false;
    }
  }

  std::ostringstream out;
  // Built on `out`, so it has to be declared after it. `store` comes last and is therefore
  // destroyed first, while everything passed to its constructor still exists.
  Messages messages{"tallo", out};
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  std::unique_ptr<Store> store;
};

TEST_F(ReadTest, SmallestFileIsWhatTheWriterGivesForAnEmptyLibrary) {
  Store empty(fs, env, messages);
  LibraryHeader header;
  // These stamps and created_by must agree with what Bytes::header(11) puts in the expected bytes,
  // or the comparison below fails.
  header.created = header.locked_on = DateStamp{100, 0, 0};
  header.updated = DateStamp{200, 0, 0};
  header.created_by = 0;
  empty.create_library("", header);
  empty.write_library(true);
  std::string file = *fs.contents("ada.lib");
  // The five end codes close the symbol table, the user list, the reference table, the obsolete
  // table and the file, in that order. Zeros then fill the block up to 512 bytes.
  std::string expected = Bytes().header(11).out + unhex("07 07 07 07 07");
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(hex(file.substr(0, 7)), "00 84 7F 7F 80 80 0B");
  EXPECT_EQ(hex(file.substr(0, expected.size())), hex(expected));
  EXPECT_EQ(file.find_first_not_of('\0', expected.size()), std::string::npos);
}

// A version 9 file has no user list, so the links follow the symbol table directly. Fields it
// lacks are filled in while reading, and writing the store back turns it into version 11.
TEST_F(ReadTest, Version9FillsTheMissingFieldsAndDerivesBodyIsSpec) {
  Bytes b;
  b.header(9);
  // p: subprogram with a body entered with it; q: one entered later;
  // r: a package with a body entered with it.
  b.i(CODE_UNIT).unit(9, 1, "p", KIND_SUBPROGRAM).i(CODE_END).i(CODE_BODY).body(9).i(CODE_END).i(CODE_END);
  b.i(CODE_UNIT).unit(9, 2, "q", KIND_SUBPROGRAM).i(CODE_END).i(CODE_BODY).body(9, 301).i(CODE_END).i(CODE_END);
  b.i(CODE_UNIT).unit(9, 3, "r", KIND_PACKAGE).i(CODE_END).i(CODE_BODY).body(9).i(CODE_END).i(CODE_END);
  b.i(CODE_END);                                         // no user list in version 9
  b.i(CODE_LINK).s("..\\base\\").s("ada.lib").i(CODE_END);  // links
  b.i(CODE_END).i(CODE_END);
  ASSERT_TRUE(load(b.out));
  EXPECT_EQ(out.str(), "");
  const LibraryHeader& h = store->main_header();
  EXPECT_EQ(h.version, 9);
  EXPECT_EQ(h.updated, (DateStamp{200, 0, 0}));
  // The created and locked_on stamps are taken from updated, here 200, and created_by becomes 1.
  EXPECT_EQ(h.created, h.updated);
  EXPECT_EQ(h.locked_on, h.updated);
  EXPECT_EQ(h.created_by, 1);
  EXPECT_EQ(h.updated_by, 0);
  EXPECT_FALSE(h.locked);
  EXPECT_EQ(store->link_list().size(), 1u);
  LoadedLibrary& lib = *store->main_library();
  // It takes both a subprogram and a body entered with its unit: p meets both, q's body has the
  // later stamp 301, and r is a package.
  EXPECT_TRUE(lib.find_unit("p")->body_is_spec);
  EXPECT_FALSE(lib.find_unit("q")->body_is_spec);
  EXPECT_FALSE(lib.find_unit("r")->body_is_spec);
  EXPECT_EQ(lib.find_unit("p")->host_body_file_name, "p.obj");

  // Written back it is a complete version 11 file that reads the same.
  store->write_library(true);
  // Copied, because load() puts a new file under the same name. It also destroys the store that
  // `h` and `lib` came from, so the checks after it ask the new store.
  std::string written = *fs.contents("ada.lib");
  EXPECT_EQ(hex(written.substr(0, 7)), "00 84 7F 7F 80 80 0B");
  ASSERT_TRUE(load(written));
  EXPECT_EQ(store->main_header().created_by, 1);
  EXPECT_TRUE(store->main_library()->find_unit("p")->body_is_spec);
  EXPECT_EQ(store->main_library()->find_unit("q")->host_body_file_name, "q.obj");
  EXPECT_EQ(store->link_list().size(), 1u);
}

TEST_F(ReadTest, Version10ReadsUsersAndVersion12ReadsAsVersion11) {
  Bytes v10;
  v10.header(10).i(CODE_UNIT).unit(10, 1, "p").i(CODE_END).i(CODE_END).i(CODE_END);
  v10.i(CODE_USER).i(3).i(65535).s("ann").i(7).s("dev").i(CODE_END);
  v10.i(CODE_END).i(CODE_END).i(CODE_END);
  ASSERT_TRUE(load(v10.out));
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(store->main_library()->user_list.size(), 1u);
  // The 65535 in the file is read into 16 bits and so comes back as -1.
  EXPECT_EQ(store->main_library()->user_list[0], (UserEntry{3, -1, "ann", 7, "dev"}));

  Bytes v12;
  v12.header(12).i(CODE_UNIT).unit(11, 1, "p").i(CODE_END).i(CODE_END).i(CODE_END);
  v12.i(CODE_END).i(CODE_END).i(CODE_END).i(CODE_END);
  ASSERT_TRUE(load(v12.out));
  EXPECT_EQ(out.str(), "");
  // The header keeps the version found in the file, although the records are read as version 11.
  EXPECT_EQ(store->main_header().version, 12);
  ASSERT_NE(store->main_library()->find_unit("p"), nullptr);
}

TEST_F(ReadTest, NotALibraryAndOldVersionsAreFatal) {
  EXPECT_FALSE(load("hello"));
  EXPECT_EQ(out.str(), "tallo: not a library file \"ada.lib\"\n");
  // The first code is right but the magic is one too high, 7F7F8081 instead of 7F7F8080. The text
  // before it already fails at its first byte.
  EXPECT_FALSE(load(unhex("00 84 7F 7F 80 81")));
  EXPECT_EQ(out.str(), "tallo: not a library file \"ada.lib\"\n");
  EXPECT_FALSE(load(Bytes().header(8).out));
  EXPECT_EQ(out.str(), "tallo: wrong version in library \"ada.lib\"\n");
}

// Each wrong code stands where an end code or a proper entry belongs, and the rest of the file
// stays in step, so one fault must not set off messages further on. The wrong dependency target
// gives two messages because the same code is then taken as the end of the list; just two end
// codes follow it, for the missing body and the symbol table.
TEST_F(ReadTest, DamagedRecordsAreReportedAndReadingGoesOn) {
  const std::string tail = Bytes().i(CODE_END).i(CODE_END).i(CODE_END).i(CODE_END).out;  // users .. end
  // Leaves the unit open right after its fixed fields, so that each case goes on with dependencies
  // or an end code.
  auto unit_p = [] { return Bytes().i(CODE_UNIT).unit(11, 1, "p"); };
  struct Case {
    const char* what;
    std::string symbol_table;  // after the header, through the symbol table's end
    std::string rest;          // user list onwards
    const char* messages;
  } cases[] = {
      {"reference to a missing unit in the symbol table", Bytes().i(CODE_UNIT_REF).i(9).i(CODE_END).out, tail,
       "tallo: bad library, reference to missing library unit\n"},
      {"reference to a missing unit as a dependency",
       unit_p().i(CODE_DEPENDENCY).i(0).i(CODE_UNIT_REF).i(9).i(CODE_END).i(CODE_END).i(CODE_END).out, tail,
       "tallo: bad library, reference to missing library unit\ntallo: bad library, missing dependency\n"},
      {"dependency target of the wrong kind",
       unit_p().i(CODE_DEPENDENCY).i(0).i(CODE_LINK).i(CODE_END).i(CODE_END).out, tail,
       "tallo: bad library, dependency reference\ntallo: bad library, wrong code ends dependency list\n"},
      {"body code of the wrong kind", unit_p().i(CODE_END).i(CODE_LINK).i(CODE_END).out, tail,
       "tallo: bad library, wrong code for missing body\n"},
      {"subunit list ended wrongly",
       unit_p().i(CODE_END).i(CODE_BODY).body(11).i(CODE_END).i(CODE_LINK).i(CODE_END).out, tail,
       "tallo: bad library, wrong code ends subunit list\n"},
      {"symbol table ended wrongly", unit_p().i(CODE_END).i(CODE_END).i(CODE_LINK).out, tail,
       "tallo: bad library, wrong code at end of library symbol table\n"},
      {"user list ended wrongly", Bytes().i(CODE_END).out,
       Bytes().i(CODE_LINK).i(CODE_END).i(CODE_END).i(CODE_END).out,
       "tallo: bad library, wrong code at end of user list\n"},
      {"reference table ended wrongly", Bytes().i(CODE_END).out,
       Bytes().i(CODE_END).i(CODE_USER).i(CODE_END).i(CODE_END).out,
       "tallo: bad library, wrong code at end of library reference table\n"},
      {"obsolete table ended wrongly", Bytes().i(CODE_END).out,
       Bytes().i(CODE_END).i(CODE_END).i(CODE_USER).i(CODE_END).out,
       "tallo: bad library, wrong code at end of obsolete symbol table\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(Bytes().header(11).out + c.symbol_table + c.rest)) << c.what;
    EXPECT_EQ(out.str(), c.messages) << c.what;
    EXPECT_TRUE(messages.error_seen()) << c.what;
  }
}

// All of these must end in StoreFatal. The count 7FFFFFFF has to run into the end of the file like
// any cut-off record; an allocation failure from trusting it would escape load() and fail the
// test.
TEST_F(ReadTest, BadInputEndsWithAMessageNotACrash) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* messages;
  } cases[] = {
      {"entry code out of range", Bytes().header(11).i(12).out,
       "tallo: bad library; library entry code out of range\n"},
      {"file ends inside a unit", Bytes().header(11).i(CODE_UNIT).i(1).out.append(600, char(1)),
       "tallo: error reading file \"ada.lib\"\n"},
      {"absurd aux_numbers count", Bytes().header(11).i(CODE_UNIT).i(1).i(1).out + std::string(9, '\0') +
                                       Bytes().i(0x7FFFFFFF).out,
       "tallo: error reading file \"ada.lib\"\n"},
      {"empty file", "", "tallo: error reading file \"ada.lib\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(load(c.bytes)) << c.what;
    EXPECT_EQ(out.str(), c.messages) << c.what;
  }
}

// One call per nesting level would need 20000 frames, so reader and writer have to keep their own
// record of the open units.
TEST_F(ReadTest, DeeplyNestedInlineUnitsReadAndWriteWithoutRecursion) {
  // u0 depends on u1 depends on u2 ... each given in full inside the
  // dependency list of the one before.
  const int depth = 20000;
  Bytes b;
  b.header(11);
  for (int n = 0; n < depth; ++n) b.i(CODE_UNIT).unit(11, n + 1, "u" + std::to_string(n)).i(CODE_DEPENDENCY).i(0);
  // Ordinal 1 belongs to u0, whose entry is still open at this point. It resolves only if a unit's
  // ordinal is entered before its dependencies are read.
  b.i(CODE_UNIT_REF).i(1);  // the last one depends on u0: a loop
  // Two end codes per unit, innermost first: one for its dependency list and one for the body it
  // does not have.
  for (int n = 0; n < depth; ++n) b.i(CODE_END).i(CODE_END);
  b.i(CODE_END).i(CODE_END).i(CODE_END).i(CODE_END).i(CODE_END);
  ASSERT_TRUE(load(b.out));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(store->main_library()->unit_count, depth);
  UnitEntry* last = store->main_library()->find_unit("u" + std::to_string(depth - 1));
  ASSERT_EQ(last->dependencies.size(), 1u);
  EXPECT_EQ(last->dependencies[0].target, store->main_library()->find_unit("u0"));
  std::string again = testing::encode(*store);
  ASSERT_TRUE(load(again));
  EXPECT_EQ(store->main_library()->unit_count, depth);
  // Both sides are the writer's own output, so this shows that a reread library writes the same
  // bytes, not that the input `b` is reproduced.
  EXPECT_EQ(testing::encode(*store), again);
}

TEST_F(ReadTest, ShortLastBlockReadsAsZeros) {
  Store empty(fs, env, messages);
  empty.create_library("", LibraryHeader{});
  empty.write_library(true);
  std::string file = *fs.contents("ada.lib");
  // The padding is zeros, so the last nonzero byte is the file's final end code and `used` counts
  // the bytes through it.
  size_t used = file.find_last_not_of('\0') + 1;
  // The last end code is never read; cut it off too.
  ASSERT_TRUE(load(file.substr(0, used - 1)));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace library

namespace library {
namespace {

// A unit as Bytes::unit() describes it.
UnitEntry* plain_unit(LoadedLibrary& lib, const std::string& name) {
  UnitEntry* u = lib.new_unit();
  u->unit_name = name;
  u->source_file = name + ".ada";
  u->host_file_name = name + ".obj";
  u->entered = u->changed = DateStamp{300, 0, 0};
  lib.add_unit(u);
  return u;
}

// Ordinals follow the written order, so z gets 3 although it is created first. It appears in full
// inside x, the first unit to need it, and as a reference to 3 in y and again at its own place in
// the table.
TEST(Writer, SharedTargetIsWrittenOnceInFullThenByReference) {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  Messages messages("test", std::cout);
  Store store(fs, env, messages);
  LibraryHeader header;
  header.created = header.locked_on = DateStamp{100, 0, 0};
  header.updated = DateStamp{200, 0, 0};
  header.created_by = 0;
  store.create_library("ada.lib", header);
  LoadedLibrary& lib = *store.main_library();
  // Chains 17, 19 and 21: written in the order x, y, z.
  UnitEntry* z = plain_unit(lib, "z");
  testing::depend(plain_unit(lib, "y")->dependencies, z, 1);
  testing::depend(plain_unit(lib, "x")->dependencies, z);
  lib.user_list.push_back({1, -1, "u", -1, ""});

  testing::Bytes b;
  b.header(11);
  b.i(CODE_UNIT).unit(11, 1, "x").i(CODE_DEPENDENCY).i(0);
  b.i(CODE_UNIT).unit(11, 3, "z").i(CODE_END).i(CODE_END);  // z in full, no dependencies, no body
  b.i(CODE_END).i(CODE_END);
  b.i(CODE_UNIT).unit(11, 2, "y").i(CODE_DEPENDENCY).i(1).i(CODE_UNIT_REF).i(3).i(CODE_END).i(CODE_END);
  b.i(CODE_UNIT_REF).i(3);
  b.i(CODE_END);
  // The two -1 fields are written as the unsigned 16-bit value 65535, hence 83 00 FF FF and not 81
  // FF.
  b.i(CODE_USER).i(1).raw(unhex("83 00 FF FF")).s("u").raw(unhex("83 00 FF FF")).s("").i(CODE_END);
  b.i(CODE_END).i(CODE_END).i(CODE_END);
  EXPECT_EQ(hex(testing::encode(store)), hex(b.out));
}

}  // namespace
}  // namespace library
