// The build graph of one unit's program and its build order: every unit
// after what it depends on, a body placed right after its specification
// where the dependencies allow.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "quern/make_view.h"
#include "quern/messages.h"

namespace quern {

struct Sym {
  const Unit* unit = nullptr;
  Sym* body_sym = nullptr;       // of a library unit's specification node
  std::vector<Sym*> children;    // in the order added; read newest first
  bool is_library_unit = false;
  bool is_body = false;
  bool on_path = false;
  bool visited = false;
  bool emitted = false;
  bool body_tried = false;
  bool pending = false;          // still in the list of bodies to visit
  // Reachability labels of the finished graph, for placing bodies first.
  int post = 0;                  // depth-first finishing number
  int height = 0;                // longest path to a node without children
  unsigned search_mark = 0;
};

class BuildOrder {
 public:
  explicit BuildOrder(Messages& messages) : messages_(messages) {}
  BuildOrder(const BuildOrder&) = delete;
  BuildOrder& operator=(const BuildOrder&) = delete;

  // Builds the graph rooted at the unit's body and its order. False when the
  // unit is null. `expected_units` sizes the node index.
  bool build(const Unit* unit, size_t expected_units = 0);
  const std::vector<const Sym*>& order() const { return order_; }
  // Repeats what building reported, for a pass that keeps this order
  // because the graph is the same.
  void report_again();

 private:
  Sym* find_sym(const Unit* unit, bool is_library_unit, bool want_body);
  Sym* new_sym(const Unit* unit, bool is_library_unit, bool is_body);
  void visit(Sym* parent, const Unit* unit, bool is_library_unit, bool want_body);
  void emit(Sym* root);
  bool body_first_possible(Sym* spec);
  bool reaches(Sym* from, const Sym* target);
  void label(Sym* root);
  void report(const std::string& text);

  Messages& messages_;
  std::vector<std::string> reports_;
  std::deque<Sym> syms_;
  std::unordered_map<const Unit*, Sym*> library_syms_;
  std::unordered_map<const Unit*, Sym*> subunit_syms_;
  std::vector<Sym*> pending_bodies_;  // newest last
  std::vector<const Sym*> order_;
  std::vector<Sym*> search_stack_;
  unsigned search_generation_ = 0;
};

}  // namespace quern
