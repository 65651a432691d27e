#include "quern/build_order.h"

#include <algorithm>

namespace quern {

void BuildOrder::report(const std::string& text) {
  reports_.push_back(text);
  messages_.report(text);
}

void BuildOrder::report_again() {
  for (const std::string& text : reports_) messages_.report(text);
}

Sym* BuildOrder::new_sym(const Unit* unit, bool is_library_unit, bool is_body) {
  Sym& sym = syms_.emplace_back();
  sym.unit = unit;
  sym.is_library_unit = is_library_unit;
  sym.is_body = is_body;
  // Room for the edges the visit adds, one per dependency for the most part.
  if (unit) {
    size_t edges = is_body ? (unit->body ? 1 + unit->body->dependencies.size() + unit->body->subunits.size() : 1)
                           : unit->dependencies.size();
    sym.children.reserve(edges);
  }
  return &sym;
}

Sym* BuildOrder::find_sym(const Unit* unit, bool is_library_unit, bool want_body) {
  auto& index = is_library_unit ? library_syms_ : subunit_syms_;
  auto found = index.find(unit);
  if (found != index.end()) {
    Sym* n = found->second;
    return want_body && n->body_sym ? n->body_sym : n;
  }
  Sym* n = new_sym(unit, is_library_unit, want_body);
  index.emplace(unit, n);
  if (is_library_unit) {
    Sym* body = new_sym(unit, true, true);
    body->pending = true;
    pending_bodies_.push_back(body);
    n->body_sym = body;
    if (want_body) report("internal error - snarfing body lib unit");
  }
  return n;
}

// A depth-first visit with an explicit stack, so that long dependency
// chains need no deep recursion. A frame walks its node's visits in the
// order the recursive form makes them: for a library unit's body its own
// specification first, then the body's dependencies (a classed one twice:
// the target's specification and its body), then the subunits; for a
// specification its dependencies.
void BuildOrder::visit(Sym* parent, const Unit* unit, bool is_library_unit, bool want_body) {
  struct Frame {
    Sym* sym;
    const std::vector<Dependency>* dependencies;
    const std::vector<const Unit*>* subunits;
    bool own_spec_pending;
    size_t next = 0;        // into dependencies, then into subunits
    bool body_next = false;  // the classed dependency's body comes next
  };
  static const std::vector<Dependency> kNoDependencies;
  static const std::vector<const Unit*> kNoSubunits;
  std::vector<Frame> stack;
  // Enters a node; its frame is pushed unless it was visited before.
  auto enter = [&](Sym* from, const Unit* u, bool library_unit, bool body) {
    if (!u) return;
    Sym* n = find_sym(u, library_unit, body);
    if (n->on_path) {
      report("dependency cycle rooted at " +
                       quoted(u->unit_name.empty() ? "<<UNKNOWN>>" : u->unit_name));
      return;
    }
    if (from) from->children.push_back(n);
    if (n->visited) return;
    n->visited = true;
    n->on_path = true;
    Frame frame{n, &kNoDependencies, &kNoSubunits, false};
    if (body) {
      if (library_unit) n->pending = false;
      frame.own_spec_pending = library_unit;
      if (u->body) {
        frame.dependencies = &u->body->dependencies;
        frame.subunits = &u->body->subunits;
      }
    } else {
      frame.dependencies = &u->dependencies;
    }
    stack.push_back(frame);
  };
  enter(parent, unit, is_library_unit, want_body);
  while (!stack.empty()) {
    Frame& top = stack.back();
    Sym* from = top.sym;
    if (top.own_spec_pending) {
      top.own_spec_pending = false;
      enter(from, from->unit, true, false);
    } else if (top.next < top.dependencies->size()) {
      const Dependency& dependency = (*top.dependencies)[top.next];
      bool body = top.body_next;
      top.body_next = !body && dependency.dep_class != 0;
      if (!top.body_next) ++top.next;
      enter(from, dependency.target, true, body);
    } else if (top.next - top.dependencies->size() < top.subunits->size()) {
      const Unit* subunit = (*top.subunits)[top.next++ - top.dependencies->size()];
      enter(from, subunit, false, true);
    } else {
      from->on_path = false;
      stack.pop_back();
    }
  }
}

bool BuildOrder::build(const Unit* unit, size_t expected_units) {
  if (!unit) return false;
  library_syms_.reserve(expected_units);
  order_.reserve(2 * expected_units);
  Sym* root = find_sym(unit, true, false)->body_sym;
  for (Sym* body : pending_bodies_) body->pending = false;
  pending_bodies_.clear();
  visit(nullptr, unit, true, true);
  for (;;) {
    while (!pending_bodies_.empty() && !pending_bodies_.back()->pending)
      pending_bodies_.pop_back();
    if (pending_bodies_.empty()) break;
    visit(root, pending_bodies_.back()->unit, true, true);
  }
  label(root);
  emit(root);
  return true;
}

// Numbers every node by a depth-first finishing order and by its height.
// Along an edge both strictly fall, so a node can reach another only when
// it has the greater number and the greater height.
void BuildOrder::label(Sym* root) {
  int counter = 0;
  struct Frame {
    Sym* sym;
    size_t next_child;
  };
  std::vector<Frame> stack;
  ++search_generation_;
  root->search_mark = search_generation_;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next_child < top.sym->children.size()) {
      Sym* child = top.sym->children[top.next_child++];
      if (child->search_mark != search_generation_) {
        child->search_mark = search_generation_;
        stack.push_back({child, 0});
      }
      continue;
    }
    Sym* done = top.sym;
    int height = 0;
    for (Sym* child : done->children) height = std::max(height, child->height + 1);
    done->height = height;
    done->post = ++counter;
    stack.pop_back();
  }
}

// Places nodes children first, with an explicit stack. A specification
// node first tries to have its body placed (which places the
// specification at once, as the body's child); a frame whose body was
// placed for it is done when the body's frame is.
void BuildOrder::emit(Sym* root) {
  struct Frame {
    Sym* sym;
    size_t children_left;
    bool started;
  };
  std::vector<Frame> stack{{root, 0, false}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    Sym* n = top.sym;
    if (!top.started) {
      top.started = true;
      if (n->emitted) {
        stack.pop_back();
        continue;
      }
      if (n->is_library_unit && !n->is_body && !n->body_tried) {
        n->body_tried = true;
        if (body_first_possible(n)) {
          // The body's frame replaces this one.
          top.sym = n->body_sym;
          top.started = false;
          continue;
        }
      }
      n->emitted = true;
      top.children_left = n->children.size();
    }
    if (top.children_left > 0) {
      Sym* child = n->children[--top.children_left];
      stack.push_back({child, 0, false});
      continue;
    }
    if (n->is_library_unit && !(n->is_body && (!n->unit || !n->unit->body))) order_.push_back(n);
    stack.pop_back();
  }
}

// Whether a specification's body can be placed first: it exists, is not
// placed yet, and none of its other children leads back to the
// specification.
bool BuildOrder::body_first_possible(Sym* spec) {
  Sym* body = spec->body_sym;
  if (!body || body->emitted) return false;
  for (Sym* child : body->children)
    if (child != spec && reaches(child, spec)) return false;
  return true;
}

// Whether `target` is reachable from `from` along child edges. Each search
// marks the nodes it has seen, and skips nodes whose labels show that the
// target cannot lie below them.
bool BuildOrder::reaches(Sym* from, const Sym* target) {
  auto may_reach = [&](const Sym* n) {
    return n->post > target->post && n->height > target->height;
  };
  if (!may_reach(from)) return false;
  ++search_generation_;
  search_stack_.clear();
  from->search_mark = search_generation_;
  search_stack_.push_back(from);
  while (!search_stack_.empty()) {
    Sym* n = search_stack_.back();
    search_stack_.pop_back();
    for (Sym* child : n->children) {
      if (child == target) return true;
      if (child->search_mark == search_generation_ || !may_reach(child)) continue;
      child->search_mark = search_generation_;
      search_stack_.push_back(child);
    }
  }
  return false;
}

}  // namespace quern
