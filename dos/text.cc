/*
 * Turns bytes into lines and lines back into bytes. LineReader pulls blocks from a File into a
 * buffer and cuts lines out of it; split_text() and read_text_file() both drain such a reader, the
 * first through an in-memory File, so one set of rules serves both. LineWriter collects output and
 * passes it on when a block is full or on flush(). Both keep a reference to the File, which must
 * outlive them, and both hold on to the first error.
 */
#include "dos/text.h"

namespace dos {

namespace {
// The size of one read, and the amount of buffered output that makes LineWriter flush.
constexpr size_t kBlock = 65536;
}

size_t text_length(std::string_view bytes, const TextReadOptions& options) {
  if (!options.ctrl_z_ends_file) return bytes.size();
  if (options.only_final_ctrl_z) return !bytes.empty() && bytes.back() == '\x1a' ? bytes.size() - 1 : bytes.size();
  // With a, ^Z, b, ^Z this gives 1, while only_final_ctrl_z gives 3 above. Without a ^Z, find()
  // returns npos, the largest size_t, and the minimum is the full size.
  return std::min(bytes.find('\x1a'), bytes.size());
}

LineReader::LineReader(File& file, TextReadOptions options) : file_(file), options_(options) {}

// Drops the bytes before pos_ and appends one more block. Returns true only when bytes were added.
// The unread bytes move to the front, so next() must work out its indexes again from pos_ after
// each call.
bool LineReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kBlock);
  auto got = file_.read(buffer_.data() + old, kBlock);
  if (!got) {
    error_ = got.error();
    // Takes back the room made for the block, so its filler is not read as text. Setting eof_
    // prevents another read after the error.
    buffer_.resize(old);
    eof_ = true;
    return false;
  }
  buffer_.resize(old + *got);
  // Only a read of 0 bytes is the end; a short read is not.
  if (*got == 0) eof_ = true;
  return *got > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (done_) return false;
  for (;;) {
    size_t i = pos_;
    const size_t n = buffer_.size();
    const char* data = buffer_.data();
    while (i < n) {
      char c = data[i];
      if (c == '\n' || c == '\r' || (c == '\x1a' && options_.ctrl_z_ends_file)) break;
      ++i;
    }
    // Text goes into `line` before more is read, so a line can span blocks: "ab" at the end of one
    // and "c" with a LF in the next give "abc".
    line.append(buffer_, pos_, i - pos_);
    pos_ = i;
    if (i == n) {
      if (fill()) continue;
      done_ = true;
      // Nothing was gathered, so had_end_ keeps the value of the line before. After a read error,
      // text already gathered is still returned as a line, and error() tells of the failure.
      if (line.empty()) return false;
      had_end_ = false;
      return true;
    }
    char c = data[i];
    if (c == '\x1a') {
      if (options_.only_final_ctrl_z) {
        // The byte after the ^Z decides: none makes it the end mark.
        if (i + 1 == n && fill()) continue;
        // Uses pos_ and not i, because a fill() that finds no more bytes may still have moved the
        // ^Z to the front.
        if (pos_ + 1 < buffer_.size()) {
          line.push_back(c);
          ++pos_;
          continue;
        }
      }
      done_ = true;
      if (line.empty()) return false;
      had_end_ = false;
      return true;
    }
    if (c == '\n') {
      pos_ = i + 1;
      note_style(LineEnd::lf);
      had_end_ = true;
      return true;
    }
    // A CR: look at the byte after it.
    if (i + 1 == n) {
      if (fill()) continue;
      ++pos_;  // fill() moved the CR to pos_
      if (options_.lone_cr_ends_line) {
        had_end_ = true;
        return true;
      }
      line.push_back('\r');
      continue;
    }
    // Only the CR directly before the LF belongs to the line end: a, CR, CR, LF gives the line a,
    // CR when a lone CR is text.
    if (data[i + 1] == '\n') {
      pos_ = i + 2;
      note_style(LineEnd::crlf);
      had_end_ = true;
      return true;
    }
    pos_ = i + 1;
    // A lone CR does not call note_style(), so a file with no other line ends keeps the style
    // crlf.
    if (options_.lone_cr_ends_line) {
      had_end_ = true;
      return true;
    }
    line.push_back('\r');
  }
}

void LineReader::note_style(LineEnd style) {
  // The first line end decides, so a file that mixes them is lf when its first line ends in a bare
  // LF.
  if (saw_end_style_) return;
  saw_end_style_ = true;
  style_ = style;
}

namespace {

// A File over bytes in memory, so split_text shares LineReader's rules.
class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
  Result<size_t> read(void* buffer, size_t count) override {
    // At the end this is 0, which fill() takes as end of file.
    size_t n = std::min(count, bytes_.size() - pos_);
    bytes_.copy(static_cast<char*>(buffer), n, pos_);
    pos_ += n;
    return n;
  }
  DosError write(const void*, size_t) override { return DosError::access_denied; }
  Result<int64_t> seek(int64_t, Whence) override { return DosError::invalid_function; }
  Result<int64_t> size() override { return static_cast<int64_t>(bytes_.size()); }
  DosError truncate(int64_t) override { return DosError::access_denied; }
  DosError reserve(int64_t) override { return DosError::access_denied; }
  Result<DosDateTime> date_time() override { return DosDateTime{}; }
  DosError set_date_time(DosDateTime) override { return DosError::access_denied; }
  DosError close() override { return DosError::none; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

TextContent read_all(LineReader& reader) {
  TextContent content;
  std::string line;
  while (reader.next(line)) content.lines.push_back(line);
  content.style = reader.style();
  // The last call of next(), which returned false, left had_end_ as the last line set it. A text
  // without lines counts as complete.
  content.final_line_end = content.lines.empty() || reader.line_had_end();
  return content;
}

}  // namespace

TextContent split_text(std::string_view bytes, TextReadOptions options) {
  MemoryFile file(bytes);
  LineReader reader(file, options);
  return read_all(reader);
}

Result<TextContent> read_text_file(FileSystem& fs, const std::string& name, TextReadOptions options) {
  auto file = fs.open(name, Access::read);
  if (!file) return file.error();
  LineReader reader(**file, options);
  TextContent content = read_all(reader);
  // Closed before errors are looked at, so the file is closed on either path; a read error takes
  // precedence over a close error.
  DosError closed = (*file)->close();
  if (reader.error() != DosError::none) return reader.error();
  if (closed != DosError::none) return closed;
  return content;
}

std::string_view line_end_bytes(LineEnd style) { return style == LineEnd::crlf ? "\r\n" : "\n"; }

LineWriter::LineWriter(File& file, LineEnd style) : file_(file), style_(style) {}

// The result is lost here, so a caller that must know of a failure calls flush() first.
LineWriter::~LineWriter() { flush(); }

DosError LineWriter::write(std::string_view bytes) {
  if (error_ != DosError::none) return error_;
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) return flush();
  return DosError::none;
}

DosError LineWriter::write_line(std::string_view line) {
  if (error_ != DosError::none) return error_;
  buffer_.append(line);
  buffer_.append(line_end_bytes(style_));
  if (buffer_.size() >= kBlock) return flush();
  return DosError::none;
}

DosError LineWriter::write_end_of_file_mark() {
  // Returns the kept error rather than none, so an earlier failure is still reported in LF style.
  if (style_ == LineEnd::lf) return error_;
  return write("\x1a");
}

DosError LineWriter::flush() {
  if (error_ != DosError::none) return error_;
  if (buffer_.empty()) return DosError::none;
  error_ = file_.write(buffer_.data(), buffer_.size());
  // Cleared after a failure too; the kept error stops later calls from writing.
  buffer_.clear();
  return error_;
}

// The last line gets a line end as well: a and b give "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string join_lines(const std::vector<std::string>& lines, LineEnd style) {
  std::string out;
  std::string_view end = line_end_bytes(style);
  for (const auto& line : lines) {
    out.append(line);
    out.append(end);
  }
  return out;
}

}  // namespace dos
