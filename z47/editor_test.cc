#include "z47/editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace z47 {
namespace {

// A script's keys are all typed ahead; the keys of a later script are
// typed only once the editor waits for a key with the script before used
// up, so that a search or a print, which a typed key stops, does not see
// them.
class SteppedKeys : public dos::ScriptedKeySource {
 public:
  void later(std::string_view script) { later_.emplace_back(script); }
  dos::PcKey read_key() override {
    if (remaining() == 0 && !later_.empty()) {
      push(later_.front());
      later_.pop_front();
    }
    return ScriptedKeySource::read_key();
  }

 private:
  std::deque<std::string> later_;
};

// One editor run over an in-memory disk, screen and keyboard: the keys of
// the script are typed, then those of the later one, and the run ends with
// the scripts (or by itself).
struct Session {
  dos::HeadlessScreen screen;
  SteppedKeys keys;
  dos::FakeFileSystem fs;
  dos::FakePrinter printer;
  dos::FakeEnvironment env;
  std::unique_ptr<Editor> editor;
  int code = -1;  // -1: the script ran out while editing

  void run(const std::vector<std::string>& args, const std::string& script, const std::string& later = "") {
    editor = std::make_unique<Editor>(Editor::Host{screen, keys, fs, printer, env}, parse_command_line(args));
    keys.push(script);
    if (!later.empty()) keys.later(later);
    try {
      code = editor->run();
    } catch (const dos::ScriptExhausted&) {
    }
  }
  std::string file(const std::string& name) { return fs.contents(name).value_or("(none)"); }
  std::string row(int r) { return screen.text(r); }
  int col() { return editor->cursor_col(); }
};

const std::string kSave = "<F1>E";

TEST(Z47, ShowsTheFileWithItsStatusLine) {
  Session s;
  s.fs.put("NOTES.TXT", "first line\r\nsecond\r\n");
  s.run({"NOTES.TXT"}, "");
  EXPECT_EQ(s.row(0), "C:NOTES.TXT      Line: 00   Col: 02  Free: " + std::to_string(s.editor->store().free_count()) +
                          "   Mode: EDIT         RtMar.=79  ");
  EXPECT_EQ(s.screen.bytes(1).substr(0, 14), "\xAF first line  ");
  EXPECT_EQ(s.screen.bytes(2).substr(0, 8), "\xAF second");
  EXPECT_EQ(s.screen.bytes(3).substr(0, 2), "F ");
  EXPECT_EQ(s.screen.grid().at(1, 5).attr, 0x1A);
  EXPECT_EQ(s.screen.grid().at(0, 5).attr, 0x4F);
}

TEST(Z47, TypingOverwritesAndEndSavesKeepingTheLineEnds) {
  Session s;
  s.fs.put("a.txt", "hello\nworld\n");
  s.run({"a.txt"}, "J<Down>O" + kSave);
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.file("a.txt"), "Jello\nwOrld\n");

  Session dos_text;
  dos_text.fs.put("b.txt", "hello\r\n");
  dos_text.run({"b.txt"}, "<End>" + kSave);
  EXPECT_EQ(dos_text.file("b.txt"), "hello\r\n\x1a");
}

// A ^Z inside a file is text: everything after it is saved again, and
// only the final end mark is the one z47 writes itself.
TEST(Z47, TextAfterAnInnerCtrlZIsSaved) {
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += "line " + std::to_string(i) + (i == 40 ? "\x1a" : "") + "\r\n";
  Session s;
  s.fs.put("z.txt", text + "\x1a");
  s.run({"z.txt"}, "L" + kSave);
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.file("z.txt"), "L" + text.substr(1) + "\x1a");
}

TEST(Z47, NewFileIsCreatedOnlyWhenEnded) {
  Session s;
  s.run({"new.txt"}, "ab");
  EXPECT_FALSE(s.fs.exists("new.txt"));
  Session t;
  t.run({"new.txt"}, "ab" + kSave);
  EXPECT_EQ(t.file("new.txt"), "ab\r\n\x1a");
}

TEST(Z47, AFileThatCannotBeOpenedIsNeverTakenForANewOne) {
  Session s;
  s.fs.put("KEEP.TXT", "precious\r\n");
  s.fs.fail_nth(dos::FakeFileSystem::Operation::open, 1, dos::DosError::access_denied);
  s.run({"KEEP.TXT"}, "");
  EXPECT_EQ(s.file("KEEP.TXT"), "precious\r\n");
}

TEST(Z47, EmptyNameAtThePromptReturnsToDos) {
  Session s;
  s.run({}, "<Enter>");
  EXPECT_EQ(s.code, 0);
  Session bad;
  bad.run({}, "nodir\\name.txt<Enter>");
  EXPECT_NE(bad.screen.dump().find("DISK ERROR OR FILESPEC INVALID PLEASE TRY AGAIN"), std::string::npos);
}

// Names longer than DOS's 8.3 name a file like any other.
TEST(Z47, LongNamesAreOpenedWhole) {
  for (const char* name : {"greetings.adb", "shapes-circles-draw.ads", "a.verylongextension"}) {
    Session s;
    s.fs.put(name, "text\r\n");
    s.run({name}, "");
    EXPECT_EQ(s.screen.dump().find("FILESPEC INVALID"), std::string::npos) << name;
    EXPECT_NE(s.screen.dump().find("text"), std::string::npos) << name;
  }
}

TEST(Z47, FileTooLargeForMemoryIsRefused) {
  Session s;
  s.env.set("KXMEM", "49");  // eleven records
  std::string text;
  for (int i = 0; i < 12; ++i) text += "x\r\n";
  s.fs.put("BIG.TXT", text);
  s.run({"BIG.TXT"}, "<Enter>");
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(s.screen.bells(), 20);
  EXPECT_EQ(s.file("BIG.TXT"), text);
}

TEST(Z47, TabSequenceAndShiftTab) {
  std::vector<int> cols;
  for (int presses = 1; presses <= 5; ++presses) {
    Session s;
    s.fs.put("a.txt", "x\r\n");
    std::string script;
    for (int i = 0; i < presses; ++i) script += "<Tab>";
    s.run({"a.txt"}, script);
    cols.push_back(s.col());
  }
  EXPECT_EQ(cols, (std::vector<int>{12, 22, 42, 2, 12}));

  // Shift+Tab stores the cursor column as the next entry of the sequence.
  Session set;
  set.fs.put("a.txt", "x\r\n");
  set.run({"a.txt"}, "<Right><Right><S-Tab><C-PgUp><Enter><Up><Tab>");
  EXPECT_EQ(set.editor->settings().tab_columns[0], 4);
  EXPECT_EQ(set.col(), 4);
}

TEST(Z47, DeletedRecordsComeBackInTheirOrder) {
  Session s;
  s.fs.put("a.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
  s.run({"a.txt"}, "<A-F10><A-F10><A-F10><F10><F10><F10>" + kSave);
  EXPECT_EQ(s.file("a.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n\x1a");
  Session f9;
  f9.fs.put("a.txt", "one\r\n");
  f9.run({"a.txt"}, "<F9>" + kSave);
  EXPECT_EQ(f9.file("a.txt"), "\r\none\r\n\x1a");
}

TEST(Z47, ThirdBlockMarkIsRefused) {
  Session s;
  s.fs.put("a.txt", "1\r\n2\r\n3\r\n");
  s.run({"a.txt"}, "<C-b><Down><C-b><Down><C-b>");
  EXPECT_NE(s.screen.dump().find("BLOCK IS ALREADY DEFINED"), std::string::npos);
  EXPECT_EQ(s.screen.bytes(1)[0], 'B');
  EXPECT_EQ(s.screen.bytes(2)[0], 'B');
  EXPECT_EQ(s.screen.bytes(3)[0], static_cast<char>(kStartMarker));
}

TEST(Z47, WordWrapAtTheRightMargin) {
  Session s;
  std::string line(74, 'a');
  s.fs.put("a.txt", "");
  // 74 letters fill columns 2-75, a blank at 76, then "abc" ends on 79.
  s.run({"a.txt"}, line + " abc");
  EXPECT_EQ(s.editor->cursor_row(), 2);
  EXPECT_EQ(s.col(), 5);
  EXPECT_EQ(s.screen.bytes(2).substr(0, 5), std::string("\xAF abc"));

  Session save;
  save.run({"w.txt"}, line + " abc" + kSave);
  EXPECT_EQ(save.file("w.txt"), line + "\r\nabc\r\n\x1a");

  Session long_word;
  long_word.run({"w.txt"}, std::string(78, 'x'));
  EXPECT_GT(long_word.screen.bells(), 0);
  EXPECT_EQ(long_word.editor->cursor_row(), 2);
  EXPECT_EQ(long_word.col(), 2);
}

TEST(Z47, InsertModeDelAndBackspace) {
  Session del;
  del.fs.put("a.txt", "abc\r\n\r\nz\r\n");
  del.run({"a.txt"}, "<Del><Down><Del>" + kSave);
  EXPECT_EQ(del.file("a.txt"), "bc\r\nz\r\n\x1a");

  Session ins;
  ins.fs.put("a.txt", "ace\r\n");
  ins.run({"a.txt"}, "<Right><Ins>b" + kSave);
  EXPECT_EQ(ins.file("a.txt"), "abce\r\n\x1a");

  Session at_end;
  at_end.fs.put("a.txt", "ab\r\n");
  at_end.run({"a.txt"}, "<C-End><Ins>");
  EXPECT_FALSE(at_end.editor->insert_mode());
}

// Insert mode shows as an underline cursor, overwrite as a block; the usual
// shape comes back at the return to DOS.
TEST(Z47, TheCursorShapeShowsInsertMode) {
  const struct {
    std::string keys;
    dos::CursorShape shape;
  } cases[] = {
      {"", dos::CursorShape::block},
      {"<Ins>", dos::CursorShape::underline},
      {"<Ins><Ins>", dos::CursorShape::block},
      {"<Ins><C-End>", dos::CursorShape::block},  // after the line's end insert mode ends
      {"<Ins><F1>Q<Esc>", dos::CursorShape::standard},
  };
  for (const auto& c : cases) {
    Session s;
    s.fs.put("a.txt", "ace\r\n");
    s.run({"a.txt"}, c.keys);
    EXPECT_EQ(s.screen.cursor_shape(), c.shape) << c.keys;
  }
}

TEST(Z47, SearchAndReplace) {
  Session across;
  // "xy" split over a line's first record and its continuation is found;
  // at the end of one line and the start of the next it is not.
  across.fs.put("a.txt", std::string(77, '.') + "xy\r\n" + std::string(10, '.') + "x\r\ny\r\n");
  across.run({"a.txt"}, "<F1>Sxy<Enter>Z<Enter>+", kSave);
  EXPECT_EQ(across.file("a.txt"), std::string(77, '.') + "Z\r\n" + std::string(10, '.') + "x\r\ny\r\n\x1a");

  Session shrink;
  shrink.fs.put("a.txt", "aaaa\r\n");
  shrink.run({"a.txt"}, "<F1>Saa<Enter>a<Enter>+", kSave);
  EXPECT_EQ(shrink.file("a.txt"), "a\r\n\x1a");

  // Space skips a match, Return replaces one; the search goes on after the
  // skipped match even when the replacement is longer than the string.
  Session ask;
  ask.fs.put("a.txt", "ab ab ab\r\n");
  ask.run({"a.txt"}, "<F1>Sab<Enter>xyz<Enter>x <Enter><Esc>", kSave);
  EXPECT_EQ(ask.file("a.txt"), "ab xyz ab\r\n\x1a");

  Session grow;
  grow.fs.put("a.txt", "a-b-c\r\n");
  grow.run({"a.txt"}, "<F1>S-<Enter>--<Enter>x<Enter><Enter>", kSave);
  EXPECT_EQ(grow.file("a.txt"), "a--b--c\r\n\x1a");
}

// A key pressed while printing or searching stops it after the current
// line; printing empties the keyboard, the search takes the one key.
TEST(Z47, AKeyStopsPrintingAndSearchingAfterTheLine) {
  Session print;
  print.fs.put("a.txt", "one\r\ntwo\r\nthree\r\n");
  print.run({"a.txt"}, "<F2>xy");
  EXPECT_EQ(print.printer.printed, "  one\r\n");
  EXPECT_EQ(line_text(print.editor->store(), 0), "one");  // the keys were not typed

  Session search;
  search.fs.put("a.txt", "one\r\ntwo\r\nneedle\r\n");
  search.run({"a.txt"}, "<F1>Sneedle<Enter>N<Enter><Enter><Enter>" + kSave);
  EXPECT_EQ(search.file("a.txt"), "one\r\ntwo\r\nneedle\r\n\x1a");
}

// CHANGE shows the whole current name, on the rows it takes.
TEST(Z47, ChangeShowsTheWholeCurrentName) {
  const std::string name = "projects\\korvex\\sources\\library\\fixtures\\of\\the\\loader\\NOTES.TXT";
  Session s;
  s.fs.put(name, "text\r\n");
  s.run({name}, "<F1>C");
  EXPECT_EQ(s.row(4).substr(40) + s.row(5).substr(40, name.size() - 40), name);
  EXPECT_EQ(s.row(6).substr(40, 10), "Enter new:");
  EXPECT_EQ(s.row(12).substr(40, 37), "Press ENTER to return with no change.");
}

TEST(Z47, BlockTransferAppendsAndCopyClearsMarks) {
  Session s;
  s.fs.put("a.txt", "one\r\ntwo\r\nthree\r\n");
  s.run({"a.txt"}, "<C-b><Down><C-b><F1>DT<Up><C-b><Down><C-b><F1>DT" + kSave);
  EXPECT_EQ(s.file("Z47DTF"), "one\r\ntwo\r\none\r\ntwo\r\n\x1a");

  Session copy;
  copy.fs.put("a.txt", "one\r\ntwo\r\nthree\r\n");
  copy.run({"a.txt"}, "<C-b><F1>D");
  EXPECT_NE(copy.screen.dump().find("NO BLOCK DEFINED!"), std::string::npos);

  Session c2;
  c2.fs.put("a.txt", "one\r\ntwo\r\nthree\r\n");
  c2.run({"a.txt"}, "<C-b><Down><C-b><F1>DCx<Down><Enter>n" + kSave);
  EXPECT_EQ(c2.file("a.txt"), "one\r\ntwo\r\none\r\ntwo\r\nthree\r\n\x1a");

  Session move;
  move.fs.put("a.txt", "one\r\ntwo\r\nthree\r\n");
  // Onto itself is refused (any key goes on positioning), then after the text.
  move.run({"a.txt"}, "<C-b><Down><C-b><F1>DMx<Enter>x<Down><Down><Enter>" + kSave);
  EXPECT_EQ(move.file("a.txt"), "three\r\none\r\ntwo\r\n\x1a");
}

TEST(Z47, PrintsALongLineAsOneLine) {
  Session s;
  s.fs.put("a.txt", std::string(200, 'p') + "\r\nq\r\n");
  s.run({"a.txt"}, "<F2>");
  EXPECT_EQ(s.printer.printed, "  " + std::string(200, 'p') + "\r\n  q\r\n");

  Session strings;
  strings.fs.put("a.txt", "a\r\n");
  strings.run({"a.txt"}, "<A-F3><A-F4><A-F2>");
  EXPECT_EQ(strings.printer.printed, "\f       \r\x1b@      \r> a\r\n");

  Session not_ready;
  not_ready.printer.ready = false;
  not_ready.fs.put("a.txt", "a\r\n");
  not_ready.run({"a.txt"}, "<F2>");
  EXPECT_NE(not_ready.screen.dump().find("DEVICE NOT RESPONDING ERROR"), std::string::npos);
}

// The critical-error box names what failed: a disk with its drive and the
// transfer, or the printer as a device; then editing goes on.
TEST(Z47, CriticalErrorsShowTheirTexts) {
  Session printer;
  printer.printer.ready = false;
  printer.fs.put("a.txt", "a\r\n");
  printer.run({"a.txt"}, "<F2>");
  for (const char* line : {" Drive not ready error", " DEVICE NOT RESPONDING ERROR", " THE EDIT FILE IS SAFE"})
    EXPECT_NE(printer.screen.dump().find(line), std::string::npos) << line << printer.screen.dump();

  Session disk;
  disk.fs.put("a.txt", "a\r\n");
  disk.fs.fail_nth(dos::FakeFileSystem::Operation::create, 1, dos::DosError::write_protect);
  disk.run({"a.txt"}, "b" + kSave);
  for (const char* line : {" Diskette is write protected", " Drive C: writing user file", " PRESS ANY KEY TO CONTINUE"})
    EXPECT_NE(disk.screen.dump().find(line), std::string::npos) << line << disk.screen.dump();
  EXPECT_EQ(disk.screen.dump().find("ERROR WRITING TO DISK"), std::string::npos);

  Session goes_on;
  goes_on.fs.put("a.txt", "a\r\n");
  goes_on.fs.fail_nth(dos::FakeFileSystem::Operation::create, 1, dos::DosError::write_protect);
  goes_on.run({"a.txt"}, "b" + kSave + "xc");
  EXPECT_EQ(goes_on.code, -1);  // still editing
  EXPECT_EQ(line_text(goes_on.editor->store(), 0), "bc");
  EXPECT_EQ(goes_on.file("a.txt"), "a\r\n");
}

TEST(Z47, QuitWithoutSavingAndHelp) {
  Session s;
  s.fs.put("a.txt", "keep\r\n");
  s.run({"a.txt"}, "XX<A-F1>");
  EXPECT_NE(s.screen.dump().find("Z47 CUSTOM HELP SCREEN AREA"), std::string::npos);
  Session q;
  q.fs.put("a.txt", "keep\r\n");
  q.run({"a.txt"}, "XX<F1>Q<Esc>");
  EXPECT_EQ(q.code, 0);
  EXPECT_EQ(q.file("a.txt"), "keep\r\n");
}

TEST(Z47, SaveFailureKeepsTheOldFileAndTheText) {
  Session s;
  s.fs.put("a.txt", "old\r\n");
  s.fs.fail_nth(dos::FakeFileSystem::Operation::write, 1);
  s.run({"a.txt"}, "N" + kSave + "<Enter>");
  EXPECT_EQ(s.code, -1);  // still editing
  EXPECT_EQ(s.file("a.txt"), "old\r\n");
}


// Keys and commands judged by the files they leave: each case starts on
// "A.TXT" holding `text`, types `keys` and compares the file `name`.
TEST(Z47, KeysAndCommandsByTheFilesTheyWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::string keys;
    std::string name;
    std::string expected;
  };
  const std::string three = "one two\r\nthree\r\nfour\r\n";
  const Case cases[] = {
      {"Ctrl+Right to the next word", three, "<C-Right>X" + kSave, "A.TXT", "one Xwo\r\nthree\r\nfour\r\n\x1a"},
      {"Ctrl+Left back over a word", three, "<Down><C-Left>X" + kSave, "A.TXT", "one Xwo\r\nthree\r\nfour\r\n\x1a"},
      {"Alt+F9 joins a line to the one above", three, "<Down><A-F9>" + kSave, "A.TXT",
       "one two" + std::string(71, ' ') + "three\r\nfour\r\n\x1a"},
      {"Ctrl+End then typing appends", three, "<C-End>!" + kSave, "A.TXT", "one two!\r\nthree\r\nfour\r\n\x1a"},
      {"Enter at the last line adds a line", "a\r\n", "<Enter>b" + kSave, "A.TXT", "a\r\nb\r\n\x1a"},
      {"Enter never splits a line", "abc\r\n", "<Right><Enter>" + kSave, "A.TXT", "abc\r\n\r\n\x1a"},
      {"Backspace blanks the character before", "abc\r\n", "<Right><Right><BS>" + kSave, "A.TXT", "a c\r\n\x1a"},
      {"Ctrl+F1 types the first special character", "a\r\n", "<C-F1>" + kSave, "A.TXT", "\xDA\r\n\x1a"},
      {"BACKUP writes NAME.BAK", three, "X<F1>B<F1>Q<Esc>", "A.BAK", "Xne two\r\nthree\r\nfour\r\n\x1a"},
      {"KEY writes the settings to NAME.PGR", three, "<S-F1><F1>K<F1>Q<Esc>", "A.PGR", ""},
      {"CHANGE saves under the new name", three, "<F1>CB.TXT<Enter><F1>E", "B.TXT", three + "\x1a"},
      {"MERGE appends another file", three, "<F1>MM.TXT<Enter>" + kSave, "A.TXT", three + "merged\r\n\x1a"},
      {"block DELETE", three, "<C-b><Down><C-b><F1>DD<Enter>" + kSave, "A.TXT", "four\r\n\x1a"},
      {"LOAD saves and starts over on another file", three, "X<F1>LYM.TXT<Enter>Z" + kSave, "M.TXT",
       "Zerged\r\n\x1a"},
      {"PROGRAM sets the extension and saves Z47SETUP.DEF", three,
       "<F1>P<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>ADA<Enter>Y<F1>Q<Esc>",
       "Z47SETUP.DEF", ""},
  };
  for (const Case& c : cases) {
    Session s;
    s.fs.put("A.TXT", c.text);
    s.fs.put("M.TXT", "merged\r\n");
    s.run({"A.TXT"}, c.keys);
    if (c.expected.empty()) {
      EXPECT_EQ(s.fs.contents(c.name).value_or("").size(), kSettingsSize) << c.what;
    } else {
      EXPECT_EQ(s.file(c.name), c.expected) << c.what;
    }
  }
}

TEST(Z47, SettingsFilesAreReadBack) {
  Session s;
  s.fs.put("A.TXT", "x\r\n");
  Settings pgr;
  pgr.right_margin = 40;
  pgr.default_extension = {'.', 'A', 'D', 'A'};
  s.fs.put("A.PGR", pgr.encode());
  Settings setup;
  setup.tab_columns[0] = 30;
  s.fs.put("Z47SETUP.DEF", setup.encode());
  s.run({"A.TXT"}, "<Tab>");
  EXPECT_EQ(s.editor->settings().right_margin, 40);
  EXPECT_EQ(s.col(), 12);  // NAME.PGR, read last, holds the default tabs
  EXPECT_NE(s.row(0).find("RtMar.=40"), std::string::npos);

  Session ext;
  ext.fs.put("Z47SETUP.DEF", pgr.encode());
  ext.fs.put("HELLO.ADA", "hi\r\n");
  ext.run({"HELLO"}, "");
  EXPECT_EQ(ext.row(0).substr(0, 11), "C:HELLO.ADA");
  EXPECT_EQ(ext.screen.bytes(1).substr(0, 4), "\xAF hi");
}

TEST(Z47, PagerPositionsAfterLoading) {
  Session s;
  std::string text;
  for (int i = 0; i < 124; ++i) text += "line " + std::to_string(i) + "\r\n";
  s.fs.put("A.TXT", text);
  s.run({"A.TXT"}, "<F8>");
  EXPECT_EQ(s.editor->top_line(), 100);
  Session third;
  third.fs.put("A.TXT", text);
  third.run({"A.TXT"}, "<F5>");
  EXPECT_EQ(third.editor->top_line(), 40);
  EXPECT_EQ(third.screen.bytes(1).substr(0, 9), "\xAF line 40");
}


// Random keys, menus and commands included, on a small memory: the editor
// never fails, the first record always starts a line and every record of
// the text is a line start or a continuation.
TEST(Z47, RandomKeysKeepTheTextWellFormed) {
  const char* const keys[] = {"a", " ", "-", "<Enter>", "<Tab>", "<S-Tab>", "<BS>", "<Del>", "<Ins>", "<Up>",
                              "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<C-PgUp>",
                              "<C-PgDn>", "<C-Home>", "<C-End>", "<C-Left>", "<C-Right>", "<C-b>", "<C-c>",
                              "<C-Enter>", "<F9>", "<F10>", "<A-F7>", "<A-F8>", "<A-F9>", "<A-F10>", "<A-F5>",
                              "<A-F6>", "<F3>", "<S-F4>", "<F4>", "<S-F1>", "<C-F2>", "<F1>D", "<F1>S", "<Esc>",
                              "x", "<F2>", "<A-F3>"};
  const int count = sizeof keys / sizeof keys[0];
  unsigned seed = 12345;
  for (int run = 0; run < 60; ++run) {
    std::string script;
    for (int i = 0; i < 600; ++i) {
      seed = seed * 1103515245u + 12345u;
      script += keys[(seed >> 16) % count];
    }
    Session s;
    if (run % 2 == 0) s.env.set("KXMEM", "49");  // eleven records
    s.fs.put("A.TXT", std::string(100, 'w') + "\r\nshort line\r\n\tx y z\r\n");
    ASSERT_NO_THROW(s.run({"A.TXT"}, script)) << script;
    const TextStore& store = s.editor->store();
    ASSERT_GE(store.text_lines(), 1);
    ASSERT_LE(store.text_lines(), store.max_lines());
    EXPECT_TRUE(starts_line(store.at(0))) << script;
    for (int r = 0; r < store.text_lines(); ++r) {
      const uint8_t m = store.at(r)[0];
      EXPECT_TRUE(m == kStartMarker || m == kContinuationMarker || m == kMarkedStart || m == kMarkedContinuation)
          << "record " << r << " of run " << run;
    }
  }
}

}  // namespace
}  // namespace z47

namespace z47 {
namespace {

TEST(Z47, HangUpWritesAChangedTextBesideTheFileAndTheNextStartSaysSo) {
  Session s;
  s.fs.put("A.TXT", "one\r\n");
  s.keys.push("X");
  s.keys.push_hang_up();
  s.run({"A.TXT"}, "");
  EXPECT_EQ(s.file("A.TXT"), "one\r\n");  // the original is untouched
  EXPECT_EQ(s.file("A.TXT.save"), "Xne\r\n\x1a");

  // A second hang-up never writes over the first copy.
  Session again;
  again.fs.put("A.TXT", "one\r\n");
  again.fs.put("A.TXT.save", "older");
  again.keys.push("<Esc>Y");
  again.keys.push_hang_up();
  again.run({"A.TXT"}, "");
  EXPECT_EQ(again.file("A.TXT.save"), "older");
  EXPECT_EQ(again.file("A.TXT.save.1"), "Yne\r\n\x1a");

  Session told;
  told.fs.put("A.TXT", "one\r\n");
  told.fs.put("A.TXT.save", "older");
  told.run({"A.TXT"}, "");
  EXPECT_NE(told.screen.dump().find("UNSAVED WORK OF AN ENDED SESSION IS IN"), std::string::npos);
  EXPECT_NE(told.screen.dump().find("A.TXT.save"), std::string::npos);

  // Nothing changed: no copy.
  Session unchanged;
  unchanged.fs.put("A.TXT", "one\r\n");
  unchanged.keys.push("<Down><Up>");
  unchanged.keys.push_hang_up();
  unchanged.run({"A.TXT"}, "");
  EXPECT_FALSE(unchanged.fs.exists("A.TXT.save"));
}

}  // namespace
}  // namespace z47
