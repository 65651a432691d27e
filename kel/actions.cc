#include "kel/actions.h"

// Statuses flow along two kinds of edges: a unit's with clauses (what it
// depends on) and its subunits (which are compiled as part of it). A change
// to a unit's spec makes everything that withs it out of date, and, when the
// with is in a spec, everything that withs that unit in turn; a change to a
// body concerns only the body, its subunits and the link. The engine keeps
// that rule in two pieces: invalidate() marks the cells of one unit and its
// subunits, propagate() finds the units that depend on a changed one.

namespace kel {

void ActionEngine::run(Tool tool) {
  std::string arguments = build_arguments(state_, *state_.current_unit, state_.current_column);
  ui_.before_program();
  tools_.run_tool(tool, arguments);
  ui_.after_program();
}

void ActionEngine::execute_action(ActionKind kind) {
  ui_.begin_request();
  switch (kind) {
    case ActionKind::command_interpreter:
      ui_.before_program();
      tools_.run_command_interpreter();
      ui_.after_program();
      break;
    case ActionKind::execute:
      run(Tool::exec);
      break;
    case ActionKind::print:
      run(Tool::print);
      break;
    case ActionKind::use:
      run(Tool::use);
      break;
    case ActionKind::view:
      run(Tool::view);
      break;
    case ActionKind::make:
      make();
      break;
    case ActionKind::cell:
      cell_action();
      break;
  }
  ui_.end_request();
}

void ActionEngine::cell_action() {
  UnitNode& unit = *state_.current_unit;
  int& column = state_.current_column;
  bool chain_link = false;
  for (bool again = true; again;) {
    again = false;
    switch (column) {
      case kSpecEdit:
      case kBodyEdit:
        run(Tool::edit);
        break;
      case kSpecFormat:
      case kBodyFormat:
        if (unit.cell(edit_column_of_format(column)) != Status::done) return ui_.bell();
        run(Tool::format);
        break;
      case kSpecCompile:
      case kBodyCompile: {
        Status edit = unit.cell(edit_column_of(column));
        if (edit != Status::done && edit != Status::na) return ui_.bell();
        run(Tool::compile);
        // A link whose body was not compiled compiles it first; a failed
        // compile leaves the cursor on the compile cell.
        if (chain_link) {
          if (tools_.tool_ok(true)) {
            commit_step();
            column = kLink;
            again = true;
          } else {
            chain_link = false;
          }
        }
        break;
      }
      case kLink:
        if (unit.cell(kBodyCompile) == Status::pending || unit.cell(kBodyCompile) == Status::none) {
          chain_link = true;
          column = kBodyCompile;
          again = true;
        } else {
          run(Tool::link);
          chain_link = false;
        }
        break;
      default:
        run(column_tool(column));
        break;
    }
  }
  if (tools_.tool_ok(false))
    commit_step();
  else if (!state_.keep_screen && column != kSpecEdit && column != kBodyEdit)
    ui_.press_return();
}

void ActionEngine::make() {
  make_go_ = true;
  make_part(*state_.current_unit, kSpecCompile);
  if (make_go_) make_part(*state_.current_unit, kBodyCompile);
}

void ActionEngine::make_part(UnitNode& unit, int column) {
  UnitNode* saved_unit = state_.current_unit;
  int saved_column = state_.current_column;
  walked_.clear();
  make_walk(unit, column);
  if (!make_go_ && !state_.keep_screen) ui_.press_return();
  state_.current_unit = saved_unit;
  state_.current_column = saved_column;
}

// The walks below keep the units they are inside on stacks of their own,
// so a tree of any depth is walked without the program's stack growing with
// it; each visits the units in the order of a depth-first walk.

// Depth first: a unit's withed units are made before the unit, its
// subunits after it; each unit once. Make marks only what it compiled: it
// does not invalidate dependants, since it compiles them itself in the same
// walk.
void ActionEngine::make_walk(UnitNode& root, int c) {
  struct Visit {
    UnitNode* unit;
    size_t next_with = 0;
    size_t next_subunit = 0;
    bool made = false;
  };
  std::vector<Visit> open;
  auto enter = [&](UnitNode& unit) {
    if (!walked_.insert(&unit).second) return;
    if (unit.cell(c) == Status::none && make_go_) unit.cell(c) = Status::pending;
    open.push_back({&unit});
  };
  enter(root);
  while (!open.empty()) {
    Visit& visit = open.back();
    UnitNode& unit = *visit.unit;
    if (visit.next_with < unit.withs.size()) {
      enter(*unit.withs.links()[visit.next_with++].unit);
      continue;
    }
    if (!visit.made) {
      visit.made = true;
      make_unit(unit, c);
      continue;
    }
    if (visit.next_subunit < unit.subunits.size()) {
      enter(*unit.subunits[visit.next_subunit++]);
      continue;
    }
    open.pop_back();
  }
}

void ActionEngine::make_unit(UnitNode& unit, int c) {
  if (!make_go_ || unit.cell(c) != Status::pending) return;
  state_.current_column = c;
  state_.current_unit = &unit;
  run(Tool::make);
  if (tools_.tool_ok(false)) {
    for (int col = edit_column_of(c); col <= c; ++col)
      if (unit.cell(col) != Status::na) unit.cell(col) = Status::done;
  } else {
    make_go_ = false;
  }
}

bool ActionEngine::new_pair(const UnitNode* a, const UnitNode* b) { return visited_pairs_.emplace(a, b).second; }

// Marks the cells lo..hi of a unit and of its subunits, depth first. A
// subunit is part of its parent's body: when the parent's body was edited
// (its format cell on), the subunits' sources are to be edited again too;
// when the current unit's body was compiled (its link cell on), its subunits
// were compiled with it, so their compile cells go as well.
void ActionEngine::invalidate(UnitNode& root, int lo_root, int hi) {
  std::vector<std::pair<UnitNode*, int>> pending{{&root, lo_root}};
  while (!pending.empty()) {
    auto [unit, lo] = pending.back();
    pending.pop_back();
    for (int i = lo; i <= hi; ++i)
      if (unit->cell(i) == from_) unit->cell(i) = to_;
    int sub_lo = lo;
    if (lo == kBodyFormat)
      sub_lo = kBodyEdit;
    else if (lo == kLink && unit == state_.current_unit)
      sub_lo = kBodyCompile;
    for (size_t i = unit->subunits.size(); i-- > 0;) pending.emplace_back(unit->subunits[i], sub_lo);
  }
}

// Follows the with links from `from` to the units that depend on `target`
// (and from those through the root), then the subunits of each unit met. A
// with in a body touches only the body side of the dependant; a with in a
// spec makes the dependant's spec out of date, so its own dependants are
// found in turn (from the root again). The visited pairs keep each pair to
// one walk, so shared dependencies and cycles end.
void ActionEngine::propagate(UnitNode& from_root, UnitNode& target_root) {
  const int n = state_.column_count;
  const int c = state_.current_column;
  UnitNode& root = *state_.tree_root;
  struct Visit {
    UnitNode* from;
    UnitNode* target;
    size_t next = 0;  // withs first, then subunits
  };
  std::vector<Visit> open{{&from_root, &target_root}};
  while (!open.empty()) {
    UnitNode& from = *open.back().from;
    UnitNode& target = *open.back().target;
    const size_t child = open.back().next++;
    const size_t withs = from.withs.size();
    if (child < withs) {
      const WithLink with = from.withs.links()[child];
      if (with.unit == &target) {
        if (with.from_body) {
          invalidate(from, body_column_of(c), n);
        } else if (new_pair(&from, &root)) {
          if (c == kSpecEdit) {
            invalidate(from, kSpecEdit, n);
          } else {
            invalidate(from, kSpecCompile, kSpecCompile);
            invalidate(from, kBodyCompile, n);
          }
          open.push_back({&root, &from});
        }
      } else if (new_pair(with.unit, &target)) {
        open.push_back({with.unit, &target});
      }
    } else if (child - withs < from.subunits.size()) {
      open.push_back({from.subunits[child - withs], &target});
    } else {
      open.pop_back();
    }
  }
}

void ActionEngine::commit_step() {
  const int c = state_.current_column;
  UnitNode& unit = *state_.current_unit;
  from_ = Status::done;
  to_ = Status::pending;
  invalidate_after(c, unit);
  // A unit with a spec is not linked itself; a body never seen with a spec
  // is a subprogram body standing alone, with no spec steps.
  if (c == kSpecEdit && unit.cell(kLink) == Status::none) unit.cell(kLink) = Status::na;
  if (c == kBodyEdit) {
    Status spec = unit.cell(kSpecEdit);
    if (spec == Status::none) {
      for (int col = kSpecEdit; col <= kSpecCompile; ++col) unit.cell(col) = Status::na;
    } else if ((spec == Status::done || spec == Status::pending) && unit.cell(kLink) == Status::none) {
      unit.cell(kLink) = Status::na;
    }
  }
  unit.cell(c) = Status::done;
}

void ActionEngine::toggle_preview() {
  const int c = state_.current_column;
  UnitNode& unit = *state_.current_unit;
  from_ = preview_on_ ? Status::preview : Status::done;
  to_ = preview_on_ ? Status::done : Status::preview;
  invalidate_after(c, unit);
  // Formatting invalidates nothing; its preview shows the edit cell whose
  // source it rewrites.
  if (c == kSpecFormat || c == kBodyFormat) {
    Status& edit = unit.cell(edit_column_of_format(c));
    if (edit == Status::preview)
      edit = Status::done;
    else if (edit == Status::done)
      edit = Status::preview;
  }
  preview_on_ = !preview_on_;
}

// An edit makes the rest of its part out of date, a spec's change reaches
// every unit that withs it, and anything compiled again makes the program's
// link out of date.
void ActionEngine::invalidate_after(int column, UnitNode& unit) {
  const int n = state_.column_count;
  UnitNode& root = *state_.tree_root;
  visited_pairs_.clear();
  switch (column) {
    case kSpecEdit:
      invalidate(unit, kSpecFormat, n);
      propagate(root, unit);
      invalidate(root, kLink, n);
      break;
    case kSpecCompile:
      invalidate(unit, kBodyCompile, n);
      propagate(root, unit);
      invalidate(root, kLink, n);
      break;
    case kBodyEdit:
      invalidate(unit, kBodyFormat, n);
      invalidate(root, kLink, n);
      break;
    case kBodyCompile:
      invalidate(unit, kLink, n);
      invalidate(root, kLink, n);
      break;
    case kLink:
      invalidate(unit, kFirstUserColumn, n);
      break;
    default:
      break;
  }
}

void ActionEngine::cycle_status() {
  Status& cell = state_.current_unit->cell(state_.current_column);
  switch (cell) {
    case Status::none:
      cell = Status::na;
      break;
    case Status::done:
      cell = Status::none;
      break;
    case Status::pending:
      cell = Status::done;
      break;
    case Status::na:
      cell = Status::pending;
      break;
    case Status::preview:
      break;
  }
}

void ActionEngine::set_done() { state_.current_unit->cell(state_.current_column) = Status::done; }

void ActionEngine::set_all_na() {
  for (int col = kSpecEdit; col <= state_.column_count; ++col) state_.current_unit->cell(col) = Status::na;
}

void ActionEngine::mark_all_done(UnitNode& unit) {
  walked_.clear();
  mark_walk(unit);
}

void ActionEngine::mark_walk(UnitNode& root) {
  std::vector<UnitNode*> pending{&root};
  while (!pending.empty()) {
    UnitNode& unit = *pending.back();
    pending.pop_back();
    if (!walked_.insert(&unit).second) continue;
    for (int col = kSpecEdit; col <= state_.column_count; ++col)
      if (unit.cell(col) != Status::na) unit.cell(col) = Status::done;
    // Withed units before subunits, each list in its order.
    for (size_t i = unit.subunits.size(); i-- > 0;) pending.push_back(unit.subunits[i]);
    for (size_t i = unit.withs.size(); i-- > 0;) pending.push_back(unit.withs.links()[i].unit);
  }
}

}  // namespace kel
