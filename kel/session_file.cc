#include "kel/session_file.h"

#include "dos/text.h"
#include "kel/char_reader.h"
#include "kel/fatal.h"

namespace kel {

namespace {

char status_digit(Status s) {
  // A previewed cell is a done cell shown differently for a moment.
  return s == Status::preview ? '1' : static_cast<char>('0' + static_cast<int>(s));
}

class SessionWriter {
 public:
  explicit SessionWriter(ShellState& state) : state_(state) {}

  std::string write() {
    std::string header(1, state_.keep_screen ? '1' : '0');
    if (state_.visible_rows == 22) header += '2';
    if (state_.visible_rows == 34) header += '3';
    lines_.push_back(header);
    state_.known.clear();
    write_tree(*state_.tree_root);
    return dos::join_lines(lines_);
  }

 private:
  // A unit whose entry is open: its children are written from `next` on,
  // subunits first, then withed units.
  struct OpenEntry {
    UnitNode* unit;
    size_t next;
  };

  // Writes the entry of `root` and, inside it, every entry below. The open
  // entries are kept on a stack of their own, so a tree of any depth is
  // written without the program's stack growing with it.
  void write_tree(UnitNode& root) {
    std::vector<OpenEntry> open;
    open_entry(root, open);
    while (!open.empty()) {
      UnitNode& unit = *open.back().unit;
      const size_t child = open.back().next++;
      const size_t subunits = unit.subunits.size();
      if (child >= subunits + unit.withs.size()) {
        lines_.push_back(".");
        open.pop_back();
        continue;
      }
      UnitNode* linked;
      if (child < subunits) {
        lines_.push_back("$");
        linked = unit.subunits[child];
      } else {
        const WithLink& with = unit.withs.links()[child - subunits];
        lines_.push_back(with.from_body ? "/" : "#");
        linked = with.unit;
      }
      // A unit met again is written as a back-reference to its index.
      // Subunits are treated so too, so that a subunit shared by two bodies
      // stays one unit when read back.
      long index = state_.known.index_of(linked);
      if (index < 0) {
        open_entry(*linked, open);
      } else {
        lines_.push_back(" " + std::to_string(index) + "-");
        lines_.push_back(".");
      }
    }
  }

  // Writes the unit line of a full entry and numbers the unit.
  void open_entry(UnitNode& unit, std::vector<OpenEntry>& open) {
    size_t index = state_.known.size();
    state_.known.append(&unit);
    std::string line = " " + std::to_string(index) + "-" + unit.name + " ";
    for (int c = 1; c <= kColumns; ++c) line += status_digit(unit.cell(c));
    if (unit.check_subunits) line += '$';
    lines_.push_back(std::move(line));
    open.push_back({&unit, 0});
  }

  ShellState& state_;
  std::vector<std::string> lines_;
};

struct BadSession {
  std::string what;
};

class SessionReader {
 public:
  SessionReader(std::vector<std::string> lines, ShellState& state) : reader_(std::move(lines)), state_(state) {}

  void read() {
    char first = reader_.end_of_line() ? '0' : reader_.read();
    state_.keep_screen = first == '1';
    if (!reader_.end_of_line()) state_.visible_rows = reader_.read() == '2' ? 22 : 34;
    reader_.skip_line();
    state_.known.clear();
    UnitNode* root = read_unit_line();
    state_.set_roots(root);
    read_children(*root);
  }

  size_t line_number() const { return reader_.line_number(); }

 private:
  char next_on_line(const char* what) {
    if (reader_.end_of_file()) throw EndOfText{};
    if (reader_.end_of_line()) throw BadSession{std::string("line ends before ") + what};
    return reader_.read();
  }

  UnitNode* read_unit_line() {
    unsigned long n = 0;
    for (char c = next_on_line("the '-'"); c != '-'; c = next_on_line("the '-'"))
      if (c >= '0' && n < 100000000) n = n * 10 + static_cast<unsigned long>(c - '0');
    if (n < state_.known.size()) {
      UnitNode* unit = state_.known.at(n);
      reader_.skip_line();
      return unit;
    }
    std::string name;
    for (char c = next_on_line("the statuses"); c != ' '; c = next_on_line("the statuses")) name += c;
    std::array<Status, kColumns + 1> status{};
    for (int col = 1; col <= kColumns; ++col) {
      char c = next_on_line("the tenth status digit");
      if (c < '0' || c > '3') throw BadSession{std::string("status '") + c + "' is not 0, 1, 2 or 3"};
      status[col] = static_cast<Status>(c - '0');
    }
    UnitNode* unit = state_.find_or_create_unit(name);
    unit->status = status;
    state_.known.append(unit);
    unit->check_subunits = !reader_.end_of_line();
    reader_.skip_line();
    return unit;
  }

  // Reads the children of `root` and theirs in turn: after each unit line
  // its own children follow, up to its "." line. The units whose children
  // are being read are kept on a stack of their own, so a tree of any
  // depth is read without the program's stack growing with it.
  void read_children(UnitNode& root) {
    std::vector<UnitNode*> open{&root};
    while (!open.empty()) {
      char kind = next_on_line("a link mark");
      reader_.skip_line();
      if (kind == '.') {
        open.pop_back();
        continue;
      }
      UnitNode* child = read_unit_line();
      if (kind == '$')
        add_subunit(*open.back(), *child, false);
      else
        open.back()->withs.append(child, kind == '/');
      open.push_back(child);
    }
  }

  CharReader reader_;
  ShellState& state_;
};

Fatal session_error(const std::string& what, const char* error_name) {
  return Fatal{{std::string(" ERROR  ") + kSessionFile + ": " + what, unhandled_line(error_name)}};
}

}  // namespace

std::string format_session(ShellState& state) { return SessionWriter(state).write(); }

dos::DosError save_session(dos::FileSystem& fs, ShellState& state) {
  if (state.abandon) return dos::DosError::none;
  return dos::write_file_replacing(fs, kSessionFile, format_session(state));
}

void parse_session(std::vector<std::string> lines, ShellState& state) {
  SessionReader reader(std::move(lines), state);
  try {
    reader.read();
  } catch (const BadSession& bad) {
    throw session_error("line " + std::to_string(reader.line_number()) + ": " + bad.what, "DATA_ERROR");
  } catch (const EndOfText&) {
    throw session_error("the file ends before the tree is complete", "END_ERROR");
  }
}

bool load_session(dos::FileSystem& fs, Tty& tty, ShellState& state) {
  auto text = dos::read_text_file(fs, kSessionFile);
  if (!text) {
    if (text.error() == dos::DosError::file_not_found) return false;
    throw session_error("cannot be read: " + dos::describe(text.error()), "USE_ERROR");
  }
  parse_session(std::move(text->lines), state);
  bool warned = false;
  UnitTable& table = state.units;
  for (size_t i = 1; i < table.size(); ++i) {
    if (table.at(i) == table.at(0)) continue;
    write_line(tty, " WARNING  " + table.at(i)->name + " not found in previous session");
    state.known.append(table.at(i));
    warned = true;
  }
  if (warned) {
    write_line(tty, "");
    press_return(tty);
  }
  return true;
}

}  // namespace kel
