// The compiles of one make planned from one state of the library, for
// running several at once: the parts the walk finds out of date now and,
// when foreseen, those that compiling them makes obsolete as compilers
// commonly mark them (the dependents of a specification, with its own
// body; the subunits of a body). Each waits for the planned compiles of
// what it depends on. Parts of held sources (compiles still running, or
// sources compiled once already) are planned but never start, so that
// what depends on them waits. What a plan cannot know (what a compile
// enters or marks) is left to a plan made after it.
#pragma once

#include <cstddef>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "quern/build_order.h"
#include "quern/decisions.h"

namespace quern {

class CompilePlan {
 public:
  enum class Foresee { out_of_date_now, obsolete_too };
  // `held`: sources (directory, a NUL and file) whose parts do not start.
  CompilePlan(Decisions& decisions, const std::vector<const Sym*>& order, Foresee foresee,
              const std::set<std::string>& held = {});

  // The number of planned compiles.
  size_t size() const { return planned_count_; }
  // A planned compile whose dependencies are compiled, the first in the
  // walk's order; nothing when none is ready now.
  std::optional<size_t> take_ready();
  const Decisions::Part& part(size_t compile) const { return parts_[compile].part; }
  // A planned compile has succeeded: what waited for it may become ready.
  void finished(size_t compile);

 private:
  struct Node {
    Decisions::Part part;
    bool needs_now = false;
    bool due = false;      // out of date now, or made so by a planned compile
    bool planned = false;
    bool held = false;
    int waiting = 0;  // dependencies not yet complete
    std::vector<size_t> dependents;  // parts that wait for this one
  };
  void predict(Foresee foresee);
  void link_dependencies();
  // A part whose waits are over: ready when planned, complete when not.
  void release(size_t node, std::vector<size_t>& completed);
  void complete(size_t node);

  std::vector<Node> parts_;
  size_t planned_count_ = 0;
  std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready_;
};

}  // namespace quern
