// Builds make views for tests: units with specifications, bodies, subunits
// and dependencies, in the main library or in linked ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quern/make_view.h"

namespace quern::testing {

class ViewFixture {
 public:
  ViewFixture() : view_(std::make_unique<MakeView>()) { view_->add_library({0, "ada.lib", false}); }

  MakeView& view() { return *view_; }

  // A library unit with source "NAME.ads" and host file NAME, stamped at
  // day 100; registered when `library` is 0 at once, else with that index.
  Unit& spec(const std::string& name, int library = 0) {
    Unit& u = view_->new_unit();
    u.unit_name = name;
    u.source_file = name + ".ads";
    u.host_file_name = name;
    u.changed = {100, 0, 0};
    u.library_index = library;
    view_->add_library_unit(u);
    return u;
  }
  Body& body(Unit& u) {
    Body& b = u.body.emplace();
    b.source_file = u.unit_name + ".adb";
    b.changed = {100, 10, 0};
    return b;
  }
  // A main procedure with a body.
  Unit& main_procedure(const std::string& name) {
    Unit& u = spec(name);
    u.can_be_main = true;
    u.source_file = name + ".adb";
    body(u).source_file = name + ".adb";
    return u;
  }
  Unit& subunit(Unit& parent, const std::string& name) {
    Unit& s = view_->new_unit();
    s.unit_name = parent.unit_name + "." + name;
    s.source_file = parent.unit_name + "-" + name + ".adb";
    s.host_file_name = parent.unit_name + "_" + name;
    s.changed = {100, 20, 0};
    s.library_index = parent.library_index;
    Body& b = s.body.emplace();
    b.source_file = s.source_file;
    b.changed = s.changed;
    parent.body->subunits.push_back(&s);
    return s;
  }
  static void with(std::vector<Dependency>& list, const Unit& target, int dep_class = 0) {
    list.push_back({dep_class, &target});
  }
  void linked_library(int index, const std::string& name, bool archived) {
    view_->add_library({index, name, archived});
  }

  std::unique_ptr<MakeView> take() { return std::move(view_); }

 private:
  std::unique_ptr<MakeView> view_;
};

}  // namespace quern::testing
