/*
 * Passes each formatted line to the file writer and gathers its screen copy in a buffer, which
 * goes out in blocks of about 64 KiB; finish() has to come last to send the rest.
 */
#include "sorel/formatted_output.h"

namespace sorel {

namespace {
constexpr size_t kScreenBlock = 64 * 1024;
}

void FormattedOutput::line(std::string_view text, bool page_break) {
  file_.write(text);
  if (page_break) file_.write("\f");
  file_.write(dos::line_end_bytes(source_.style()));
  if (screen_ == nullptr) return;
  screen_buffer_.append(text);
  if (page_break) screen_buffer_.push_back('\f');
  // A plain newline, even where the file gets CR LF.
  screen_buffer_.push_back('\n');
  if (screen_buffer_.size() >= kScreenBlock) flush_screen();
}

dos::DosError FormattedOutput::finish() {
  flush_screen();
  return file_.flush();
}

void FormattedOutput::flush_screen() {
  if (screen_ == nullptr || screen_buffer_.empty()) return;
  screen_->write(screen_buffer_.data(), static_cast<std::streamsize>(screen_buffer_.size()));
  screen_buffer_.clear();
}

}  // namespace sorel
