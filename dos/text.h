// Text files: line ends as DOS and this host write them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error.h"
#include "dos/files.h"

namespace dos {

enum class LineEnd : uint8_t { crlf, lf };

struct TextReadOptions {
  // A CR not followed by LF ends a line (the editors); otherwise it is text.
  bool lone_cr_ends_line = false;
  // A ^Z byte ends the file.
  bool ctrl_z_ends_file = true;
  // With ctrl_z_ends_file, only a ^Z that is the file's last byte is the
  // end mark; a ^Z with bytes after it is text. For a user's file that a
  // program writes back, so that nothing after an inner ^Z is lost.
  bool only_final_ctrl_z = false;
};

// How the editors read a user's file: they write it back whole.
inline constexpr TextReadOptions kRewrittenFile{.ctrl_z_ends_file = true, .only_final_ctrl_z = true};

// The number of leading bytes of `bytes` that are text by the ^Z rules of
// `options` (the bytes before the end mark, or all of them).
size_t text_length(std::string_view bytes, const TextReadOptions& options);

// Reads lines from a file in blocks, so memory does not grow with the file.
// A line ends at LF with one CR before it dropped; a last line without a
// line end is still a line.
class LineReader {
 public:
  explicit LineReader(File& file, TextReadOptions options = {});
  // The next line without its line end; false at the end or on an error.
  bool next(std::string& line);
  // The style of the first line end met (crlf when none was met).
  LineEnd style() const { return style_; }
  // False when the last line read had no line end.
  bool line_had_end() const { return had_end_; }
  DosError error() const { return error_; }

 private:
  bool fill();
  void note_style(LineEnd style);
  File& file_;
  TextReadOptions options_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool saw_end_style_ = false;
  bool had_end_ = true;
  LineEnd style_ = LineEnd::crlf;
  DosError error_ = DosError::none;
};

struct TextContent {
  std::vector<std::string> lines;
  LineEnd style = LineEnd::crlf;
  bool final_line_end = true;  // the last line had a line end
};

// Splits bytes already in memory by the same rules as LineReader.
TextContent split_text(std::string_view bytes, TextReadOptions options = {});
Result<TextContent> read_text_file(FileSystem& fs, const std::string& name,
                                   TextReadOptions options = {});

std::string_view line_end_bytes(LineEnd style);

// Writes lines through a buffer. Errors stick: once a write failed, the
// writer stays failed and reports it from every later call.
class LineWriter {
 public:
  explicit LineWriter(File& file, LineEnd style = LineEnd::crlf);
  ~LineWriter();
  DosError write_line(std::string_view line);
  DosError write(std::string_view bytes);
  // Writes the ^Z end byte of DOS text; nothing in LF style.
  DosError write_end_of_file_mark();
  DosError flush();
  DosError error() const { return error_; }

 private:
  File& file_;
  LineEnd style_;
  std::string buffer_;
  DosError error_ = DosError::none;
};

// Joins lines with the given line end after every line.
std::string join_lines(const std::vector<std::string>& lines, LineEnd style = LineEnd::crlf);

}  // namespace dos
