// The action engine: whether a step may run, which tools run in which
// order, and how the statuses of the unit and of its dependants change.
#pragma once

#include <unordered_set>
#include <utility>

#include "kel/shell_state.h"
#include "kel/tools.h"

namespace kel {

enum class ActionKind { command_interpreter = 0, execute = 1, cell = 2, make = 3, print = 4, use = 5, view = 6 };

// What the engine needs of the screen.
class ActionUi {
 public:
  virtual ~ActionUi() = default;
  virtual void bell() = 0;
  // Before a request the screen is made ready for tool output; after it
  // the shell takes it back.
  virtual void begin_request() = 0;
  virtual void end_request() = 0;
  // Around every program started.
  virtual void before_program() = 0;
  virtual void after_program() = 0;
  // Asks the user to press Return, so that a tool's messages can be read.
  virtual void press_return() = 0;
};

class ActionEngine {
 public:
  ActionEngine(ShellState& state, ToolRunner& tools, ActionUi& ui) : state_(state), tools_(tools), ui_(ui) {}

  // Runs a request for the current unit and column. Requests the caller
  // must refuse (Enter on a not-applicable cell, ...) are refused there.
  void execute_action(ActionKind kind);
  // The status update after a successful step of the current column: the
  // step's cell is done, and what depended on it is pending again.
  void commit_step();
  // The preview: the first call shows as previewed every done cell that
  // committing the current step would make pending; the second puts them
  // back. Nothing else changes.
  void toggle_preview();
  bool preview_on() const { return preview_on_; }

  // Direct edits; none of them invalidates dependants.
  void cycle_status();
  void set_done();
  void set_all_na();
  void mark_all_done(UnitNode& unit);

 private:
  void run(Tool tool);
  void cell_action();
  void make();
  void make_part(UnitNode& unit, int column);
  void make_walk(UnitNode& unit, int column);
  // Runs the make tool for a pending cell; a failure stops the make.
  void make_unit(UnitNode& unit, int column);
  void mark_walk(UnitNode& unit);
  // The cells a committed step of the current column invalidates, in the
  // transition set by from_/to_; shared by commit and preview, so the
  // preview shows exactly what a commit would do.
  void invalidate_after(int column, UnitNode& unit);
  void invalidate(UnitNode& unit, int lo, int hi);
  void propagate(UnitNode& from, UnitNode& target);
  bool new_pair(const UnitNode* a, const UnitNode* b);

  ShellState& state_;
  ToolRunner& tools_;
  ActionUi& ui_;
  bool preview_on_ = false;
  bool make_go_ = false;
  // One commit or preview: the transition of the cells and the pairs walked.
  Status from_ = Status::done, to_ = Status::pending;
  struct PairHash {
    size_t operator()(const std::pair<const UnitNode*, const UnitNode*>& p) const {
      return std::hash<const UnitNode*>()(p.first) * 31 + std::hash<const UnitNode*>()(p.second);
    }
  };
  std::unordered_set<std::pair<const UnitNode*, const UnitNode*>, PairHash> visited_pairs_;
  // The units one walk of make or of mark_all_done has entered. A unit
  // reached again along another path has nothing left to do, so it is not
  // walked again: a shared dependency costs one visit, not one per path.
  std::unordered_set<const UnitNode*> walked_;
};

}  // namespace kel
