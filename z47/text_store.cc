/*
 * Turns file bytes into fixed-width records and back. load_text splits each line over as many
 * records as it needs, and write_text finds the lines again from the markers in column 0, joins
 * their columns and adds the line ends. Trailing blanks can't be told from a record's padding, so
 * loading stores an end mark after them and writing uses that mark as the line's carriage return.
 */
#include "z47/text_store.h"

#include <algorithm>

#include "dos/cp437.h"

namespace z47 {

namespace {

Record blank_record(uint8_t marker) {
  Record r;
  r.fill(' ');
  r[0] = marker;
  return r;
}

// Where the record array starts: the program image and its 512-byte stack
// lie below it.
constexpr long kArrayStart = 48 * 1024;

}  // namespace

bool is_wide_column(Column c) {
  return is_character_column(c) && c != kWideRight && dos::character_width(c & ~kCharacterColumn) == 2;
}

dos::TextChar column_char(Column c) {
  if (c == kWideRight) return {1, ' ', false};
  if (is_character_column(c)) return {1, c & ~kCharacterColumn, true};
  return {1, c, c < 0x80};
}

void append_column_bytes(std::string& out, Column c) {
  if (c == kWideRight) return;
  if (is_character_column(c)) {
    out += dos::utf8_encode(c & ~kCharacterColumn);
  } else {
    out += static_cast<char>(c);
  }
}

uint8_t column_byte(Column c) {
  if (c == kWideRight) return 0xFF;
  if (is_character_column(c)) return dos::unicode_to_cp437(c & ~kCharacterColumn).value_or(0xFF);
  return static_cast<uint8_t>(c);
}

Record start_record() { return blank_record(kStartMarker); }
Record continuation_record() { return blank_record(kContinuationMarker); }
Record free_record() { return blank_record(kFreeMarker); }

Record end_of_memory_record() {
  Record r;
  const std::string text = "END OF FREE MEMORY  ";
  for (int i = 0; i < kRecordLength; ++i) r[i] = static_cast<uint8_t>(text[i % text.size()]);
  return r;
}

bool is_marked(const Record& r) { return r[0] == kMarkedStart || r[0] == kMarkedContinuation; }

bool starts_line(const Record& r) { return r[0] == kStartMarker || r[0] == kMarkedStart; }

uint8_t plain_marker(uint8_t marker) {
  if (marker == kMarkedStart) return kStartMarker;
  if (marker == kMarkedContinuation) return kContinuationMarker;
  return marker;
}

// A blank record gives 1, one before the first text column, so the result plus one is where text
// can be appended.
int last_used_column(const Record& r) {
  for (int c = kLastColumn; c >= kFirstTextColumn; --c)
    if (r[c] != ' ') return c;
  return kFirstTextColumn - 1;
}

int records_for_memory(int kilobytes) {
  long top = static_cast<long>(kilobytes) * 1024;
  if (top <= kArrayStart) return 1;
  // With 64 KB, 16384 bytes lie above the array start; they hold 204 whole records, and one less
  // gives 203. Small sizes still give one record.
  return static_cast<int>(std::max<long>(1, (top - kArrayStart) / kRecordLength - 1));
}

Record TextStore::shown(int n) const {
  // Text is tested first, so a full store shows its own last record and not the end-of-memory one.
  if (n < text_lines()) return at(n);
  if (n == max_lines_ - 1) return end_of_memory_record();
  return free_record();
}

void TextStore::ensure_one_line() {
  if (records_.empty()) records_.push_back(start_record());
}

// Walks back to the nearest start marker and stops at record 0 even without one. An index at or
// past the end of the text comes back unchanged.
int TextStore::line_start(int n) const {
  while (n > 0 && n < text_lines() && !starts_line(at(n))) --n;
  return n;
}

// Steps past n before looking, so the result is at least n + 1. With records start, continuation,
// start, both 0 and 1 give 2.
int TextStore::line_end(int n) const {
  ++n;
  while (n < text_lines() && !starts_line(at(n))) ++n;
  return n;
}

LoadResult load_text(TextStore& store, std::string_view bytes, dos::Charset charset) {
  bool at_line_start = true;
  bool record_open = false;  // the record at text_lines is being filled
  Record current;
  int column = kFirstTextColumn;
  int line_chars = 0;
  Column last_stored = 0;
  auto finish_record = [&]() {
    store.insert(store.text_lines(), current);
    record_open = false;
  };
  // The full record is stored before room is checked, so when memory runs out the text read so far
  // is kept.
  auto next_record = [&]() -> bool {
    finish_record();
    if (!store.has_room()) return false;
    current = continuation_record();
    record_open = true;
    column = kFirstTextColumn;
    return true;
  };
  auto store_byte = [&](Column b) -> bool {
    // The wrap waits for the next character: a line of exactly 78 columns gets no empty
    // continuation record.
    if (column > kLastColumn && !next_record()) return false;
    const bool wide = is_wide_column(b);
    // The filler in column 79 is not added to line_chars, as it stands for no character and must
    // not shift later tab stops.
    if (wide && column == kLastColumn) {
      current[column++] = kWideRight;
      if (!next_record()) return false;
    }
    current[column++] = b;
    ++line_chars;
    if (wide) {
      current[column++] = kWideRight;
      ++line_chars;
    }
    last_stored = b;
    return true;
  };
  const std::string_view text = bytes.substr(0, dos::text_length(bytes, dos::kRewrittenFile));
  for (size_t i = 0; i < text.size();) {
    const dos::TextChar c = dos::text_char_at(text, i, charset);
    i += c.length;
    // An invalid byte keeps its own value as a column, so saving writes the same byte back.
    const Column b = c.valid ? character_column(c.code) : static_cast<uint8_t>(c.code);
    if (at_line_start) {
      // Room is asked for only when a line's first character arrives, so two lines with line ends
      // fit a store of two records.
      if (!store.has_room()) return LoadResult::out_of_memory;
      current = start_record();
      record_open = true;
      column = kFirstTextColumn;
      line_chars = 0;
      at_line_start = false;
    }
    if (b == '\n') {
      finish_record();
      at_line_start = true;
    } else if (b == '\r') {
      // The stored mark stops joined_text from trimming the blanks before it; a carriage return
      // after anything else is dropped.
      if (last_stored == ' ' && !store_byte(kEndMark)) return LoadResult::out_of_memory;
    } else if (b == '\t') {
      // Counts characters of the whole line, not columns of the record, because 78 is no multiple
      // of 8. After one character a tab stores 7 blanks; at a multiple of 8 it stores 8.
      do {
        if (!store_byte(' ')) return LoadResult::out_of_memory;
      } while (line_chars % 8 != 0);
    } else if (!store_byte(b)) {
      return LoadResult::out_of_memory;
    }
  }
  // A last line without a line end is kept when it holds characters.
  if (record_open && line_chars > 0) finish_record();
  return LoadResult::loaded;
}

dos::LineEnd line_end_style(std::string_view bytes) {
  size_t lf = bytes.find('\n');
  // A line feed as the very first byte counts as bare.
  if (lf == std::string_view::npos || (lf > 0 && bytes[lf - 1] == '\r')) return dos::LineEnd::crlf;
  return dos::LineEnd::lf;
}

namespace {


// Replaces a run of blanks ending at a multiple of 8 characters by a tab.
std::string compress_tabs(const std::string& line) {
  std::string out;
  int count = 0;
  for (char c : line) {
    out += c;
    ++count;
    if (c == ' ' && count % 8 == 0) {
      // The count follows the input, since out shrinks as tabs replace blanks. For "a" and 7
      // blanks the count reaches 8, the run is 7 and out becomes "a" and a tab. An earlier tab
      // ends the run.
      size_t run = 0;
      while (run < 8 && run < out.size() && out[out.size() - 1 - run] == ' ') ++run;
      out.resize(out.size() - run);
      out += '\t';
    }
  }
  return out;
}

}  // namespace

std::string joined_text(const TextStore& store, int start, int end) {
  std::string text;
  for (int r = start; r < end; ++r) {
    const Record& rec = store.at(r);
    for (int c = kFirstTextColumn; c <= kLastColumn; ++c) append_column_bytes(text, rec[c]);
  }
  // Trimming waits until all records are joined, so blanks at the end of a record that is
  // continued stay in the line.
  size_t last = text.find_last_not_of(' ');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

// Nothing is trimmed, so an offset maps straight back to a place: offset 80 is record start + 1,
// column 4.
std::string column_bytes(const TextStore& store, int start, int end) {
  std::string text;
  text.reserve(static_cast<size_t>(end - start) * kTextColumns);
  for (int r = start; r < end; ++r)
    for (int c = kFirstTextColumn; c <= kLastColumn; ++c) text += static_cast<char>(column_byte(store.at(r)[c]));
  return text;
}

std::string line_text(const TextStore& store, int start) {
  return joined_text(store, start, store.line_end(start));
}

std::string write_text(const TextStore& store, int first, int last, const WriteOptions& options) {
  std::string out;
  const bool dos_style = options.style == dos::LineEnd::crlf;
  int r = first;
  while (r < last) {
    // A range ending inside a line cuts that line at last.
    int end = std::min(store.line_end(r), last);
    std::string text = joined_text(store, r, end);
    const bool kept_end = !text.empty() && static_cast<uint8_t>(text.back()) == kEndMark;
    if (options.tab_compression) text = compress_tabs(text);
    out += text;
    const bool last_line = end >= last;
    // Leaves before the end-of-file byte too. An empty last line, or one with an end mark, still
    // gets its line end.
    if (last_line && options.no_final_end && !text.empty() && !kept_end) return out;
    if (!kept_end && dos_style) out += '\r';
    out += '\n';
    r = end;
  }
  if (dos_style) out += '\x1a';
  return out;
}

}  // namespace z47
