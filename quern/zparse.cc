/*
 * Reads the -Z text into a list of items and joins them again into one option text with comments
 * in single quotes. parse_z_items moves one Cursor through the text and hands it to comment_value,
 * which leaves it at the point where the next item is read. z_option_text goes through the items
 * first and prompts afterwards, so a later "no" also stops an earlier "ask".
 */
#include "quern/zparse.h"

#include <istream>
#include <ostream>

namespace quern {

namespace {

constexpr size_t kMaxLine = 255;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// It holds a reference, so the text must outlive it. peek gives '\0' at the end, which lets
// callers compare without asking done first.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[pos_]; }
  void skip() { ++pos_; }
  void skip_blanks() {
    while (!done() && is_blank(text_[pos_])) ++pos_;
  }
  std::string identifier() {
    size_t start = pos_;
    while (!done() && is_identifier_char(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

// The = is optional and so are the quotes: "comment 'q'" works too. An unquoted value ends at a
// comma, a quoted one may contain commas and runs to the end if its quote isn't closed.
std::string comment_value(Cursor& in) {
  in.skip_blanks();
  if (in.done()) return {};
  char quote = 0;
  char first = in.peek();
  if (first == ',') return {};
  if (first == '\'' || first == '"') {
    quote = first;
    in.skip();
  } else if (first == '=') {
    in.skip();
    if (in.peek() == '\'' || in.peek() == '"') {
      quote = in.peek();
      in.skip();
    }
  }
  std::string value;
  while (!in.done()) {
    char c = in.peek();
    // A backslash takes the next character as it is, even a quote or comma; one at the very end is
    // dropped.
    if (c == '\\') {
      in.skip();
      if (in.done()) break;
      value += in.peek();
      in.skip();
      continue;
    }
    if (quote ? c == quote : c == ',') {
      // The closing quote is used up, but a comma is left for parse_z_items to skip.
      if (quote) in.skip();
      break;
    }
    value += c;
    in.skip();
  }
  return value;
}

// One reply line of at most 255 characters; the rest of a longer line is
// skipped. False at the end of the input.
bool read_reply(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return true;
}

// A reply of 255 characters with a quote near its start grows to 256 with the backslash and loses
// its last character.
std::string escape_quotes(std::string line) {
  std::string result;
  for (char c : line) {
    if (c == '\'' || c == '"') {
      if (result.size() >= kMaxLine) result.pop_back();
      result += '\\';
    }
    if (result.size() < kMaxLine) result += c;
  }
  return result;
}

}  // namespace

std::vector<ZItem> parse_z_items(const std::string& whole) {
  std::string text = whole.rfind("-Z", 0) == 0 ? whole.substr(2) : whole;
  if (text.empty()) return {ZItem{ZItem::Kind::no, {}}};
  std::vector<ZItem> items;
  Cursor in(text);
  for (;;) {
    in.skip_blanks();
    // At most one comma is skipped and none is required, so "yes no" gives two items while ",,"
    // ends the parsing.
    if (in.peek() == ',') {
      in.skip();
      in.skip_blanks();
    }
    std::string name = in.identifier();
    if (name.empty()) break;
    if (name == "no") {
      items.push_back({ZItem::Kind::no, {}});
    } else if (name == "yes") {
      items.push_back({ZItem::Kind::yes, {}});
    } else if (name == "ask") {
      items.push_back({ZItem::Kind::ask, {}});
    } else if (name == "comment") {
      items.push_back({ZItem::Kind::comment, comment_value(in)});
    } else {
      items.push_back({ZItem::Kind::unknown, name});
      break;
    }
  }
  return items;
}

std::string z_option_text(std::vector<ZItem> items, Messages& messages, std::istream& in) {
  // The last of no and yes decides whether to prompt, but both are passed on in their order:
  // "no,yes" stays "no,yes".
  bool interactive = true;
  bool ask = false;
  std::vector<ZItem> kept;
  for (ZItem& item : items) {
    switch (item.kind) {
      case ZItem::Kind::no:
        interactive = false;
        kept.push_back(std::move(item));
        break;
      case ZItem::Kind::yes:
        interactive = true;
        kept.push_back(std::move(item));
        break;
      case ZItem::Kind::ask:
        ask = true;
        break;
      case ZItem::Kind::unknown:
        messages.report("unknown -Z option " + quoted(item.text) + " (ignored)");
        break;
      case ZItem::Kind::comment:
        kept.push_back(std::move(item));
        break;
    }
  }
  if (interactive && ask) {
    std::string reply;
    for (;;) {
      messages.out() << "comments? " << std::flush;
      if (!read_reply(in, reply)) {
        reply.clear();
        break;
      }
      if (reply.find('"') == std::string::npos) break;
      messages.line("Sorry, but you can't use \"\" quote characters. Use '' quotes instead.");
    }
    if (!reply.empty()) kept.push_back({ZItem::Kind::comment, escape_quotes(reply)});
  }
  std::string result;
  for (const ZItem& item : kept) {
    std::string piece;
    if (item.kind == ZItem::Kind::no) piece = "no";
    if (item.kind == ZItem::Kind::yes) piece = "yes";
    if (item.kind == ZItem::Kind::comment && !item.text.empty())
      piece = "comment='" + item.text + "'";
    if (piece.empty()) continue;
    if (!result.empty()) result += ',';
    result += piece;
  }
  return result;
}

}  // namespace quern
