/*
 * Runs the interactive shell: it loads the configuration and the last session, draws the unit grid
 * and carries out one command after another until the user leaves. main_loop owns the whole screen
 * and command_loop the keys; the latter returns true to have everything drawn anew and false to
 * leave. Both work on the one state_, which the grid, the engine, the tree builder and the session
 * file share. Requests that may run programs go through run_request, while begin_request,
 * before_program, press_return and end_request handle the screen around them.
 */
#include "kel/shell.h"

#include <algorithm>

#include "kel/command_keys.h"
#include "kel/fatal.h"
#include "kel/grid.h"
#include "kel/help.h"
#include "kel/painter.h"
#include "kel/rebuild.h"
#include "kel/session_file.h"
#include "kel/tree_listing.h"

namespace kel {

namespace {

// The width that erase_message blanks from the top left corner. A message that is to be erased
// that way must not be longer; "PRESS KEY AGAIN" and "ABANDON (y/n) ?" fill it exactly.
constexpr size_t kMessageWidth = 15;
constexpr const char* kVersion = " v 2.6 ";
constexpr const char* kCompany = " Ada tools";

}  // namespace

// The parameter is moved from first, so tools_ has to be built from the member host_ and not from
// host.
Shell::Shell(ShellHost host)
    : host_(std::move(host)), tools_(host_.runner, host_.fs, host_.env), engine_(state_, tools_, *this) {}

// The configuration has to come first: it fills the unit table that the session's names are
// matched against, and the session's header may then replace its number of rows. The tree is
// reconstructed only when there is no session file; a malformed one ends in Fatal instead.
void Shell::start_up() {
  host_.tty.write(attribute_sequence(look::normal));
  state_.config = load_configuration(host_.fs, host_.tty, state_.units, state_.visible_rows);
  state_.column_count = state_.config.column_count();
  write_line(host_.tty, " analyzing last KEL session");
  if (!load_session(host_.fs, host_.tty, state_)) TreeBuilder(host_.fs, host_.tty, state_).reconstruct();
}

// The grid of 22 or 34 rows a session may ask for needs a taller screen.
void Shell::fit_screen() {
  // Two screen lines for each grid row and four more, but at least 25: 10 rows need 25 lines, 22
  // need 48 and 34 need 72. A screen that is already tall enough is left as it is.
  const int needed = std::max(25, 2 * state_.visible_rows + 4);
  if (host_.screen.rows() >= needed || host_.screen.set_rows(needed)) return;
  throw Fatal{{" ERROR  a grid of " + std::to_string(state_.visible_rows) + " rows needs a screen of " +
               std::to_string(needed) + " lines"}};
}

// fit_screen can only follow start_up, which settles the number of rows. The inner loop clears and
// redraws the screen for as long as command_loop asks for it. An abandoned session also passes
// through save_session, which then writes nothing and reports none, so the loop ends.
void Shell::main_loop() {
  start_up();
  fit_screen();
  for (;;) {
    do {
      Painter p(state_.config.glyphs);
      p.attribute(look::normal).clear().send(host_.tty);
      draw_panel_and_header();
    } while (command_loop());
    dos::DosError e = save_session(host_.fs, state_);
    if (e == dos::DosError::none) break;
    // The session stays open rather than losing its statuses: the user can
    // make room and leave again, or abandon.
    show_message(std::string(kSessionFile) + " NOT SAVED: " + dos::describe(e), look::bold);
    bell();
    // Keeps the message up until a key is pressed, since the next turn of the loop clears the
    // screen.
    host_.tty.read_key();
  }
  Painter(state_.config.glyphs).attribute(look::normal).clear().send(host_.tty);
}

void Shell::draw_panel_and_header() {
  const int n = state_.column_count;
  // The panel moves right by five screen columns for each command column after the first: with ten
  // columns it starts at 25 + 45 = 70.
  const int panel = 25 + 5 * (n - 1);
  Painter p(state_.config.glyphs);
  p.at(18, 1).attribute(look::reverse).text("edit form comp").attribute(look::normal);
  p.text(" edit form comp link").text(state_.config.tool_labels);
  p.at(panel, 2).text(kVersion);
  // Each row of the box has to be seven characters wide, here as well as in the row with the name,
  // where two frame characters enclose five of text.
  p.at(panel, 3).frame("aeeeeeb");
  p.at(panel, 4).frame("f").attribute(look::bold).text(" KEL ").attribute(look::normal).frame("f");
  p.at(panel, 5).frame("ceeeeed");
  p.at(panel, 6).text("       ");
  p.at(panel - 1, 7).text(fit(kCompany, 10));
  p.at(panel - 1, 8).text(fit("Korvex", 10));
  p.at(panel - 1, 10).attribute(look::bold).text("? = help").attribute(look::normal);
  p.send(host_.tty);
}

void Shell::draw_grid() {
  Painter p(state_.config.glyphs);
  Grid(state_).draw(p);
  p.send(host_.tty);
}

// The attributes are passed as a sum, such as bold + blink, and set back to normal afterwards so
// that later output does not inherit them.
void Shell::show_message(std::string_view text, int sum) {
  Painter(state_.config.glyphs).home().attribute(sum).text(text).attribute(look::normal).send(host_.tty);
}

void Shell::erase_message() {
  Painter(state_.config.glyphs).home().text(std::string(kMessageWidth, ' ')).send(host_.tty);
}

// Rings the bell for every other key.
dos::PcKey Shell::wait_for(dos::PcKey wanted) {
  for (dos::PcKey key = host_.tty.read_key();; key = host_.tty.read_key()) {
    if (key == wanted) return key;
    bell();
  }
}

// Either direction flips the flag, and the unit is changed at once: Return merely ends the dialog,
// and no key takes the change back. Both texts have the same length, so each covers the other
// completely.
void Shell::subunit_switch() {
  UnitNode& unit = *state_.current_unit;
  for (;;) {
    show_message(unit.check_subunits ? " find subunits" : "no (new) stubs", look::normal);
    dos::PcKey key = host_.tty.read_key();
    bool up = key == dos::PcKey::extended_key(dos::scan::up) || key == dos::PcKey::character(11);
    bool down = key == dos::PcKey::extended_key(dos::scan::down) || key == dos::PcKey::character(10);
    if (up || down)
      unit.check_subunits = !unit.check_subunits;
    else if (key == dos::PcKey::character(kReturn))
      break;
    else
      bell();
  }
  erase_message();
}

// With keep_screen the output of a request stays below the grid and only
// the grid is redrawn, except after an edit step: the editor takes the
// whole screen, which is then drawn anew.
bool Shell::run_request(ActionKind kind) {
  const int column = state_.current_column;
  const bool edit = kind == ActionKind::cell && (column == kSpecEdit || column == kBodyEdit);
  // Has to be set before the action runs, because before_program reads it to decide how much of
  // the screen to give up.
  keep_output_ = state_.keep_screen && !edit;
  engine_.execute_action(kind);
  return !keep_output_;
}

bool Shell::command_loop() {
  for (;;) {
    draw_grid();
    const int code = read_command(host_.tty);
    // Taken afresh on each turn, as the previous command may have moved the cursor or changed the
    // column.
    UnitNode& unit = *state_.current_unit;
    const int column = state_.current_column;
    switch (code) {
      case command::up:
        Grid(state_).up();
        break;
      case command::down:
        Grid(state_).down();
        break;
      case command::left:
        state_.current_column = column == 1 ? state_.column_count : column - 1;
        break;
      case command::right:
        state_.current_column = column == state_.column_count ? 1 : column + 1;
        break;
      case command::tab:
        if (!Grid(state_).next_pending()) bell();
        break;
      case command::descend:
        // Units can with each other in a circle, so a unit already expanded is refused. If M shows
        // A, A shows B and B led down into A again, A's parent would become B, and going up would
        // circle between the two without reaching M.
        if (!unit.has_children() || unit.expanded) {
          bell();
          break;
        }
        // The way back for ascend; it must be stored before display_root is overwritten.
        unit.parent = state_.display_root;
        state_.display_root = &unit;
        unit.expanded = true;
        state_.cursor_row = 0;
        return true;
      case command::ascend: {
        UnitNode* root = state_.display_root;
        if (!root->parent) {
          bell();
          break;
        }
        // Allows the unit to be descended into again later.
        root->expanded = false;
        state_.display_root = root->parent;
        state_.current_column = kBodyEdit;
        state_.cursor_row = 0;
        return true;
      }
      case command::enter:
        if (unit.cell(column) == Status::na) {
          bell();
          break;
        }
        if (run_request(ActionKind::cell)) return true;
        break;
      case command::preview:
        engine_.toggle_preview();
        draw_grid();
        show_message("PRESS KEY AGAIN", look::bold + look::blink);
        wait_for(dos::PcKey::character(' '));
        erase_message();
        // The second call takes back the first, so the preview lasts only until the space bar is
        // pressed. The next turn of the loop draws the grid with the real statuses.
        engine_.toggle_preview();
        break;
      case command::cycle:
        engine_.cycle_status();
        break;
      case command::set_done:
        engine_.set_done();
        break;
      case command::leave:
        // With abandon set, save_session would skip the file and still report none.
        state_.abandon = false;
        return false;
      case command::abandon: {
        show_message("ABANDON (y/n) ?", look::bold + look::blink);
        dos::PcKey key = host_.tty.read_key();
        if (key == dos::PcKey::character('Y') || key == dos::PcKey::character('y')) {
          state_.abandon = true;
          return false;
        }
        erase_message();
        break;
      }
      case command::dos_prompt:
        if (run_request(ActionKind::command_interpreter)) return true;
        break;
      case command::redraw:
        return true;
      case command::execute:
        // A program can be executed only once its link step is done, whichever column the cursor
        // is in.
        if (unit.cell(kLink) != Status::done) {
          bell();
          break;
        }
        if (run_request(ActionKind::execute)) return true;
        break;
      case command::mark_all_done:
        engine_.mark_all_done(unit);
        break;
      case command::screen_size:
        show_message("  24  lines", look::normal);
        wait_for(dos::PcKey::character(kReturn));
        state_.cursor_row = 0;
        return true;
      case command::make:
        if (run_request(ActionKind::make)) return true;
        break;
      case command::listing:
        show_message(". making file .", look::normal);
        if (write_tree_listing(host_.fs, unit) != dos::DosError::none) bell();
        erase_message();
        break;
      case command::print:
        if (run_request(ActionKind::print)) return true;
        break;
      case command::rebuild:
        // Cleared beforehand because the builder gets the terminal too. The rows may differ
        // afterwards, so the cursor goes back to the first one.
        Painter(state_.config.glyphs).attribute(look::normal).clear().send(host_.tty);
        TreeBuilder(host_.fs, host_.tty, state_).reconstruct();
        state_.cursor_row = 0;
        return true;
      case command::save:
        show_message("... saving ...", look::normal);
        state_.abandon = false;
        if (save_session(host_.fs, state_) != dos::DosError::none) {
          // Padded with blanks to cover all of "... saving ...". The break skips erase_message, so
          // the text stays visible.
          show_message("NOT SAVED      ", look::bold);
          bell();
          break;
        }
        erase_message();
        break;
      case command::subunit_switch:
        subunit_switch();
        break;
      case command::use:
        // The cursor column chooses the part: up to kSpecCompile the spec has to exist, in any
        // later column the body.
        if (unit.cell(column <= kSpecCompile ? kSpecEdit : kBodyEdit) == Status::na) {
          bell();
          break;
        }
        if (run_request(ActionKind::use)) return true;
        break;
      case command::view:
        if (run_request(ActionKind::view)) return true;
        break;
      case command::all_na:
        engine_.set_all_na();
        break;
      case command::help:
        show_help(host_.fs, host_.env, host_.tty, state_.config.glyphs);
        return true;
      default:
        break;
    }
  }
}

void Shell::bell() { Painter(state_.config.glyphs).bell().send(host_.tty); }

void Shell::begin_request() {
  Painter p(state_.config.glyphs);
  if (state_.keep_screen) {
    p.at(cell_column(state_.current_column), unit_screen_row(state_.cursor_row));
    p.attribute(look::reverse + look::blink).text("  ");
    p.at(1, 2 * state_.visible_rows + 4);
  } else {
    p.clear();
  }
  p.send(host_.tty);
}

// A request may run several programs. Only the first suspends the screen, and it stays suspended
// until end_request.
void Shell::before_program() {
  if (suspended_) return;
  host_.screen.update();
  if (keep_output_)
    host_.screen.suspend_below_cursor();
  else
    host_.screen.suspend();
  suspended_ = true;
}

void Shell::press_return() {
  // While the screen is suspended the prompt goes directly to the terminal, if the host supplies a
  // function for that. The other call needs its kel:: prefix, or it would find this method again.
  if (suspended_ && host_.pause_on_terminal)
    host_.pause_on_terminal(" press <return> to continue");
  else
    kel::press_return(host_.tty);
}

void Shell::end_request() {
  // A request that started no program has nothing to resume. The normal attribute is set in either
  // case, as begin_request may have left another one on.
  if (suspended_) {
    host_.screen.resume();
    suspended_ = false;
  }
  host_.tty.write(attribute_sequence(look::normal));
}

}  // namespace kel
