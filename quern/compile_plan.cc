#include "quern/compile_plan.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace quern {

namespace {

using PartKind = Decisions::PartKind;

const std::vector<Dependency>& dependencies_of(const Decisions::Part& part) {
  static const std::vector<Dependency> kNone;
  if (part.kind == PartKind::spec) return part.unit->dependencies;
  return part.unit->body ? part.unit->body->dependencies : kNone;
}

std::string source_of(const Decisions::Part& part) { return part.directory + '\0' + part.file; }

}  // namespace

CompilePlan::CompilePlan(Decisions& decisions, const std::vector<const Sym*>& order, Foresee foresee,
                         const std::set<std::string>& held) {
  decisions.each_part(order, [&](const Decisions::Part& part, bool needs) {
    Node node{part, needs, false, false, false, 0, {}};
    parts_.push_back(std::move(node));
    return true;
  });
  predict(foresee);
  if (!held.empty())
    for (Node& node : parts_) node.held = node.due && held.contains(source_of(node.part));
  link_dependencies();
}

// The out-of-date parts, and with obsolete_too their closure under
// "compiling it makes obsolete".
void CompilePlan::predict(Foresee foresee) {
  std::unordered_map<const Unit*, size_t> body_of;
  std::unordered_map<const Unit*, std::vector<size_t>> dependents_of;  // by target unit
  std::unordered_map<const Unit*, std::vector<size_t>> subunits_of;    // by parent unit
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Decisions::Part& part = parts_[i].part;
    if (part.kind == PartKind::body) body_of.emplace(part.unit, i);
    if (part.kind == PartKind::subunit) subunits_of[part.parent].push_back(i);
    for (const Dependency& dependency : dependencies_of(part))
      if (dependency.target) dependents_of[dependency.target].push_back(i);
  }
  // Every part that compiling an out-of-date part makes obsolete.
  std::vector<bool> reached(parts_.size(), false);
  std::vector<size_t> work;
  auto reach = [&](size_t i) {
    if (reached[i]) return;
    reached[i] = true;
    work.push_back(i);
  };
  for (size_t i = 0; i < parts_.size(); ++i)
    if (parts_[i].needs_now) work.push_back(i);
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    const Decisions::Part& part = parts_[i].part;
    if (part.kind == PartKind::spec) {
      if (auto body = body_of.find(part.unit); body != body_of.end()) reach(body->second);
      if (auto dependents = dependents_of.find(part.unit); dependents != dependents_of.end())
        for (size_t d : dependents->second) reach(d);
    } else if (auto subunits = subunits_of.find(part.unit); subunits != subunits_of.end()) {
      for (size_t s : subunits->second) reach(s);
    }
  }
  // Out of date now only: a part that another compile of the plan makes
  // obsolete waits for a later plan, so that it is compiled once.
  for (size_t i = 0; i < parts_.size(); ++i) {
    parts_[i].due = parts_[i].needs_now || reached[i];
    parts_[i].planned = foresee == Foresee::obsolete_too ? parts_[i].due : parts_[i].needs_now && !reached[i];
  }
  // One compile of a source enters every part it holds (a subprogram body
  // that is its own specification): the first part planned for it stands
  // for all.
  std::unordered_set<std::string> sources;
  for (Node& node : parts_)
    if (node.planned && !sources.insert(source_of(node.part)).second) node.planned = false;
  planned_count_ = size_t(std::count_if(parts_.begin(), parts_.end(), [](const Node& node) { return node.planned; }));
}

// A part waits for the specification of each unit it depends on (and its
// body too for a dependency of a class other than 0), a body for its own
// specification, a subunit for the body that lists it. Only parts earlier
// in the walk's order are waited for: the walk's order has every part after
// what it depends on, so the waits never form a cycle.
void CompilePlan::link_dependencies() {
  std::unordered_map<const Unit*, size_t> spec_of, body_of;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Decisions::Part& part = parts_[i].part;
    auto wait_for = [&](const std::unordered_map<const Unit*, size_t>& index, const Unit* unit) {
      auto found = index.find(unit);
      if (found == index.end() || found->second >= i) return;
      parts_[found->second].dependents.push_back(i);
      ++parts_[i].waiting;
    };
    if (part.kind == PartKind::body) wait_for(spec_of, part.unit);
    if (part.kind == PartKind::subunit) wait_for(body_of, part.parent);
    for (const Dependency& dependency : dependencies_of(part)) {
      wait_for(spec_of, dependency.target);
      if (dependency.dep_class != 0) wait_for(body_of, dependency.target);
    }
    // A subunit's own subunits wait for it as for a body.
    (part.kind == PartKind::spec ? spec_of : body_of).emplace(part.unit, i);
  }
  std::vector<size_t> free;
  for (size_t i = 0; i < parts_.size(); ++i)
    if (parts_[i].waiting == 0) free.push_back(i);
  std::vector<size_t> completed;
  for (size_t i : free) release(i, completed);
  for (size_t i : completed) complete(i);
}

// A held part neither starts nor completes: what waits for it keeps waiting.
void CompilePlan::release(size_t node, std::vector<size_t>& completed) {
  if (parts_[node].held) return;
  if (parts_[node].planned)
    ready_.push(node);
  else
    completed.push_back(node);
}

// A part is complete when what it waits for is, and it is not planned or
// its compile has succeeded.
void CompilePlan::complete(size_t node) {
  std::vector<size_t> work{node};
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    for (size_t d : parts_[i].dependents)
      if (--parts_[d].waiting == 0) release(d, work);
  }
}

std::optional<size_t> CompilePlan::take_ready() {
  if (ready_.empty()) return std::nullopt;
  size_t next = ready_.top();
  ready_.pop();
  return next;
}

void CompilePlan::finished(size_t compile) { complete(compile); }

}  // namespace quern
