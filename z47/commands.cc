// The commands of the small editor that work through windows and the
// printer: the master menu, blocks, search and replace, printing, the
// directory listing, help and the file commands.
#include <algorithm>
#include <cctype>
#include <functional>

#include "z47/editor.h"

namespace z47 {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnterKey = 0x0D;
// The length of a file name field; the screen shows what fits.
constexpr size_t kNameLength = 65;
// The text columns of a command window (40-79), and the rows the current
// name may take in CHANGE with the question below it.
constexpr int kWindowWidth = 40;
// With nine rows from row 4 the name ends on row 12 and the question moves to row 13.
constexpr int kMostNameRows = 9;

// Taking a byte keeps the argument of toupper within 0 to 255; a negative char would be undefined
// there.
char upper(uint8_t c) { return static_cast<char>(std::toupper(c)); }

std::string padded_number(int n) { return std::to_string(n); }

// The help text: 24 rows of 78 columns.
const char* const kHelpText[24] = {
    "  PLAIN KEYS        SHIFT KEYS         ALT KEYS           CTRL KEYS",
    " F1 = Com. window   F1 = Rt. margin    F1 = Help screen   F1-10 = specials ",
    " F2 = Print         F2 =               F2 = Print >       B  = mark line   ",
    " F3 = TOF/pager     F3 = Set pager 0   F3 = Printer 1     C  = clear marks ",
    " F4 = pager 1       F4 = Set pager 1   F4 = Printer 2     Hm = line start  ",
    " F5 = pager 2       F5 = Set pager 2   F5 = Row to top    End= end of line ",
    " F6 = pager 3       F6 = Set pager 3   F6 = Last place    PgU= top of file ",
    " F7 = pager 4       F7 = Set pager 4   F7 = Rep buf.load  PgD= end of file ",
    " F8 = EOF/pager     F8 = Set pager 5   F8 = Load buffer   -> = next word   ",
    " F9 = Insert line   F9 = Quick dir.    F9 = Toggle attr.  <- = prev word   ",
    " F10= Ins. buffer   F10=               F10= Delete line   Enter= auto ind. ",
    "",
    " Hm = scroll 1 up   End= scroll 1 down  Ins= insert mode    Del= delete char",
    " PgUp/PgDn = window Tab= tab sequence   BS = back space",
    "",
    " Shift TAB sets tab at cursor pos.          * Z47 CUSTOM HELP SCREEN AREA *   ",
    " Enter will save screen & reset the        Keep your own notes here: the     ",
    " tab count to zero. (1 in ^AI mode)        text is part of the program.      ",
    " Ctrl. Enter will toggle auto indent.    ",
    " * Press Escape to exit this screen.     ",
    "                                         ",
    "                                         ",
    "                                         ",
    "                                         ",
};

}  // namespace

// Runs one command and tells the caller how to go on: back to editing, out of the editor, or on to
// loading another file. T and W only flip a switch and keep the menu up. A command may open
// further windows of its own; the single close_window after it ends them together.
Editor::Flow Editor::master_menu() {
  for (;;) {
    open_window(kCommand);
    message(1, 49, "MASTER COMMAND MENU");
    message(3, 41, "Select option or press Esc. to return.");
    const char* lines[] = {"(E.)  END the edit and save this file",  "(B.)  BACKUP (create filename.bak)",
                           "(F.)  FILES (directory search)",          "(C.)  CHANGE filename (for saving)",
                           "(D.)  DEFINE BLOCK operation",            "(H.)  HELP",
                           "(K.)  KEY file saved for this edit file", "(L.)  LOAD another file (with options)",
                           "(M.)  MERGE data from another file",      "(P.)  PROGRAM Ctrl. keys and def extn",
                           "(S.)  SEARCH and [replace] string",       "(T/W) TAB comp.( )/WORD wrap( )  (x)=ON",
                           "(Q.)  QUIT * RETURN TO DOS * NO SAVE"};
    for (int i = 0; i < 13; ++i) message(5 + i, 40, lines[i]);
    bool stay = true;
    while (stay) {
      // The marks go between the brackets of the T/W line, which is drawn on row 16 from column
      // 40: its blanks are 16 and 29 characters in, hence columns 56 and 69.
      message(16, 56, switches_.tab_compression ? "x" : " ");
      message(16, 69, switches_.word_wrap ? "x" : " ");
      host_.screen.update();
      dos::PcKey key = wait_key();
      if (key.extended()) continue;
      if (key.ch == kEsc) {
        close_window();
        return Flow::edit;
      }
      switch (upper(key.ch)) {
        case 'T': switches_.tab_compression = !switches_.tab_compression; break;
        case 'W': switches_.word_wrap = !switches_.word_wrap; break;
        case 'E':
          // The editor is left only when the file was written. After a failed write the user is
          // back in the text and can try another name or disk.
          if (write_file(file_name_, 0, store_.text_lines(), true)) return Flow::leave;
          close_window();
          return Flow::edit;
        case 'B':
          write_file(name_with_extension(".BAK"), 0, store_.text_lines(), true);
          close_window();
          return Flow::edit;
        case 'F': files_command(); close_window(); return Flow::edit;
        case 'C': change_command(); close_window(); return Flow::edit;
        case 'D': block_operations(); close_window(); return Flow::edit;
        // Help and search close their windows themselves, so unlike the other commands they have
        // no close_window here.
        case 'H': help_screen(); return Flow::edit;
        case 'K':
          open_window(kXFile);
          message(8, 52, "SAVING FILE ...");
          host_.screen.update();
          if (const dos::DosError e = write_settings(host_.fs, name_with_extension(".PGR"), settings_);
              e != dos::DosError::none)
            write_error(e, name_with_extension(".PGR"));
          close_window();
          return Flow::edit;
        case 'L': {
          // The window is closed only when editing goes on; for a reload the result is passed up
          // with the window still open.
          Flow flow = load_command();
          if (flow == Flow::edit) close_window();
          return flow;
        }
        case 'M': merge_command(); close_window(); return Flow::edit;
        case 'P': program_command(); close_window(); return Flow::edit;
        case 'S': search_replace(); return Flow::edit;
        case 'Q':
          if (quit_question()) return Flow::leave;
          close_window();
          return Flow::edit;
        default: break;
      }
    }
  }
}

// Escape confirms the exit here, while in the menu it means going back. An extended key never
// counts as Escape, so it returns to the text.
bool Editor::quit_question() {
  open_window(kExitQuestion);
  message(5, 43, "*  PRESS ESCAPE TO EXIT TO DOS  *");
  message(7, 45, "*  ANY OTHER KEY TO RETURN  *");
  dos::PcKey key = wait_key();
  return !key.extended() && key.ch == kEsc;
}

void Editor::help_screen() {
  beep(true);
  auto& grid = host_.screen.grid();
  grid.clear(text_attr());
  show_mode(kHelp);
  for (int r = 0; r < 24 && r < text_rows_; ++r) {
    std::string line = kHelpText[r];
    // Padding to 78 makes each row reach from column 2 to column 79, over whatever the row held.
    // Row 0 is left to the status line, hence r + 1 below.
    line.resize(78, ' ');
    grid.write(r + 1, 2, line, text_attr());
  }
  while (wait_key().ch != kEsc) {
  }
  close_window();
}

// ---------------------------------------------------------------- printing

void Editor::print_lines(int first, int last, const std::string& prefix, int block_first, int block_last) {
  // Prints the records from first up to but not including last, one text line at a time. A text
  // line may run over several records, so r jumps from line to line. A start past the text returns
  // before the mode display is touched.
  if (first >= store_.text_lines()) return;
  show_mode(kPrint);
  host_.screen.update();
  int r = first;
  while (r < last) {
    // A line that continues past the range is cut at last, so a block ending inside a line prints
    // only its own records.
    const int end = std::min(store_.line_end(r), last);
    std::string out;
    // A range can begin in the middle of a line. Such a piece gets the prefix only if it is a
    // bound of the block; otherwise the prefix marks true line starts.
    if (starts_line(store_.at(r)) || r == block_first || r == block_last) out += prefix;
    // The characters of the line from this record on.
    std::string text = joined_text(store_, r, end);
    // The end mark is stored as a character of the text and must not reach the printer.
    if (!text.empty() && static_cast<uint8_t>(text.back()) == kEndMark) text.pop_back();
    out += text + "\r\n";
    if (const dos::DosError e = host_.printer.print(out); e != dos::DosError::none) {
      printer_error(e);
      break;
    }
    r = end;
    // A key stops the printing after the line it came during; a look at
    // the keyboard costs far less than printing a line.
    if (host_.keys.key_ready()) {
      while (host_.keys.key_ready()) host_.keys.read_key();
      // The waiting keys have all been read by now, so none of them is left to act as an editing
      // command afterwards.
      break;
    }
  }
  show_mode(kEdit);
}

// Shows the box for a critical DOS error and returns true. For any other error it shows nothing
// and returns false, which leaves the message to the caller. A null file stands for a device, and
// then writing is not looked at.
bool Editor::critical_error(dos::DosError error, const std::string* file, bool writing) {
  static const char* const kTexts[] = {
      "Diskette is write protected",  "Unknown unit specified",      "Drive not ready error",
      "Command not recognized error", "Bad cylic redundancy check",  "Bad request structure lenth",
      "Disk seek-to-track error",     "Media type not acceptable",   "Sector not found error",
      "Printer out of paper error",   "Write fault",                 "Read fault",
      "General failure"};
  // The number is the index into kTexts, so the order of the texts must match the numbering of
  // critical_error_number.
  const int number = dos::critical_error_number(error);
  if (number < 0) return false;
  const std::string where = file ? std::string("Drive ") + drive_letter(*file) + ": " +
                                       (writing ? "writing " : "reading ") + "user file"
                                 : "DEVICE NOT RESPONDING ERROR";
  std::vector<std::string> lines = {kTexts[number], where, "", "AN ERROR HAS OCCURED IN DOS", "THE EDIT FILE IS SAFE",
                                    "PRESS ANY KEY TO CONTINUE"};
  size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  // Each line gets one blank before it and is filled to one blank past the longest, so all have
  // equal width. With a longest line of 27 characters each becomes 29, the empty one included.
  for (std::string& line : lines) line = " " + line + std::string(width - line.size() + 1, ' ');
  box(10, lines);
  return true;
}

// The printer is a character device, whose failures are all critical.
void Editor::printer_error(dos::DosError error) {
  // An error without a critical number is shown as a write fault, so critical_error does not
  // return false here and a failed print is never silent.
  critical_error(dos::critical_error_number(error) < 0 ? dos::DosError::write_fault : error, nullptr, true);
}

// The general box appears only when critical_error has shown none, so the user gets one box for
// each failure.
void Editor::write_error(dos::DosError error, const std::string& name) {
  if (!critical_error(error, &name, true)) box(10, {"  ERROR WRITING TO DISK  ", "  PRESS ANY KEY TO RESET "});
}

// Sends the bytes up to and including the first carriage return, or all eight if there is none,
// and then one more return.
void Editor::print_string(const std::array<uint8_t, 8>& s) {
  std::string out;
  for (uint8_t c : s) {
    out += static_cast<char>(c);
    if (c == '\r') break;
  }
  out += '\r';
  if (const dos::DosError e = host_.printer.print(out); e != dos::DosError::none) printer_error(e);
}

// ---------------------------------------------------------------- blocks

bool Editor::block_range(int& first, int& last) const {
  // Finds the first two marked records, which are the inclusive bounds of the block; later marks
  // are not looked at. With a single mark first is set but last stays -1, so the bounds may be
  // used only when the result is true.
  first = last = -1;
  for (int r = 0; r < store_.text_lines(); ++r) {
    if (!is_marked(store_.at(r))) continue;
    if (first < 0) {
      first = r;
    } else {
      last = r;
      return true;
    }
  }
  return false;
}

void Editor::block_operations() {
  open_window(kBlockOp);
  message(1, 48, "BLOCK OPERATIONS WINDOW.");
  int first = 0, last = 0;
  // The count is a quick test that spares the scan. block_range must still succeed, since it is
  // what fills first and last.
  if (mark_count_ < 2 || !block_range(first, last)) {
    message(8, 50, "NO BLOCK DEFINED!");
    message(10, 40, "Press [Ctrl.][B] to mark/unmark a line.");
    message(11, 40, "Press [Ctrl.][C] to clear all marks.");
    message(13, 40, "Press any key to return to edit mode");
    wait_key();
    return;
  }
  message(3, 40, "Block starts on line: " + padded_number(first));
  message(4, 40, "Block  ends  on line: " + padded_number(last));
  message(6, 40, "Select option or press Esc. to return.");
  message(8, 40, "(D.) DELETE the marked block");
  message(9, 40, "(M.) MOVE the marked block");
  message(10, 40, "(C.) COPY the marked block");
  message(11, 40, "(P.) PRINT the marked block");
  message(12, 40, "(T.) TRANSFER marked block to disk");
  for (;;) {
    dos::PcKey key = wait_key();
    if (key.ch == kEsc && !key.extended()) return;
    // An extended key becomes 0, which matches no case, so its character byte can't be taken for a
    // command letter.
    switch (key.extended() ? 0 : upper(key.ch)) {
      case 'D': {
        open_window(kBlockOp);
        message(5, 40, "WARNING:  BLOCK DATA WILL BE DELETED!");
        message(7, 40, "Press <CR> to execute. Any other to quit");
        if (wait_key().ch == kEnterKey) {
          // Both bounds belong to the block: records 4 to 6 are 6 - 4 + 1 = 3 records.
          store_.erase(first, last - first + 1);
          // Deleting the whole text would leave no record, and the next line reads record 0, so
          // this has to come first.
          store_.ensure_one_line();
          // If the block ended inside a line, the rest of that line can now be at the top. It has
          // no line before it to continue, so it is made a line start.
          if (!starts_line(store_.at(0))) store_.at(0)[0] = kStartMarker;
          mark_count_ = 0;
        }
        return;
      }
      case 'M': move_or_copy(true, first, last); return;
      case 'C': move_or_copy(false, first, last); return;
      case 'P':
        // print_lines stops before its end, so last + 1 includes the closing line of the block.
        print_lines(first, last + 1, "  ", first, last);
        clear_marks();
        return;
      case 'T': transfer_block(first, last); return;
      default: break;
    }
  }
}

// Lets the user move over the text until Enter, which gives the record under the cursor, or
// Escape, which returns false and leaves target unset. It uses the editor's own top_, row_ and
// col_, so the view stays where the user left it.
bool Editor::position_target(int& target) {
  using namespace dos::scan;
  col_ = kFirstTextColumn;
  for (;;) {
    show_mode(kBlockOp);
    // The keys below change top_ without checking it, so it may be negative or past the text. It
    // is put in range here, before anything is drawn from it.
    clamp_top();
    redraw();
    dos::PcKey key = host_.keys.read_key();
    if (!key.extended()) {
      if (key.ch == kEsc) return false;
      if (key.ch == kEnterKey) {
        target = record();
        return true;
      }
      continue;
    }
    const uint8_t s = key.scan;
    // F3 to F8 go to pager places 0 to 5. F5 has the code f1 + 4, so it takes pager[2].
    if (s >= f1 + 2 && s <= f1 + 7) {
      top_ = settings_.pager[s - (f1 + 2)];
      continue;
    }
    switch (s) {
      case home: --top_; break;
      case end: ++top_; break;
      case up: move_up(); break;
      case down: move_down(); break;
      case page_up: top_ -= text_rows_; break;
      case page_down: top_ += text_rows_; break;
      case ctrl_page_up: top_ = 0; row_ = 1; break;
      // Shows the last screenful; a text shorter than the screen would give a negative top, so
      // that becomes 0.
      case ctrl_page_down: top_ = std::max(0, store_.text_lines() - text_rows_); break;
      default: break;
    }
  }
}

// Inserts a copy of the block before a chosen record, and for a move then erases the original. A
// copy may be repeated: first and last are kept in step with the text, so the block is still known
// after its marks are gone.
void Editor::move_or_copy(bool move, int first, int last) {
  open_window(kBlockOp);
  const char* lines[] = {"Press any key to recover the full",     "screen and then use the cursor pad",
                         "to position the screen and cursor",     "to the desired line insert position.",
                         "Then press ENTER to execute, or press", "Esc. to exit with no action."};
  for (int i = 0; i < 6; ++i) message(4 + i, 41, lines[i]);
  if (wait_key().ch == kEsc) return;
  for (;;) {
    int target = 0;
    if (!position_target(target)) return;
    // The insertion goes before target, so first itself and last + 1 are allowed. For a block of
    // 10 to 12 only 11 and 12 would split it.
    if ((target > first && target <= last) || target > store_.text_lines()) {
      dos::PcKey key = box(12, {" BLOCK MAY NOT BE MOVED ", "OR COPIED ONTO ITSELF OR", " INTO MEMORY FREE SPACE ",
                                 "Press Esc. to return to ", "EDIT. Any other to cont."});
      if (!key.extended() && key.ch == kEsc) return;
      continue;
    }
    const int n = last - first + 1;
    // A move needs the room as well, because both copies exist for a moment. More than n records
    // must be free, so at least one is left over.
    if (store_.free_count() <= n) {
      box(12, {"NOT ENOUGH MEMORY TO COPY", " PRESS ANY KEY TO RESET  "});
      return;
    }
    // The block is copied out first, because each insertion shifts the records behind it and may
    // move the storage.
    std::vector<Record> block(store_.records().begin() + first, store_.records().begin() + last + 1);
    for (int i = 0; i < n; ++i) store_.insert(target + i, block[static_cast<size_t>(i)]);
    // Inserting at or above the block pushes it down. With a block of 10 to 12 and target 4, the
    // copy takes 4 to 6 and the original is now 13 to 15, which is what a move must erase.
    if (target <= first) {
      first += n;
      last += n;
    }
    // The copy's marks and the block's are all cleared.
    for (int r = 0; r < store_.text_lines(); ++r) store_.at(r)[0] = plain_marker(store_.at(r)[0]);
    mark_count_ = 0;
    if (move) {
      // When the copy lies below the original, it moves up by n as the original goes: a block of 2
      // to 4 copied to 8 ends up at 5 to 7.
      store_.erase(first, n);
      store_.ensure_one_line();
      if (!starts_line(store_.at(0))) store_.at(0)[0] = kStartMarker;
      return;
    }
    redraw();
    open_window(kXFile);
    message(3, 40, "The block is still \"locked in\" and may");
    message(4, 40, "be copied to another place.  Press the.");
    message(5, 40, "(Y)es key to continue or any other key");
    message(6, 40, "to return to edit mode.");
    // Only Y goes round again for another target, with the bounds as adjusted above.
    if (upper(wait_key().ch) != 'Y') return;
  }
}

// Appends the block to a transfer file of fixed name in the current directory, so several
// transfers collect there. The marks are cleared only after a successful write; a failure leaves
// the block marked for another try.
void Editor::transfer_block(int first, int last) {
  open_window(kXFile);
  message(8, 52, "SAVING FILE ...");
  host_.screen.update();
  const std::string name = "Z47DTF" + settings_.extension();
  WriteOptions options;
  options.style = style_;
  options.tab_compression = switches_.tab_compression;
  std::string bytes = write_text(store_, first, last + 1, options);
  std::string old;
  if (host_.fs.exists(name)) {
    auto existing = dos::read_file(host_.fs, name);
    if (!existing) {
      if (!critical_error(existing.error(), &name, false)) write_error(existing.error(), name);
      return;
    }
    old = std::move(*existing);
    // The new block replaces the end-of-file byte of the earlier transfer.
    if (!old.empty() && old.back() == '\x1a') old.pop_back();
  }
  // The old contents and the new block are written together as one whole file, which is why the
  // old bytes had to be read first.
  if (const dos::DosError e = dos::write_file_replacing(host_.fs, name, old + bytes); e != dos::DosError::none) {
    write_error(e, name);
    return;
  }
  clear_marks();
}

// ---------------------------------------------------------------- search and replace

void Editor::search_replace() {
  open_window(kCommand);
  message(1, 49, "SEARCH COMMAND WINDOW");
  message(3, 40, "Enter search string.");
  std::string search = read_field(3, 63, 15);
  // The code below reads the last character of the search string, so an empty one has to stop
  // here.
  if (search.empty()) {
    close_window();
    return;
  }
  message(4, 40, "Enter replace string.");
  std::string replacement = read_field(4, 63, 15);
  message(6, 40, "Press any key except [+] to start.");
  message(7, 40, "Press the [+] key to replace all.");
  const bool replace_all = wait_key().ch == '+';
  search_ = search;
  replace_ = replacement;
  close_window();

  const int n = static_cast<int>(search.size());
  std::array<int, 256> shift;
  shift.fill(n);
  // The table tells how far the pattern may move when a given byte is under its last place: the
  // distance from that byte's last occurrence to the pattern's end, or n if it does not occur. For
  // TEXT, E gives 2, X gives 1, T gives 0 and other bytes 4.
  for (int i = 0; i < n; ++i) shift[static_cast<uint8_t>(search[i])] = n - 1 - i;

  auto show_searching = [&]() {
    std::string line = " Searching for:                  Replacing with:                  Any key to end";
    line.resize(80, ' ');
    // Each string replaces as many blanks as it is long, so the row stays 80 wide. A field holds
    // up to 15 characters, which fits before the next label.
    line.replace(16, search.size(), search);
    line.replace(49, replacement.size(), replacement);
    host_.screen.grid().write(0, 0, line, status_attr());
  };
  show_searching();
  // The search starts with the cursor's whole record, whatever the column, and the text above it
  // is not searched. A cursor past the text gives text_lines, and the loop does not run.
  int line_rec = record() < store_.text_lines() ? record() : store_.text_lines();
  int start_pos = 0;  // position in the line's text, counted from `line_rec`
  bool ended = false;
  while (!ended && line_rec < store_.text_lines()) {
    // Taken afresh on each round, because a replacement may have changed the text and the number
    // of records in the line.
    const int end = store_.line_end(line_rec);
    // The records of a line are joined, so a match may run over a record boundary but not from one
    // line into the next.
    const std::string text = column_bytes(store_, line_rec, end);
    int align = start_pos;
    int found = -1;
    while (align + n <= static_cast<int>(text.size())) {
      const uint8_t last = static_cast<uint8_t>(text[static_cast<size_t>(align + n - 1)]);
      if (last != static_cast<uint8_t>(search[static_cast<size_t>(n - 1)])) {
        // Only the pattern's own last byte has shift 0, and it does not get here, so the step is
        // at least 1 and no match is jumped over.
        align += std::max(1, shift[last]);
        continue;
      }
      // The last byte already matches, so comparing starts one before it and goes backwards. A
      // pattern of one character gives i = -1 and is found at once.
      int i = n - 2;
      while (i >= 0 && text[static_cast<size_t>(align + i)] == search[static_cast<size_t>(i)]) --i;
      if (i < 0) {
        found = align;
        break;
      }
      // The table holds 0 for the byte under the last place, which would never advance; one step
      // is used after a partial match.
      ++align;
    }
    if (found < 0) {
      line_rec = end;
      start_pos = 0;
      // A key ends the search after the line it came during.
      if (host_.keys.key_ready()) {
        host_.keys.read_key();
        ended = true;
      }
      continue;
    }
    // Turns the position in the joined text into a record and a column: position kTextColumns + 2
    // is the third text column of the record after line_rec.
    const int match_rec = line_rec + found / kTextColumns;
    place_cursor_on(match_rec, kFirstTextColumn + found % kTextColumns);
    std::string status = "FOUND on       @ cursor  Press: CR,Space,Esc. or \\  to repl.,skip,exit or stand";
    status.resize(80, ' ');
    std::string number = std::to_string(match_rec);
    status.replace(9, number.size(), number);
    draw_text();
    host_.screen.grid().write(0, 0, status, status_attr());
    host_.screen.set_cursor(row_, col_);
    // With replace all the key loop is skipped, and each match is shown and replaced without
    // asking.
    bool do_replace = replace_all;
    while (!do_replace) {
      dos::PcKey key = wait_key();
      if (key.extended()) continue;
      if (key.ch == kEnterKey) {
        do_replace = true;
      } else if (key.ch == ' ') {
        beep(true);
        break;
      } else if (key.ch == kEsc) {
        ended = true;
        break;
      } else if (key.ch == '\\') {
        ended = true;
        redraw();
        return;
      }
    }
    if (ended) break;
    if (!do_replace) {
      // A skipped match is passed by the replacement's length, held between 1 and n. With a search
      // string of 5, a replacement of 2 moves on 2, one of 9 moves 5, and an empty one still moves
      // 1, so the same match isn't found again.
      start_pos = found + std::clamp<int>(static_cast<int>(replacement.size()), 1, n);
      show_searching();
      continue;
    }
    // Kept to notice afterwards whether the deletions made the text lose a record.
    const int lines_before = store_.text_lines();
    // The gap is first made to fit, then overwritten. For "cat" to "horse" diff is 2: two blanks
    // go in at the match and five characters are written. For the reverse diff is -2 and two
    // characters are deleted.
    const int diff = static_cast<int>(replacement.size()) - n;
    const int match_col = kFirstTextColumn + found % kTextColumns;
    for (int i = 0; i < diff; ++i)
      if (!insert_at(match_rec, match_col, ' ')) break;
    for (int i = 0; i < -diff; ++i) delete_at(match_rec, match_col);
    for (size_t i = 0; i < replacement.size(); ++i) {
      const int p = found + static_cast<int>(i);
      // Record and column are worked out for each character, since the replacement may run over
      // the end of a record.
      store_.at(line_rec + p / kTextColumns)[kFirstTextColumn + p % kTextColumns] = typed_column(static_cast<uint8_t>(replacement[i]));
    }
    if (store_.text_lines() < lines_before) {
      // Fewer records means the line was joined up again, so the search goes back to the start of
      // the record that held the match.
      start_pos = found - found % kTextColumns;
    } else if (diff < 0) {
      // The shorter replacement can't contain the search string, but it may form a new match with
      // the text after it: "aa" to "a" turns "aaaa" into a single "a". Each round shortens the
      // text, so this ends.
      start_pos = found;
    } else {
      // Going on behind the replacement keeps it from being searched again; changing "a" to "aa"
      // would otherwise never end.
      start_pos = found + static_cast<int>(replacement.size());
    }
    show_searching();
  }
  // The closing message is for a search that ran to the end of the text, not for one stopped by a
  // key. Its 44 characters and 36 blanks fill the status row.
  if (!ended) {
    host_.screen.grid().write(0, 0, std::string("Search complete .... Returning to edit mode.") + std::string(36, ' '),
                              status_attr());
    beep();
    beep();
    host_.screen.update();
  }
  show_mode(kEdit);
  redraw();
}

// ---------------------------------------------------------------- files

void Editor::directory_listing(const std::string& pattern, const std::string& heading, int heading_col) {
  auto& grid = host_.screen.grid();
  grid.clear(text_attr());
  auto entries = host_.fs.search(pattern);
  if (!entries) {
    message(12, 11, "ACCESS ERROR! -NO MATCH FOUND- Check search path/criterion.");
  } else {
    int shown = 0;
    for (const dos::DirEntry& e : *entries) {
      // Directories are passed over before counting, so they take no place and a list of
      // directories alone reports no match.
      if (e.is_directory) continue;
      if (shown >= 120) break;
      // Five names go on a row, 16 columns each, cut to 15 so that a blank parts them. The seventh
      // file has shown = 6 and goes to row 2, column 16; 120 names fill rows 1 to 24.
      grid.write(1 + shown / 5, (shown % 5) * 16, e.name.substr(0, 15), text_attr());
      ++shown;
    }
    if (shown == 0) message(12, 5, "NO MATCH FOUND! Check format; ie. \\dir\\*.*  trailing \\ must be included");
  }
  grid.fill(0, 0, 0, 79, {' ', status_attr()});
  grid.write(0, 0, heading, status_attr());
  if (heading_col > 0) grid.write(0, heading_col, pattern, status_attr());
  wait_key();
}

void Editor::files_command() {
  for (;;) {
    open_window(kXFile);
    message(1, 44, "DIRECTORY SEARCH COMMAND WINDOW");
    const char* lines[] = {"Enter search criterion or just press",   "[ENTER] with a null string to list the",
                           "current default directory.",             "Example: \\DOS\\SAMPLES\\*.BAS would list",
                           "all the .BAS files in \\DOS\\SAMPLES dir.", "HINT: use *.* to list all files in dir."};
    for (int i = 0; i < 6; ++i) message(3 + i, 40, lines[i]);
    message(11, 40, "Use?");
    std::string answer = read_field(11, 45, kNameLength);
    std::string pattern = "*.*";
    if (!answer.empty()) {
      bool wildcard = false;
      // check_name can change status_name_, which belongs to the file being edited. It is put back
      // on both ways out, so a listing does not alter the name shown.
      const std::string saved_status = status_name_;
      if (!check_name(answer, pattern, wildcard)) {
        status_name_ = saved_status;
        message(14, 40, "FILESPEC INVALID Try again? (Y/N)");
        if (upper(wait_key().ch) == 'Y') continue;
        return;
      }
      status_name_ = saved_status;
    }
    // The heading is 25 characters long, so the pattern at column 26 follows it after one blank.
    directory_listing(pattern, " Any key exits...Listing:", 26);
    return;
  }
}

// The shared dialogue for entering a file name. draw fills the window and returns the row for the
// question; take gets the checked name and its status form and does the work. If take returns true
// the dialogue is over, if false the refusal is shown and Y starts again with a fresh window.
void Editor::name_window(int mode, const std::function<int()>& draw, const std::string& prompt,
                         const std::string& refusal, const std::function<bool(const std::string&, const std::string&)>& take) {
  for (;;) {
    open_window(mode);
    const int question = draw();
    message(question, 40, prompt);
    message(std::max(12, question + 3), 40, "Press ENTER to return with no change.");
    const std::string answer = read_field(question + 1, 40, kNameLength);
    if (answer.empty()) return;
    std::string name;
    bool wildcard = false;
    const std::string saved_status = status_name_;
    const bool valid = check_name(answer, name, wildcard) && !wildcard;
    const std::string status = status_name_;
    // Restored before take runs, so only a caller that stores the status it is handed changes the
    // displayed name.
    status_name_ = saved_status;
    // take is not called for an invalid name or one with wildcards; these go straight to the
    // refusal.
    if (valid && take(name, status)) return;
    message(14, 40, refusal);
    if (upper(wait_key().ch) != 'Y') return;
  }
}

void Editor::change_command() {
  auto draw = [this] {
    message(2, 40, "The current file specification is:");
    // The whole name, on as many rows of the window as it takes; the
    // question follows it.
    const int rows = std::clamp((static_cast<int>(file_name_.size()) + kWindowWidth - 1) / kWindowWidth, 1,
                                kMostNameRows);
    auto& grid = host_.screen.grid();
    for (int i = 0; i < rows; ++i) {
      // The row count is rounded up, so a 65-character name takes (65 + 39) / 40 = 2 rows, the
      // second with 25 characters. No row starts past the end of the name, where substr would
      // throw.
      const std::string piece = file_name_.substr(static_cast<size_t>(i * kWindowWidth), kWindowWidth);
      for (size_t c = 0; c < piece.size(); ++c)
        grid.put(4 + i, 40 + static_cast<int>(c), {static_cast<uint8_t>(piece[c]), window_attr()});
    }
    // Names of one or two rows keep the question on row 6; three rows fill 4 to 6 and push it to
    // row 7.
    return std::max(6, 4 + rows);
  };
  name_window(kXFile, draw, "Enter new:  [d:] [path] filename [.ext]", "FILESPEC INVALID Try again? (Y/N)",
              [this](const std::string& name, const std::string& status) {
                // Nothing is changed until the name has passed, so a refused one leaves the old
                // name in force. No file is touched here; the new name counts from the next save.
                if (!name_can_hold_a_file(name)) return false;
                file_name_ = name;
                status_name_ = status;
                return true;
              });
}

void Editor::merge_command() {
  auto draw = [this] {
    message(1, 51, "FILE MERGE WINDOW");
    return 6;
  };
  name_window(kMerge, draw, "Enter the:  [d:] [path] filename [.ext]", "FILE NOT FOUND!  Try again? (Y/N)",
              [this](const std::string& name, const std::string&) {
                // The file is read in full before the text is changed. A failure that is not
                // critical makes this return false, which brings up the not found question.
                auto bytes = dos::read_file(host_.fs, name);
                // A critical error has had its box: no question follows.
                if (!bytes) return critical_error(bytes.error(), &name, false);
                open_window(kMerge);
                message(8, 40, "Appending edit file with merged data");
                host_.screen.update();
                // Two records stay free while the file is read.
                const int limit = store_.max_lines();
                store_.set_max_lines(limit - 2);
                const LoadResult result = load_text(store_, *bytes, charset_);
                // Put back at once, whatever the load returned, so the lower limit holds for this
                // read alone. With a limit of 1000 the read may fill 998.
                store_.set_max_lines(limit);
                // Lack of memory still counts as done: the box has told the user, and asking for
                // another name would not help.
                if (result == LoadResult::out_of_memory)
                  box(10, {"  OUT OF MEMORY ERROR   ", " PRESS ANY KEY TO RESET "});
                return true;
              });
}

// Only decides whether the caller may load another file; the loading itself is left to it. N goes
// on without saving, Escape goes back, and any other key, extended ones included, saves first.
Editor::Flow Editor::load_command() {
  open_window(kCommand);
  message(5, 40, "Want to save the current file ? (Y/N)");
  message(7, 40, "Select option or press Esc. to return.");
  dos::PcKey key = wait_key();
  if (!key.extended() && key.ch == kEsc) return Flow::edit;
  if (key.extended() || upper(key.ch) != 'N') {
    // If the save fails the text stays in the editor, since a reload would lose it.
    if (!write_file(file_name_, 0, store_.text_lines(), true)) return Flow::edit;
  }
  return Flow::reload;
}

void Editor::program_command() {
  open_window(kCommand);
  for (int k = 0; k < 10; ++k) {
    message(3, 40, "Enter the new character or just press");
    message(4, 40, "ENTER for no change. Alt. keypad is ok.");
    // Keys below 10 get a leading zero, F01 to F09, so the prompt keeps one length and the entry
    // field one column.
    std::string prompt = "Key F" + std::string(k + 1 < 10 ? "0" : "") + std::to_string(k + 1) + "  Now = ";
    prompt += static_cast<char>(settings_.special_chars[static_cast<size_t>(k)]);
    prompt += "   Enter new char.  ";
    message(7, 40, prompt);
    std::string answer = read_field(7, 75, 1);
    // The new character is in force at once; writing the settings to disk is a separate question
    // at the end.
    if (!answer.empty()) settings_.special_chars[static_cast<size_t>(k)] = static_cast<uint8_t>(answer[0]);
  }
  for (;;) {
    message(9, 40, "Enter 3 char. extension: .   ");
    std::string answer = read_field(9, 66, 3);
    if (answer.empty()) break;
    if (answer.size() == 3) {
      // The characters go to places 1 to 3, and place 0 keeps what it holds. An extension of one
      // or two characters is refused and asked for again, so blanks have to be typed; an empty
      // answer keeps the old one.
      for (int i = 0; i < 3; ++i) settings_.default_extension[static_cast<size_t>(i + 1)] = static_cast<uint8_t>(answer[static_cast<size_t>(i)]);
      break;
    }
    message(11, 40, "Must be 3 char. spaces are ok");
  }
  message(16, 40, "Save a default file for this dir?  (Y/N)");
  // Any other key keeps the changes in memory only; they can still be saved beside the edited file
  // with K in the master menu.
  if (upper(wait_key().ch) == 'Y') {
    show_mode(kXFile);
    message(8, 52, "SAVING FILE ...");
    host_.screen.update();
    if (const dos::DosError e = write_settings(host_.fs, "Z47SETUP.DEF", settings_); e != dos::DosError::none)
      write_error(e, "Z47SETUP.DEF");
  }
}

}  // namespace z47
