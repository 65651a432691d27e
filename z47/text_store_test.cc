/*
 * Checks the record store by loading literal bytes, then looking at the records or at the bytes
 * written back. Most round trips are not identities: tabs become blanks, unmarked trailing blanks
 * go, and CR LF text gains a final ^Z. Small stores exercise the memory limit, and a last test
 * covers how switches and the file name are told apart.
 */
#include "z47/text_store.h"

#include <gtest/gtest.h>

#include "z47/command_line.h"

namespace z47 {
namespace {

// Narrows each column to a char, so it suits only records that hold plain bytes.
std::string text_of(const Record& r) { return std::string(r.begin() + kFirstTextColumn, r.end()); }

std::string round_trip(const std::string& bytes, WriteOptions options = {}) {
  TextStore store(1000);
  EXPECT_EQ(load_text(store, bytes), LoadResult::loaded);
  // The style always follows the input, replacing any style the caller put in options.
  options.style = line_end_style(bytes);
  return write_text(store, 0, store.text_lines(), options);
}

TEST(Z47TextStore, LongLineTakesContinuationRecordsAndIsWrittenAsOneLine) {
  TextStore store(1000);
  const std::string line(200, 'x');
  load_text(store, line + "\r\n");
  ASSERT_EQ(store.text_lines(), 3);
  EXPECT_EQ(store.at(0)[0], kStartMarker);
  EXPECT_EQ(store.at(1)[0], kContinuationMarker);
  EXPECT_EQ(store.at(2)[0], kContinuationMarker);
  // 200 characters fill two records of 78 and leave 44, which end in column 45.
  EXPECT_EQ(last_used_column(store.at(2)), kFirstTextColumn + 44 - 1);
  EXPECT_EQ(write_text(store, 0, 3, {}), line + "\r\n\x1a");
}

TEST(Z47TextStore, RoundTrips) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"blank line becomes empty", "   \nab\n", "\nab\n"},
      {"blank CR LF line keeps its end mark", "   \r\nab\r\n", "   \r\nab\r\n\x1a"},
      {"trailing blanks kept by their end mark", "ab  \r\ncd\r\n", "ab  \r\ncd\r\n\x1a"},
      {"tabs expand to multiples of 8", "a\tb\r\n\tc\r\n", "a       b\r\n        c\r\n\x1a"},
      {"no line end on the last line", "ab\r\ncd", "ab\r\ncd\r\n\x1a"},
      {"no extra line after the last line end", "ab\r\n", "ab\r\n\x1a"},
      {"LF lines stay LF lines, no ^Z", "ab\ncd\n", "ab\ncd\n"},
      {"a final ^Z is the end mark", "ab\r\ncd\r\n\x1a", "ab\r\ncd\r\n\x1a"},
      {"text after an inner ^Z is kept", "ab\r\n\x1a" "after\r\nx\x1ay\r\n", "ab\r\n\x1a" "after\r\nx\x1ay\r\n\x1a"},
      {"lone CR mid-line is dropped", "a\rb\r\n", "ab\r\n\x1a"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.name;
}

TEST(Z47TextStore, WriteOptions) {
  WriteOptions tabs;
  tabs.tab_compression = true;
  // Loading expands the tabs to blanks, so getting them back shows that compression rebuilt them
  // at the same stops.
  EXPECT_EQ(round_trip("a\tb\r\n\t\tc\r\n", tabs), "a\tb\r\n\t\tc\r\n\x1a");
  WriteOptions no_end;
  no_end.no_final_end = true;
  EXPECT_EQ(round_trip("ab\r\ncd\r\n", no_end), "ab\r\ncd");
  EXPECT_EQ(round_trip("ab\ncd\n", no_end), "ab\ncd");
}

TEST(Z47TextStore, LoadingStopsWhenMemoryIsFull) {
  TextStore store(2);
  EXPECT_EQ(load_text(store, "a\r\nb\r\n"), LoadResult::loaded);
  EXPECT_EQ(store.free_count(), 0);
  TextStore small(2);
  EXPECT_EQ(load_text(small, "a\r\nb\r\nc\r\n"), LoadResult::out_of_memory);
  // The refused third line must not disturb the two already stored.
  EXPECT_EQ(small.text_lines(), 2);
  EXPECT_EQ(text_of(small.at(1))[0], 'b');
}

TEST(Z47TextStore, EmptyFileLoadsNoLine) {
  TextStore store(10);
  load_text(store, "");
  EXPECT_EQ(store.text_lines(), 0);
  // Record 9 is the last of 10 and shows the end of memory; those before it show as free.
  EXPECT_EQ(store.shown(9), end_of_memory_record());
  EXPECT_EQ(store.shown(3)[0], kFreeMarker);
}

TEST(Z47CommandLine, SwitchesComeBeforeTheName) {
  CommandLine a = parse_command_line({"/t", "/I", "notes.txt"});
  EXPECT_TRUE(a.switches.tab_compression);
  EXPECT_TRUE(a.switches.auto_indent);
  EXPECT_EQ(a.file_name, "notes.txt");
  // Once the name has begun, a later switch is taken as part of it, joined by a blank.
  CommandLine b = parse_command_line({"notes.txt", "/t"});
  EXPECT_FALSE(b.switches.tab_compression);
  EXPECT_EQ(b.file_name, "notes.txt /t");
  EXPECT_TRUE(parse_command_line({"/x", "a"}).invalid);
}

}  // namespace
}  // namespace z47
