#include "quern/decisions.h"

#include "dos/files.h"
#include "quern/option_scanner.h"
#include "quern/paths.h"

namespace quern {

std::optional<dos::DosDateTime> Decisions::file_time(const std::string& name) {
  return dates_.time_of(name);
}

bool Decisions::source_newer(const std::string& directory, const std::string& file,
                             const Stamp& stamp) {
  auto when = file_time(join_path(directory, file));
  return when && library::stamp_from_dos_time(*when) > stamp;
}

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

void Decisions::end_walk(const std::string& message) {
  if (fatal_ends_run_) fail(messages_, message);
  throw WalkEnded{};
}

std::string Decisions::failure_message(const Part& part) {
  return (part.kind == PartKind::body ? "can't compile body of unit " : "can't compile unit ") +
         quoted(part.unit->unit_name);
}

bool Decisions::visit_subunits(const std::vector<const Unit*>& subunits, const Unit* parent,
                               const PartVisitor& visit) {
  for (auto it = subunits.rbegin(); it != subunits.rend(); ++it) {
    const Unit* subunit = *it;
    if (!subunit) continue;
    const Body* body = subunit->body ? &*subunit->body : nullptr;
    Need need = body ? check_dependencies(body->changed, body->dependencies) : Need::fine;
    bool needs = need == Need::must || (body && body->obsolete) ||
                 (body && !subunit->host_file_name.empty() &&
                  source_newer(subunit->source_directory, subunit->source_file, subunit->changed));
    Part part{subunit, PartKind::subunit, parent, subunit->source_directory, subunit->source_file};
    if (!visit(part, needs)) return false;
    if (body && !visit_subunits(body->subunits, subunit, visit)) return false;
  }
  return true;
}

bool Decisions::visit_parts(const std::vector<const Sym*>& order, const PartVisitor& visit) {
  for (const Sym* sym : order) {
    const Unit* unit = sym->unit;
    Locality locality = view_.locality(unit);
    if (locality != Locality::local || !unit) continue;
    if (!sym->is_library_unit) {
      if (fatal_ends_run_)
        messages_.report("internal error - subunit " + quoted(unit->unit_name) + " in order list");
      continue;
    }
    if (!sym->is_body) {
      Need need = check_dependencies(unit->changed, unit->dependencies);
      bool needs = need == Need::must || unit->obsolete ||
                   (!unit->host_file_name.empty() &&
                    source_newer(unit->source_directory, unit->source_file, unit->changed));
      if (!visit({unit, PartKind::spec, unit, unit->source_directory, unit->source_file}, needs)) return false;
      continue;
    }
    if (!unit->body) {
      if (unit->needs_body) end_walk("the body of " + quoted(unit->unit_name) + " must be entered");
      continue;
    }
    const Body& body = *unit->body;
    Need need = check_dependencies(body.changed, body.dependencies);
    bool needs = need == Need::must || body.obsolete ||
                 source_newer(body.source_directory, body.source_file, body.changed);
    if (!visit({unit, PartKind::body, unit, body.source_directory, body.source_file}, needs)) return false;
    if (!visit_subunits(body.subunits, unit, visit)) return false;
  }
  return true;
}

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

std::string executable_name(const std::string& stem, const std::vector<std::string>& arguments,
                            const std::string& executable_extension) {
  std::string name = stem;
  std::string extension = executable_extension;
  auto scanner = OptionScanner::create(binder_option_letters, {});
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
        scanner->next_word();
        break;
      case OptionScanner::word_follows:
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
    if (text.empty() || text[0] == '-') continue;
    auto when = file_time(text);
    if (when && *when > exe_time) return true;
  }
  return false;
}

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
    if (!sym->is_library_unit || sym->is_body || !unit) continue;
    if (view_.locality(unit) == Locality::archived) continue;
    if (!unit->host_file_name.empty()) {
      if (!objects_older(*exe_time, unit, extensions.object, body_missing_seen)) return false;
      if (augment_newer(unit->object_augments, *exe_time)) return false;
    }
    if (unit == main) return true;
  }
  return true;
}

}  // namespace quern
