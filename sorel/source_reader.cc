#include "sorel/source_reader.h"

#include <algorithm>

namespace sorel {

bool SourceReader::fill() {
  if (pending_) return true;
  if (exhausted_) return false;
  std::string line;
  if (!lines_.next(line)) {
    exhausted_ = true;
    return false;
  }
  bool had_end = lines_.line_had_end();
  // A ^Z byte ends DOS text; what follows it is not part of the source.
  if (const size_t mark = line.find(kEndOfFileMark); mark != std::string::npos) {
    end_mark_ = true;
    exhausted_ = true;
    line.resize(mark);
    had_end = false;
    if (line.empty()) return false;
  }
  physical_ = std::move(line);
  offset_ = 0;
  pending_ = true;
  final_line_end_ = had_end;
  return true;
}

bool SourceReader::next(std::string& line) {
  if (!fill()) return false;
  const size_t available = std::min(physical_.size() - offset_, kMaxLineLength);
  const char* start = physical_.data() + offset_;
  const char* page = std::find(start, start + available, kFormFeed);
  const size_t length = page == start + available ? available : page - start + 1;
  line.resize(length);
  for (size_t i = 0; i < length; ++i) {
    const char c = start[i];
    line[i] = static_cast<unsigned char>(c) < ' ' && c != kFormFeed ? ' ' : c;
  }
  if (length == kMaxLineLength) too_long_ = true;
  offset_ += length;
  pending_ = offset_ < physical_.size();
  return true;
}

}  // namespace sorel
