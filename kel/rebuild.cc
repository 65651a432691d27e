#include "kel/rebuild.h"

#include "dos/text.h"
#include "kel/source_scanner.h"

namespace kel {

namespace {

bool is_missing(dos::DosError e) {
  return e == dos::DosError::file_not_found || e == dos::DosError::path_not_found || e == dos::DosError::invalid_drive;
}

// The context clauses: every with clause before the first unit keyword.
// Returns the class of the word that ended them.
WordClass scan_context(SourceScanner& scanner, ShellState& state, Tty& tty, UnitNode& unit, bool is_body) {
  WordClass k = scanner.next_word();
  while (k != WordClass::end_of_source && k != WordClass::unit_keyword) {
    if (k == WordClass::with_keyword) {
      k = scanner.next_word();
      while (k != WordClass::end_of_source && k != WordClass::semicolon) {
        const std::string& name = scanner.word();
        UnitNode* withed = state.find_or_create_unit(name);
        write_line(tty, "  " + name);
        if (WithLink* link = unit.withs.find(name))
          link->from_body = link->from_body && is_body;
        else
          unit.withs.append(withed, is_body);
        k = scanner.next_word();
      }
    }
    k = scanner.next_word();
  }
  return k;
}

// The stubs of a body: a declaration introduced by package body, procedure
// or function whose words run into "separate" before a semicolon. A new
// declaration keyword ends the search of the one before, so a package
// body's own name is never taken for a stub; a lone "body" (task body) is
// no declaration keyword.
void scan_stubs(SourceScanner& scanner, ShellState& state, Tty& tty, UnitNode& unit, WordClass k) {
  unit.subunits.clear();
  if (k != WordClass::end_of_source) k = scanner.next_word();
  while (k != WordClass::end_of_source) {
    if (k != WordClass::unit_keyword || same_name(scanner.word(), "body")) {
      k = scanner.next_word();
      continue;
    }
    bool package = same_name(scanner.word(), "package");
    k = scanner.next_word();
    if (k == WordClass::unit_keyword) {
      if (!(package && same_name(scanner.word(), "body"))) continue;
      k = scanner.next_word();
    }
    if (k != WordClass::identifier) continue;
    std::string candidate = scanner.word();
    do k = scanner.next_word();
    while (k == WordClass::identifier || k == WordClass::with_keyword);
    if (k != WordClass::separate_keyword) continue;
    UnitNode* sub = state.find_or_create_unit(candidate);
    if (add_subunit(unit, *sub, true)) write_line(tty, "  subunit: " + candidate);
    k = scanner.next_word();
  }
}

void mark_not_applicable(UnitNode& unit, int first, int last) {
  for (int column = first; column <= last; ++column)
    if (unit.cell(column) == Status::none) unit.cell(column) = Status::na;
}

// A part that has no source has nothing to edit, format or compile when the
// unit stands without it (a subprogram body without a spec, a package spec
// without a body, a subunit), and a predefined unit of the compiler has no
// source at all: the cells of such a part that were never done become not
// applicable, so that a make passes over them instead of failing.
void mark_parts_without_source(UnitNode& unit, bool has_spec, bool has_body) {
  if (!has_spec && !has_body) {
    if (is_predefined_unit(unit.name)) mark_not_applicable(unit, kSpecEdit, kColumns);
    return;
  }
  if (!has_spec) mark_not_applicable(unit, kSpecEdit, kSpecCompile);
  if (!has_body) mark_not_applicable(unit, kBodyEdit, kBodyCompile);
}

}  // namespace

std::string source_name(const ShellState& state, const UnitNode& unit, bool is_body) {
  if (is_body) return unit.body_dir + unit.body_file + state.config.body_ext;
  return unit.spec_dir + unit.spec_file + state.config.spec_ext;
}

bool TreeBuilder::scan_source(UnitNode& unit, bool is_body) {
  std::string name = source_name(state_, unit, is_body);
  auto text = dos::read_text_file(fs_, name);
  if (!text) {
    // A source that exists but cannot be read is reported and passed over
    // like a missing one, so that a rebuild never ends the session.
    if (is_missing(text.error())) return false;
    write_line(tty_, " cannot read " + name + ": " + dos::describe(text.error()));
    return true;
  }
  write_line(tty_, " reading " + name + (unit.check_subunits ? " (check subunits)" : ""));
  Status& edit = unit.cell(is_body ? kBodyEdit : kSpecEdit);
  if (edit == Status::none) edit = Status::done;
  SourceScanner scanner(std::move(text->lines));
  WordClass k = scan_context(scanner, state_, tty_, unit, is_body);
  if (is_body && unit.check_subunits) scan_stubs(scanner, state_, tty_, unit, k);
  return true;
}

void TreeBuilder::reconstruct() {
  write_line(tty_, " reconstruct KEL tree from Ada source code");
  if (state_.known.size() == 0) {
    state_.keep_screen = false;
    state_.set_roots(state_.units.at(0));
  } else {
    state_.units.assign(state_.known.units());
    state_.known.clear();
  }
  state_.units.add_new_units = true;
  rebuild(*state_.tree_root);
}

// Depth first from `root`: each unit not yet known is scanned, then its
// subunits and withed units are rebuilt in turn. The units being rebuilt are
// kept on a stack of their own, so a tree of any depth is rebuilt without
// the program's stack growing with it.
void TreeBuilder::rebuild(UnitNode& root) {
  struct Visit {
    UnitNode* unit;
    size_t next_subunit = 0;
    size_t next_with = 0;
  };
  std::vector<Visit> open;
  auto enter = [&](UnitNode& unit) {
    if (state_.known.has_name(unit.name)) return;
    state_.known.append(&unit);
    unit.withs.clear();
    const bool has_spec = scan_source(unit, false);
    const bool has_body = scan_source(unit, true);
    mark_parts_without_source(unit, has_spec, has_body);
    open.push_back({&unit});
  };
  enter(root);
  while (!open.empty()) {
    Visit& visit = open.back();
    UnitNode& unit = *visit.unit;
    if (visit.next_with == 0 && visit.next_subunit < unit.subunits.size())
      enter(*unit.subunits[visit.next_subunit++]);
    else if (visit.next_with < unit.withs.size())
      enter(*unit.withs.links()[visit.next_with++].unit);
    else
      open.pop_back();
  }
}

}  // namespace kel
