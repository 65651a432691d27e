/*
 * Decides which parts of the program must be compiled and whether the linked program is still
 * current. The build order is first flattened into steps, and each step is judged by its
 * dependencies, its obsolete flag and the date of its source, then handed to a visitor that can
 * stop the walk. The same walk serves real compiling, one compile per call, and silent planning;
 * `fatal_ends_run_` tells the two apart. A WalkMemo spares repeated walks the steps known to be
 * fine, provided that changes are fed to it between calls. The link check compares the
 * executable's date with the objects and extra files that go into it.
 */
#include "quern/decisions.h"

#include "dos/files.h"
#include "quern/option_scanner.h"
#include "quern/paths.h"

namespace quern {

std::optional<dos::DosDateTime> Decisions::file_time(const std::string& name) {
  return dates_.time_of(name);
}

// A source that cannot be found has no time and so does not count as newer; nor does one with
// exactly the stamp's time.
bool Decisions::source_newer(const std::string& directory, const std::string& file,
                             const Stamp& stamp) {
  auto when = file_time(join_path(directory, file));
  return when && library::stamp_from_dos_time(*when) > stamp;
}

// Looks at units of linked libraries only; local parts are judged by their own steps. The first
// finding decides: a newer target returns at once, so an obsolete one later in the list is not
// reached.
Decisions::Need Decisions::check_dependencies(const Stamp& stamp,
                                              const std::vector<Dependency>& dependencies) {
  for (const Dependency& dependency : dependencies) {
    const Unit* target = dependency.target;
    if (!target || view_.locality(target) != Locality::linked) continue;
    if (target->obsolete) {
      end_walk("non-local unit '" + target->unit_name + "' in library " + view_.library_name_of(*target) +
               " must be compiled");
    }
    if (target->changed > stamp) return Need::must;
  }
  return Need::fine;
}

// Does not return in either mode, and callers rely on that. While compiling, the message is
// reported and the run ends; while planning, the message is dropped and each_part catches the
// exception.
void Decisions::end_walk(const std::string& message) {
  if (fatal_ends_run_) fail(messages_, message);
  throw WalkEnded{};
}

std::string Decisions::failure_message(const Part& part) {
  return (part.kind == PartKind::body ? "can't compile body of unit " : "can't compile unit ") +
         quoted(part.unit->unit_name);
}

// Goes through the list backwards and puts nested subunits right after the one that holds them.
// With subunits a and b, where a holds c, the steps are b, a, c. Each step keeps its direct
// parent, which part_of passes on.
void Decisions::add_subunit_steps(const std::vector<const Unit*>& subunits, const Unit* parent,
                                  std::vector<Step>& steps) const {
  for (auto it = subunits.rbegin(); it != subunits.rend(); ++it) {
    const Unit* subunit = *it;
    if (!subunit) continue;
    steps.push_back({subunit, StepKind::subunit, parent});
    if (subunit->body) add_subunit_steps(subunit->body->subunits, subunit, steps);
  }
}

// Entries without a unit or from other libraries give no step. Subunits come in through the body
// that lists them, so one standing in the order itself is marked as misplaced. No dates or flags
// are judged here, which lets a WalkMemo keep the list across compiles.
std::vector<Decisions::Step> Decisions::steps_of(const std::vector<const Sym*>& order) const {
  std::vector<Step> steps;
  steps.reserve(order.size());
  for (const Sym* sym : order) {
    const Unit* unit = sym->unit;
    if (view_.locality(unit) != Locality::local || !unit) continue;
    if (!sym->is_library_unit) {
      steps.push_back({unit, StepKind::misplaced_subunit, unit});
    } else if (!sym->is_body) {
      steps.push_back({unit, StepKind::spec, unit});
    } else if (!unit->body) {
      steps.push_back({unit, StepKind::body_missing, unit});
    } else {
      steps.push_back({unit, StepKind::body, unit});
      add_subunit_steps(unit->body->subunits, unit, steps);
    }
  }
  return steps;
}

// A body has its own source, which may differ from the specification's; a subunit is compiled from
// the source of its unit. source_of must make the same choice, or a memo would follow the wrong
// file.
Decisions::Part Decisions::part_of(const Step& step) {
  const Unit* unit = step.unit;
  if (step.kind == StepKind::body)
    return {unit, PartKind::body, unit, unit->body->source_directory, unit->body->source_file};
  return {unit, step.kind == StepKind::subunit ? PartKind::subunit : PartKind::spec, step.parent,
          unit->source_directory, unit->source_file};
}

std::string Decisions::source_of(const Step& step) {
  const Unit* unit = step.unit;
  if (step.kind == StepKind::body) return join_path(unit->body->source_directory, unit->body->source_file);
  return join_path(unit->source_directory, unit->source_file);
}

// Returns false only when the visitor asks to stop; steps with nothing to compile return true
// without calling it. Dependencies are tested first because they can end the walk even for a part
// that is obsolete anyway, and the file date last, only if nothing else has decided.
bool Decisions::take_step(const Step& step, const PartVisitor& visit) {
  const Unit* unit = step.unit;
  bool needs = false;
  switch (step.kind) {
    case StepKind::misplaced_subunit:
      if (fatal_ends_run_)
        messages_.report("internal error - subunit " + quoted(unit->unit_name) + " in order list");
      return true;
    case StepKind::body_missing:
      if (unit->needs_body) end_walk("the body of " + quoted(unit->unit_name) + " must be entered");
      return true;
    case StepKind::spec:
      needs = check_dependencies(unit->changed, unit->dependencies) == Need::must || unit->obsolete ||
              (!unit->host_file_name.empty() &&
               source_newer(unit->source_directory, unit->source_file, unit->changed));
      break;
    case StepKind::body: {
      const Body& body = *unit->body;
      needs = check_dependencies(body.changed, body.dependencies) == Need::must || body.obsolete ||
              source_newer(body.source_directory, body.source_file, body.changed);
      break;
    }
    case StepKind::subunit: {
      // A subunit without a body is passed to the visitor as not needing a compile. Its
      // dependencies are compared with the body's stamp, but its source with the unit's.
      const Body* body = unit->body ? &*unit->body : nullptr;
      Need need = body ? check_dependencies(body->changed, body->dependencies) : Need::fine;
      needs = need == Need::must || (body && body->obsolete) ||
              (body && !unit->host_file_name.empty() &&
               source_newer(unit->source_directory, unit->source_file, unit->changed));
      break;
    }
  }
  return visit(part_of(step), needs);
}

bool Decisions::visit_parts(const std::vector<const Sym*>& order, const PartVisitor& visit) {
  for (const Step& step : steps_of(order))
    if (!take_step(step, visit)) return false;
  return true;
}

// Compiles at most one part, the first that needs it, and returns true so that the caller can walk
// again: the compile may have changed the state of other parts. False means that the walk reached
// its end with nothing to do.
bool Decisions::compile_next(const std::vector<const Sym*>& order, const CompileSource& compile) {
  fatal_ends_run_ = true;
  bool compiled = false;
  visit_parts(order, [&](const Part& part, bool needs) {
    if (!needs) return true;
    if (!compile(part.directory, part.file)) fail(messages_, failure_message(part));
    compiled = true;
    return false;
  });
  return compiled;
}

// Same result as a whole walk, relying on the rule that steps before `fine_until_` are fine unless
// listed in `to_check_`. With 10 steps, a stop at 6 and steps 2 and 4 to check, it visits 2, 4,
// then 6 to 9.
bool Decisions::compile_next(WalkMemo& memo, const CompileSource& compile) {
  fatal_ends_run_ = true;
  // A memo that cannot be used is reset so that the walk starts at step 0.
  if (!memo.usable_) {
    memo.fine_until_ = 0;
    memo.to_check_.clear();
  }
  bool compiled = false;
  auto compile_if_needed = [&](const Part& part, bool needs) {
    if (!needs) return true;
    if (!compile(part.directory, part.file)) fail(messages_, failure_message(part));
    compiled = true;
    return false;
  };
  // The parts before where the last walk stopped that may have changed, in
  // the walk's order; every other part there is as it was: fine.
  std::set<size_t> to_check = std::move(memo.to_check_);
  // A moved-from set has no guaranteed contents, so it is emptied explicitly before new steps are
  // gathered.
  memo.to_check_.clear();
  size_t stopped = memo.fine_until_;
  for (size_t step : to_check) {
    if (!take_step(memo.steps_[step], compile_if_needed)) {
      // Going back to this step loses nothing: any later steps still to be checked lie after it,
      // and the next walk visits them all. The step itself is judged again too, now with the
      // result of its compile.
      memo.fine_until_ = step;
      return compiled;
    }
  }
  for (size_t step = stopped; step < memo.steps_.size(); ++step) {
    if (!take_step(memo.steps_[step], compile_if_needed)) {
      memo.fine_until_ = step;
      return compiled;
    }
  }
  memo.fine_until_ = memo.steps_.size();
  return false;
}

WalkMemo::WalkMemo(Decisions& decisions, const std::vector<const Sym*>& order, const MakeView& view,
                   FileDates& dates)
    : dates_(dates), steps_(decisions.steps_of(order)) {
  // Parts of other libraries depend on what no reload of the main one
  // tells: such a walk is made whole each time.
  usable_ = view.all_local();
  if (!usable_) return;
  keys_.resize(steps_.size());
  by_unit_.reserve(steps_.size());
  for (size_t step = 0; step < steps_.size(); ++step) {
    // A unit can have both a specification and a body step, so a change to it must bring back all
    // its steps.
    by_unit_[steps_[step].unit].push_back(step);
    key_step(step);
  }
}

// Files a step under its source, so that a change to that file finds it. Steps whose source is not
// followed are checked on each walk instead. An unchanged key adds nothing; after a change the old
// entry stays, which costs at most a needless check.
void WalkMemo::key_step(size_t step) {
  const Decisions::Step& s = steps_[step];
  if (s.kind == Decisions::StepKind::misplaced_subunit) {
    always_check_.push_back(step);
    return;
  }
  // With no source to follow, such a step is brought back through its unit alone.
  if (s.kind == Decisions::StepKind::body_missing) return;
  std::string source = Decisions::source_of(s);
  std::string key = FileDates::change_key(source);
  if (key == keys_[step]) return;
  keys_[step] = key;
  if (dates_.follows(source)) by_source_[key].push_back(step);
  else always_check_.push_back(step);
}

// Steps from `fine_until_` on are visited anyway. If it is 6, step 2 is added and step 7 is not;
// duplicates vanish in the set.
void WalkMemo::check_again(const std::vector<size_t>& steps) {
  for (size_t step : steps)
    if (step < fine_until_) to_check_.insert(step);
}

// Must be given the changes since the last walk before the next compile_next, or stale steps pass
// as fine. Units come before files, so that a source a unit has just moved to is already filed
// when the changed names are looked up.
void WalkMemo::take_in(const ViewChanges& changes, const FileDates::Changes& files) {
  if (!usable_) return;
  for (const Unit* unit : changes.units) {
    auto found = by_unit_.find(unit);
    if (found == by_unit_.end()) continue;
    check_again(found->second);
    // A unit may now be compiled from another file.
    for (size_t step : found->second) key_step(step);
  }
  for (const std::string& name : files.names) {
    auto found = by_source_.find(name);
    if (found != by_source_.end()) check_again(found->second);
  }
  check_again(always_check_);
}

// Walks without compiling or reporting fatal errors. If the walk is cut short, the parts visited
// so far stand and the caller is not told.
void Decisions::each_part(const std::vector<const Sym*>& order, const PartVisitor& visit) {
  fatal_ends_run_ = false;
  try {
    visit_parts(order, visit);
  } catch (const WalkEnded&) {
  }
  fatal_ends_run_ = true;
}

const Unit* choose_main(const MakeView& view) {
  const Unit* chosen = nullptr;
  Stamp newest;
  for (const Unit* unit : view.main_units()) {
    if (!unit->can_be_main || !unit->body) continue;
    // On equal stamps the earlier unit stays chosen. The result is null when no unit qualifies.
    if (unit->body->changed > newest) {
      newest = unit->body->changed;
      chosen = unit;
    }
  }
  return chosen;
}

TargetExtensions target_extensions(int system_code, Messages& messages) {
  switch (system_code) {
    case 0:
    case 1:
      return {"", ".o"};
    case 2:
    case 4:
      return {".exe", ".obj"};
    case 7:
      return {"", ".a.o"};
    default:
      messages.report("warning: no internal target object information");
      return {"", ".obj"};
  }
}

// Works out the name the binder will give its output by reading the same options. With stem
// "main", arguments "-o" and "prog" and no extension, the result is "prog"; a later -o replaces an
// earlier one.
std::string executable_name(const std::string& stem, const std::vector<std::string>& arguments,
                            const std::string& executable_extension) {
  std::string name = stem;
  std::string extension = executable_extension;
  auto scanner = OptionScanner::create(kBinderOptionLetters, {});
  scanner->queue_words(arguments);
  while (scanner->more_input()) {
    char letter = scanner->next_option();
    switch (letter) {
      case 'o':
        if (auto word = scanner->next_word()) name = *word;
        break;
      case 'x':
        extension = ".exp";
        break;
      case 'c':
      case 'L':
      case 'M':
      case 's':
      case 'V':
        // The value must be consumed even though it is not used, or it could be read as an option
        // itself.
        scanner->next_word();
        break;
      case OptionScanner::kWordFollows:
        scanner->next_word();
        break;
      case 'Z':
        scanner->rest_of_word();
        break;
      default:
        break;
    }
  }
  return extension.empty() ? name : force_extension(name, extension);
}

bool Decisions::augment_newer(const std::vector<std::string>& augments,
                              dos::DosDateTime exe_time) {
  for (const std::string& text : augments) {
    // Words starting with "-" are options, not files, so they have no date to compare.
    if (text.empty() || text[0] == '-') continue;
    auto when = file_time(text);
    if (when && *when > exe_time) return true;
  }
  return false;
}

// False means that an object newer than the executable was found. A missing or obsolete body is
// reported and flagged but still gives true, so that the search goes on and finds further ones;
// the caller must therefore look at `body_missing_seen` as well. A missing object file also
// passes.
bool Decisions::objects_older(dos::DosDateTime exe_time, const Unit* unit,
                              const std::string& object_extension, bool& body_missing_seen) {
  if (!unit || unit->host_file_name.empty()) return true;
  if ((!unit->body && unit->needs_body) || (unit->body && unit->body->obsolete)) {
    messages_.report("the body of '" + unit->unit_name + "' in library " +
                     view_.library_name_of(*unit) + " must be compiled");
    body_missing_seen = true;
    return true;
  }
  std::string object = join_path(view_.aux_directory, force_extension(unit->host_file_name, object_extension));
  auto when = file_time(object);
  if (when && *when > exe_time) return false;
  if (!unit->body) return true;
  for (const Unit* subunit : unit->body->subunits)
    if (!objects_older(exe_time, subunit, object_extension, body_missing_seen)) return false;
  return true;
}

// True alone does not mean that all is well, as `body_missing_seen` may have been set on the way.
// A missing executable gives false at once, before any object is looked at.
bool Decisions::link_up_to_date(const Unit* main, const std::vector<std::string>& link_arguments,
                                const std::vector<const Sym*>& order, bool& body_missing_seen) {
  if (!main || main->host_file_name.empty()) return true;
  TargetExtensions extensions = target_extensions(view_.system_code, messages_);
  std::string exe = executable_name(main->host_file_name, link_arguments, extensions.executable);
  auto exe_time = file_time(exe);
  if (!exe_time) return false;
  if (augment_newer(view_.link_augments, *exe_time)) return false;
  for (const Sym* sym : order) {
    const Unit* unit = sym->unit;
    // Each unit is judged once, at its specification; objects_older covers its body and subunits
    // from there.
    if (!sym->is_library_unit || sym->is_body || !unit) continue;
    if (view_.locality(unit) == Locality::archived) continue;
    if (!unit->host_file_name.empty()) {
      if (!objects_older(*exe_time, unit, extensions.object, body_missing_seen)) return false;
      if (augment_newer(unit->object_augments, *exe_time)) return false;
    }
    // Units placed after the main one in the order are not compared.
    if (unit == main) return true;
  }
  return true;
}

}  // namespace quern
