#include "kel/actions.h"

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
        if (unit.cell(column - 1) != Status::done) return ui_.bell();
        run(Tool::format);
        break;
      case kSpecCompile:
      case kBodyCompile: {
        Status edit = unit.cell(column - 2);
        if (edit != Status::done && edit != Status::na) return ui_.bell();
        run(Tool::compile);
        if (chain_link) {
          if (tools_.tool_ok(true)) {
            after_step(true);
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
    after_step(true);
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

void ActionEngine::make_walk(UnitNode& unit, int c) {
  if (!walked_.insert(&unit).second) return;
  if (unit.cell(c) == Status::none && make_go_) unit.cell(c) = Status::pending;
  for (size_t i = 0; i < unit.withs.size(); ++i) make_walk(*unit.withs.links()[i].unit, c);
  if (make_go_ && unit.cell(c) == Status::pending) {
    state_.current_column = c;
    state_.current_unit = &unit;
    run(Tool::make);
    if (tools_.tool_ok(false)) {
      for (int col = c - 2; col <= c; ++col)
        if (unit.cell(col) != Status::na) unit.cell(col) = Status::done;
    } else {
      make_go_ = false;
    }
  }
  for (size_t i = 0; i < unit.subunits.size(); ++i) make_walk(*unit.subunits[i], c);
}

bool ActionEngine::new_pair(const UnitNode* a, const UnitNode* b) { return visited_pairs_.emplace(a, b).second; }

void ActionEngine::invalidate(UnitNode& unit, int lo, int hi) {
  for (int i = lo; i <= hi; ++i)
    if (unit.cell(i) == from_) unit.cell(i) = to_;
  int sub_lo = lo;
  if (lo == kBodyFormat)
    sub_lo = kBodyEdit;
  else if (lo == kLink && &unit == state_.current_unit)
    sub_lo = kBodyCompile;
  for (size_t i = 0; i < unit.subunits.size(); ++i) invalidate(*unit.subunits[i], sub_lo, hi);
}

void ActionEngine::propagate(UnitNode& from, UnitNode& target) {
  const int n = state_.column_count;
  const int c = state_.current_column;
  UnitNode& root = *state_.tree_root;
  for (size_t i = 0; i < from.withs.size(); ++i) {
    const WithLink with = from.withs.links()[i];
    if (with.unit == &target) {
      if (with.from_body) {
        invalidate(from, c + 3, n);
      } else if (new_pair(&from, &root)) {
        if (c == kSpecEdit) {
          invalidate(from, 1, n);
        } else {
          invalidate(from, kSpecCompile, kSpecCompile);
          invalidate(from, kBodyCompile, n);
        }
        propagate(root, from);
      }
    } else if (new_pair(with.unit, &target)) {
      propagate(*with.unit, target);
    }
  }
  for (size_t i = 0; i < from.subunits.size(); ++i) propagate(*from.subunits[i], target);
}

void ActionEngine::after_step(bool commit) {
  const int n = state_.column_count;
  const int c = state_.current_column;
  UnitNode& unit = *state_.current_unit;
  UnitNode& root = *state_.tree_root;
  visited_pairs_.clear();
  if (commit) {
    from_ = Status::done;
    to_ = Status::pending;
  } else if (!preview_on_) {
    from_ = Status::done;
    to_ = Status::preview;
  } else {
    from_ = Status::preview;
    to_ = Status::done;
  }
  switch (c) {
    case kSpecEdit:
      invalidate(unit, kSpecFormat, n);
      propagate(root, unit);
      invalidate(root, kLink, n);
      if (commit && unit.cell(kLink) == Status::none) unit.cell(kLink) = Status::na;
      break;
    case kSpecFormat:
    case kBodyFormat:
      if (!commit) {
        Status& edit = unit.cell(c - 1);
        if (edit == Status::preview)
          edit = Status::done;
        else if (edit == Status::done)
          edit = Status::preview;
      }
      break;
    case kSpecCompile:
      invalidate(unit, kBodyCompile, n);
      propagate(root, unit);
      invalidate(root, kLink, n);
      break;
    case kBodyEdit:
      invalidate(unit, kBodyFormat, n);
      invalidate(root, kLink, n);
      if (commit) {
        Status spec = unit.cell(kSpecEdit);
        if (spec == Status::none) {
          for (int col = kSpecEdit; col <= kSpecCompile; ++col) unit.cell(col) = Status::na;
        } else if ((spec == Status::done || spec == Status::pending) && unit.cell(kLink) == Status::none) {
          unit.cell(kLink) = Status::na;
        }
      }
      break;
    case kBodyCompile:
      invalidate(unit, kLink, n);
      invalidate(root, kLink, n);
      break;
    case kLink:
      invalidate(unit, 8, n);
      break;
    default:
      break;
  }
  if (commit)
    unit.cell(c) = Status::done;
  else
    preview_on_ = !preview_on_;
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
  for (int col = 1; col <= state_.column_count; ++col) state_.current_unit->cell(col) = Status::na;
}

void ActionEngine::mark_all_done(UnitNode& unit) {
  walked_.clear();
  mark_walk(unit);
}

void ActionEngine::mark_walk(UnitNode& unit) {
  if (!walked_.insert(&unit).second) return;
  for (int col = 1; col <= state_.column_count; ++col)
    if (unit.cell(col) != Status::na) unit.cell(col) = Status::done;
  for (size_t i = 0; i < unit.withs.size(); ++i) mark_walk(*unit.withs.links()[i].unit);
  for (size_t i = 0; i < unit.subunits.size(); ++i) mark_walk(*unit.subunits[i]);
}

}  // namespace kel
