/*
 * Finds the help text and shows it page by page, waiting for return after each page. One Painter
 * gathers a page and sends it just before the wait.
 */
#include "kel/help.h"

#include "dos/text.h"
#include "kel/painter.h"

namespace kel {

namespace {

constexpr int kPageLines = 20;

bool is_missing(dos::DosError e) {
  return e == dos::DosError::file_not_found || e == dos::DosError::path_not_found || e == dos::DosError::invalid_drive;
}

void page_header(Painter& p) {
  p.attribute(look::reverse).at(30, 1).text(std::string(10, ' '));
  p.at(30, 2).attribute(look::bold + look::reverse).text(" KEL help ");
  p.attribute(look::reverse).at(30, 3).text(std::string(10, ' '));
  p.attribute(look::normal).home().text("\r\n\r\n");
}

}  // namespace

void show_help(dos::FileSystem& fs, const dos::Environment& env, Tty& tty, const GlyphTable& glyphs) {
  Painter p(glyphs);
  p.attribute(look::normal).clear();
  auto text = dos::read_text_file(fs, kHelpFile);
  // Another error, such as a denied access, does not lead to the search in KEL.
  if (!text && is_missing(text.error())) {
    if (auto dir = env.get("KEL")) text = dos::read_text_file(fs, *dir + kHelpFile);
  }
  if (!text) {
    // A help file that exists but cannot be read is reported like a
    // missing one, so that asking for help never ends the session.
    p.text(is_missing(text.error()) ? "No help information available"
                                    : "Help information cannot be read: " + dos::describe(text.error()));
    p.text("\r\n\r\n").send(tty);
    press_return(tty);
    return;
  }
  const std::vector<std::string>& lines = text->lines;
  int on_page = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (on_page == 0) page_header(p);
    p.text(std::string_view(lines[i]).substr(0, 80)).text("\r\n");
    // A next line must exist before the page is turned, so a file of exactly 20 lines prompts
    // once.
    if (++on_page == kPageLines && i + 1 < lines.size()) {
      p.at(22, 23).send(tty);
      press_return(tty);
      p.clear();
      on_page = 0;
    }
  }
  // Holds for an empty file alone, which still gets its heading.
  if (on_page == 0) page_header(p);
  p.at(22, on_page + 3).send(tty);
  press_return(tty);
}

}  // namespace kel
