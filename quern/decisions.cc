#include "quern/decisions.h"

#include "dos/files.h"
#include "quern/option_scanner.h"
#include "quern/paths.h"

namespace quern {

Stamp stamp_of(dos::DosDateTime when) {
  int32_t y = when.year();
  int32_t m = when.month();
  int32_t d = when.day();
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  int32_t c = y / 100;
  int32_t a = y % 100;
  Stamp stamp;
  stamp.day = (146097 * c) / 4 + (1461 * a) / 4 + (153 * m + 2) / 5 + d - 678881;
  stamp.seconds = when.hour() * 3600 + when.minute() * 60 + when.second();
  stamp.tick = 0;
  return stamp;
}

std::optional<dos::DosDateTime> Decisions::file_time(const std::string& name) {
  return dates_.time_of(name);
}

bool Decisions::source_newer(const std::string& directory, const std::string& file,
                             const Stamp& stamp) {
  auto when = file_time(join_path(directory, file));
  return when && stamp_of(*when) > stamp;
}

Decisions::Need Decisions::check_dependencies(const Stamp& stamp,
                                              const std::vector<Dependency>& dependencies) {
  for (const Dependency& dependency : dependencies) {
    const Unit* target = dependency.target;
    if (!target || view_.locality(target) != Locality::linked) continue;
    if (target->obsolete)
      fail(messages_, "non-local unit '" + target->unit_name + "' in library " +
                          view_.library_name_of(*target) + " must be compiled");
    if (target->changed > stamp) return Need::must;
  }
  return Need::fine;
}

bool Decisions::process_subunits(const std::vector<const Unit*>& subunits,
                                 const CompileSource& compile) {
  for (auto it = subunits.rbegin(); it != subunits.rend(); ++it) {
    const Unit* subunit = *it;
    if (!subunit) continue;
    const Body* body = subunit->body ? &*subunit->body : nullptr;
    Need need = body ? check_dependencies(body->changed, body->dependencies) : Need::fine;
    if (need == Need::must || (body && body->obsolete) ||
        (body && !subunit->host_file_name.empty() &&
         source_newer(subunit->source_directory, subunit->source_file, subunit->changed))) {
      if (!compile(subunit->source_directory, subunit->source_file))
        fail(messages_, "can't compile unit " + quoted(subunit->unit_name));
      return true;
    }
    if (body && process_subunits(body->subunits, compile)) return true;
  }
  return false;
}

bool Decisions::compile_next(const std::vector<const Sym*>& order, const CompileSource& compile) {
  for (const Sym* sym : order) {
    const Unit* unit = sym->unit;
    Locality locality = view_.locality(unit);
    if (locality != Locality::local || !unit) continue;
    if (!sym->is_library_unit) {
      messages_.report("internal error - subunit " + quoted(unit->unit_name) + " in order list");
      continue;
    }
    if (!sym->is_body) {
      Need need = check_dependencies(unit->changed, unit->dependencies);
      if (need == Need::must || unit->obsolete ||
          (!unit->host_file_name.empty() &&
           source_newer(unit->source_directory, unit->source_file, unit->changed))) {
        if (!compile(unit->source_directory, unit->source_file))
          fail(messages_, "can't compile unit " + quoted(unit->unit_name));
        return true;
      }
      continue;
    }
    if (!unit->body) {
      if (unit->needs_body) fail(messages_, "the body of " + quoted(unit->unit_name) + " must be entered");
      continue;
    }
    const Body& body = *unit->body;
    Need need = check_dependencies(body.changed, body.dependencies);
    if (need == Need::must || body.obsolete ||
        source_newer(body.source_directory, body.source_file, body.changed)) {
      if (!compile(body.source_directory, body.source_file))
        fail(messages_, "can't compile body of unit " + quoted(unit->unit_name));
      return true;
    }
    if (process_subunits(body.subunits, compile)) return true;
  }
  return false;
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
