// The small editor's text: fixed 80-byte records laid out like screen rows
// (marker, blank, 78 text columns), a file line being a start record and
// the continuation records after it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text.h"
#include "dos/utf8.h"

namespace z47 {

constexpr int kRecordLength = 80;
constexpr int kFirstTextColumn = 2;
constexpr int kLastColumn = 79;
constexpr int kTextColumns = 78;

constexpr uint8_t kStartMarker = 0xAF;  // "»"
constexpr uint8_t kContinuationMarker = ' ';
constexpr uint8_t kMarkedStart = 'B';
constexpr uint8_t kMarkedContinuation = 'b';
constexpr uint8_t kFreeMarker = 'F';
// A carriage return kept after a blank so that trailing blanks survive.
constexpr uint8_t kEndMark = 0x0D;

// One column of a record. As on DOS it holds a byte (0-255, shown as its
// code page glyph). In the UTF-8 text mode a column may instead hold a
// character beyond ASCII (kCharacterColumn plus its code point), so that a
// record keeps its 78 columns whatever the characters' lengths in bytes; a
// wide character takes its column and a kWideRight column after it, and a
// wide character that does not fit in column 79 leaves a kWideRight there
// and starts the next record. kWideRight columns are no text of the file.
using Column = char32_t;
constexpr Column kCharacterColumn = 0x200000;
constexpr Column kWideRight = 0x400000;
constexpr bool is_character_column(Column c) { return (c & kCharacterColumn) != 0; }
// The column holding character `code` (a byte below 0x80 stays a byte).
constexpr Column character_column(char32_t code) { return code < 0x80 ? code : kCharacterColumn | code; }
// A column's screen form: the cell's byte and, for a character, its code point.
dos::TextChar column_char(Column c);
// A column's bytes in the file: the byte, a character's UTF-8, nothing for
// kWideRight.
void append_column_bytes(std::string& out, Column c);
// The column as one byte, for searching: characters beyond the code page
// are no byte (0xFF never matches typed text, which is the code page's).
uint8_t column_byte(Column c);
bool is_wide_column(Column c);

using Record = std::array<Column, kRecordLength>;

Record start_record();
Record continuation_record();
Record free_record();
// The last record that fits in memory: "END OF FREE MEMORY" and two blanks,
// four times.
Record end_of_memory_record();

bool is_marked(const Record& r);
// True for a start record, marked or not.
bool starts_line(const Record& r);
// The marker without its block mark.
uint8_t plain_marker(uint8_t marker);
// The last non-blank column of a record, or 1 when its text is blank.
int last_used_column(const Record& r);

// The number of records the memory holds: whole records between the start
// of the record array and the top of memory, minus one.
int records_for_memory(int kilobytes);

class TextStore {
 public:
  explicit TextStore(int max_lines) : max_lines_(max_lines) {}

  int max_lines() const { return max_lines_; }
  void set_max_lines(int max_lines) { max_lines_ = max_lines; }
  int text_lines() const { return static_cast<int>(records_.size()); }
  int free_count() const { return max_lines_ - text_lines(); }
  bool has_room(int count = 1) const { return text_lines() + count <= max_lines_; }

  // Record n as it is shown: text, free, or the end-of-memory record.
  Record shown(int n) const;
  Record& at(int n) { return records_[static_cast<size_t>(n)]; }
  const Record& at(int n) const { return records_[static_cast<size_t>(n)]; }
  void insert(int n, const Record& r) { records_.insert(records_.begin() + n, r); }
  void erase(int first, int count = 1) { records_.erase(records_.begin() + first, records_.begin() + first + count); }
  void clear() { records_.clear(); }
  // A text without records gets one empty start record.
  void ensure_one_line();

  // The first record of the file line holding record n, and one past its
  // last record.
  int line_start(int n) const;
  int line_end(int n) const;

  const std::vector<Record>& records() const { return records_; }

 private:
  int max_lines_;
  std::vector<Record> records_;
};

enum class LoadResult { loaded, out_of_memory };

// Appends the lines of a file's bytes to the text as records: tabs to the
// next multiple of 8, a carriage return kept only after a blank, long lines
// continued in further records, a ^Z that is the last byte ending the text
// (an inner one is text). Stops when the memory is full.
// In the UTF-8 text mode each UTF-8 sequence is one character in its
// columns and each byte that is not one a column of its own.
LoadResult load_text(TextStore& store, std::string_view bytes, dos::Charset charset = dos::Charset::cp437);

// The line-end style of file bytes: LF alone when the first line end is a
// bare LF, else CR LF.
dos::LineEnd line_end_style(std::string_view bytes);

struct WriteOptions {
  dos::LineEnd style = dos::LineEnd::crlf;
  bool tab_compression = false;
  // No line end and no end-of-file byte after the last line.
  bool no_final_end = false;
};

// The bytes of the file lines of records [first, last) followed by the
// end-of-file byte (in the DOS style).
std::string write_text(const TextStore& store, int first, int last, const WriteOptions& options);
// The text of one file line from record `start` (continuation records
// joined, marker columns skipped, trailing blanks dropped).
std::string line_text(const TextStore& store, int start);
// The file bytes of records [start, end)'s text columns, trailing blanks
// dropped.
std::string joined_text(const TextStore& store, int start, int end);
// Records [start, end)'s text columns one byte each (column_byte), for
// searching by column.
std::string column_bytes(const TextStore& store, int start, int end);

}  // namespace z47
