/*
 * Hands out each input line in pieces that end at page breaks: fill() loads a line only when the
 * previous one is used up, and append_next() cuts and cleans the next piece.
 */
#include "sorel/source_reader.h"

#include <algorithm>

namespace sorel {

bool SourceReader::fill() {
  if (pending_) return true;
  if (exhausted_) return false;
  if (!lines_.next(physical_)) {
    exhausted_ = true;
    return false;
  }
  // Only the last line can lack a line end; a ^Z ending it is the end mark.
  if (!lines_.line_had_end() && physical_.ends_with(kEndOfFileMark)) {
    physical_.pop_back();
    exhausted_ = true;
    // In "a\n^Z" the mark stands alone, so no empty last line is reported.
    if (physical_.empty()) return false;
  }
  offset_ = 0;
  pending_ = true;
  return true;
}

bool SourceReader::append_next(std::string& text) {
  if (!fill()) return false;
  const char* start = physical_.data() + offset_;
  const char* end = physical_.data() + physical_.size();
  const char* page = std::find(start, end, kFormFeed);
  const char* last = page == end ? end : page + 1;
  const size_t first = text.size();
  text.append(start, last);
  // Starts at the appended part, leaving the caller's earlier text alone.
  for (size_t i = first; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < ' ' && text[i] != kFormFeed) text[i] = ' ';
  }
  offset_ = last - physical_.data();
  pending_ = offset_ < physical_.size();
  return true;
}

}  // namespace sorel
