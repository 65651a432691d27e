#include "quern/build_order.h"

#include <algorithm>

namespace quern {

Sym* BuildOrder::new_sym(const Unit* unit, bool is_library_unit, bool is_body) {
  Sym& sym = syms_.emplace_back();
  sym.unit = unit;
  sym.is_library_unit = is_library_unit;
  sym.is_body = is_body;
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
    if (want_body) messages_.report("internal error - snarfing body lib unit");
  }
  return n;
}

void BuildOrder::visit(Sym* parent, const Unit* unit, bool is_library_unit, bool want_body) {
  if (!unit) return;
  Sym* n = find_sym(unit, is_library_unit, want_body);
  if (n->on_path) {
    messages_.report("dependency cycle rooted at " +
                     quoted(unit->unit_name.empty() ? "<<UNKNOWN>>" : unit->unit_name));
    return;
  }
  if (parent) parent->children.push_back(n);
  if (n->visited) return;
  n->visited = true;
  n->on_path = true;
  if (want_body) {
    if (is_library_unit) {
      n->pending = false;
      visit(n, unit, true, false);
    }
    if (unit->body) {
      visit_dependencies(n, unit->body->dependencies);
      for (const Unit* subunit : unit->body->subunits) visit(n, subunit, false, true);
    }
  } else {
    visit_dependencies(n, unit->dependencies);
  }
  n->on_path = false;
}

void BuildOrder::visit_dependencies(Sym* n, const std::vector<Dependency>& dependencies) {
  for (const Dependency& dependency : dependencies) {
    visit(n, dependency.target, true, false);
    if (dependency.dep_class != 0) visit(n, dependency.target, true, true);
  }
}

bool BuildOrder::build(const Unit* unit) {
  if (!unit) return false;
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

void BuildOrder::emit(Sym* n) {
  if (n->emitted) return;
  if (n->is_library_unit && !n->is_body && !n->body_tried) {
    n->body_tried = true;
    if (try_body_first(n)) return;
  }
  n->emitted = true;
  for (auto child = n->children.rbegin(); child != n->children.rend(); ++child) emit(*child);
  if (!n->is_library_unit) return;
  if (n->is_body && (!n->unit || !n->unit->body)) return;
  order_.push_back(n);
}

bool BuildOrder::try_body_first(Sym* spec) {
  Sym* body = spec->body_sym;
  if (!body || body->emitted) return false;
  for (Sym* child : body->children)
    if (child != spec && reaches(child, spec)) return false;
  emit(body);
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
