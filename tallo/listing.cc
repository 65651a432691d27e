/*
 * Prints a program library as text: its header, its links and its units with the details the
 * options ask for. library_listing sets the current library, prints the header parts and passes
 * the sorted units to list_units, which prints each through unit_listing and unit_details. The
 * current library is shared state: by_clause looks user numbers up in it, so it must be set before
 * a line with a user is built. Output goes through a few small writers that handle indentation and
 * character set.
 */
#include "tallo/listing.h"

#include <algorithm>
#include <unordered_set>

#include "library/messages.h"
#include "library/obsolete.h"

namespace tallo {

using library::AugmentItem;
using library::Dependency;
using library::LibraryHeader;
using library::LoadedLibrary;
using library::UnitEntry;

namespace {

// Shows where the added texts stand around the object: with "x" before, "y" after and "z" at the
// end, the result is "x <obj> y <lib> z". Without library items it stops after "y", and the end
// texts are left out.
std::string augmented(const std::vector<AugmentItem>& items, bool with_library_items) {
  std::string text;
  for (const AugmentItem& item : items)
    if (item.augment_kind == library::AUGMENT_BEFORE) text += item.augment_text + " ";
  text += "<obj>";
  for (const AugmentItem& item : items)
    if (item.augment_kind == library::AUGMENT_AFTER) text += " " + item.augment_text;
  if (with_library_items) {
    text += " <lib>";
    for (const AugmentItem& item : items)
      if (item.augment_kind == library::AUGMENT_END) text += " " + item.augment_text;
  }
  return text;
}

// Pads on the left: 7 in width 4 gives three blanks and the digit. A value wider than the field is
// kept whole.
std::string right_aligned(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

// The code is the position in the table, so entries must not be moved or removed: 12 gives i8086.
// A negative code, or one from 26 on, prints as its number.
std::string machine_name(int code) {
  static const char* const kNames[] = {
      "sparc",   "ns16000",   "vax",    "af1750", "z8002",   "z8001",      "gould", "pdp11",      "m68000",
      "multiflow", "ardent", "amdahl", "i8086",  "i80286",  "i80386",     "z80000", "ns32000",   "honeywell",
      "m68020",  "i80486",    "decstation", "hp", "anymachine", "mach_unused2", "mach_unused3", "mach_unused4"};
  if (code >= 0 && code < int(std::size(kNames))) return kNames[code];
  return std::to_string(code);
}

// Works like machine_name: 4 gives msdos, and codes outside 0 to 13 print as numbers.
std::string system_name(int code) {
  static const char* const kNames[] = {"unix", "netos", "vms",  "ucsd",      "msdos",       "bare",        "trump",
                                      "mac",  "os2",   "gcos", "anysystem", "sys_unused5", "sys_unused6", "sys_unused7"};
  if (code >= 0 && code < int(std::size(kNames))) return kNames[code];
  return std::to_string(code);
}

// The keys are copied next to the units so that sorting compares compact
// entries instead of reaching into every unit record again and again.
template <typename Key>
static std::vector<UnitEntry*> sort_by(const std::vector<UnitEntry*>& units, Key key, bool descending) {
  using Entry = std::pair<decltype(key(*units.front())), UnitEntry*>;
  std::vector<Entry> entries;
  entries.reserve(units.size());
  library::for_each_prefetched(units, [&](UnitEntry* u) { entries.emplace_back(key(*u), u); });
  // Only the keys are compared; comparing whole pairs would order equal keys by address. The
  // stable sort keeps such units in their incoming order in both directions.
  if (descending)
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first > b.first; });
  else
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::vector<UnitEntry*> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(e.second);
  return out;
}

std::vector<UnitEntry*> Lister::sorted(std::vector<UnitEntry*> units) const {
  if (units.empty()) return units;
  // By date, the most recently changed unit comes first; by name, the order is ascending.
  if (options_.by_date) return sort_by(units, [](const UnitEntry& u) { return u.changed; }, true);
  return sort_by(units, [](const UnitEntry& u) { return u.unit_name; }, false);
}

void Lister::blanks(int count) {
  static const std::string kBlanks(256, ' ');
  // Writes in pieces of at most 256: a count of 300 gives 256 blanks, then 44. Zero or less writes
  // nothing.
  for (; count > 0; count -= int(kBlanks.size())) out_.write(kBlanks.data(), std::min<long>(count, long(kBlanks.size())));
}

void Lister::write_text(std::string_view text) {
  // With any other character set the bytes go out unchanged.
  if (charset_ == dos::Charset::utf8) {
    const std::string shown = dos::shown_as_utf8(text);
    out_.write(shown.data(), long(shown.size()));
  } else {
    out_.write(text.data(), long(text.size()));
  }
}

void Lister::line(int indent, std::string_view text) {
  blanks(indent);
  write_text(text);
  out_.put('\n');
}

void Lister::quoted_line(int indent, std::string_view label, std::string_view value) {
  blanks(indent);
  // Labels skip the conversion that values get, so they must be plain ASCII.
  out_.write(label.data(), long(label.size()));
  out_.put('"');
  write_text(value);
  out_.write("\".\n", 3);
}

// Builds the " by <user, group>" part of a date line, with a leading blank so that it can follow
// the date directly. Names win over ids, and an id of -1 counts as absent: user name joe without a
// group name but with group id 20 gives " by <joe, 20>". The result is empty for user number 0,
// for hidden users and for unknown numbers.
std::string Lister::by_clause(int user_number) {
  if (user_number == 0 || !users_shown() || current_ == nullptr) return "";
  auto [known, added] = users_.try_emplace(current_);
  // The table is filled once for each library, and the first of two equal user numbers wins. It
  // holds pointers into the user list, which must therefore stay unchanged while the lister uses
  // it.
  if (added)
    for (const library::UserEntry& u : current_->user_list) known->second.try_emplace(u.user_number, &u);
  auto found = known->second.find(user_number);
  if (found == known->second.end()) return "";
  const library::UserEntry* user = found->second;
  std::string text = " by <";
  if (!user->user_name.empty())
    text += user->user_name;
  else if (user->user_id != -1)
    text += std::to_string(user->user_id);
  text += ", ";
  if (!user->group_name.empty())
    text += user->group_name;
  else if (user->group_id != -1)
    text += std::to_string(user->group_id);
  text += ">";
  return text;
}

// Gives for example "Dependent on: q p*", where the star marks a dependency class other than 0. An
// empty list would leave the bare label, so callers test for that first.
std::string Lister::dependency_line(const std::vector<Dependency>& dependencies) const {
  std::string text = "Dependent on: ";
  bool first = true;
  for (const Dependency& d : dependencies) {
    if (!first) text += ' ';
    first = false;
    if (d.target == nullptr) {
      text += "UNKNOWN";
    } else {
      text += d.target->unit_name;
      if (d.dep_class != 0) text += '*';
    }
  }
  return text;
}

void Lister::unit_listing(const UnitEntry& top, int top_indent) {
  // Subunits print below their parent; nothing of the parent follows them,
  // so a stack of the units still to print gives the listing's order.
  struct Pending {
    const UnitEntry* unit;
    int indent;
    int depth;
  };
  std::vector<Pending> todo{{&top, top_indent, 0}};
  // A unit printed once in this listing is not printed again: subunit
  // lists of a damaged file can lead back, or share units and so multiply
  // the lines without end.
  std::unordered_set<const UnitEntry*> printed;
  bool reported = false;
  while (!todo.empty()) {
    Pending p = todo.back();
    todo.pop_back();
    // A refused unit is skipped together with its subunits, and the rest of the listing goes on.
    // The error is reported once for each top unit, however many are refused.
    if (!printed.insert(p.unit).second || p.depth > library::kMaxSubunitDepth) {
      if (!reported)
        store_.messages().error_with_name("bad library, subunits lead back or nest too deeply at", p.unit->unit_name);
      reported = true;
      continue;
    }
    std::string head;
    if (p.unit->generic) head += "Generic ";
    switch (p.unit->unit_kind) {
      case library::KIND_SUBPROGRAM: head += "Subprogram "; break;
      case library::KIND_PACKAGE: head += "Package "; break;
      case library::KIND_TASK_BODY: head += "Task Body "; break;
      default: break;
    }
    head += p.unit->unit_name;
    if (p.unit->obsolete) head += " (obsolete)";
    line(p.indent, head);
    // Without options a unit is its heading alone, and its subunits are not visited.
    if (options_.empty()) continue;
    unit_details(*p.unit, p.indent);
    if (options_.list_body && p.unit->body && !p.unit->body->subunits.empty()) {
      const std::vector<UnitEntry*>& subunits = p.unit->body->subunits;
      // Pushed in reverse, because the last one pushed is printed first: for subunits a and b, a
      // comes off first and its own subunits print before b. The indent of 6 puts them two columns
      // inside the "Subunits:" line, which stands at 4.
      for (auto s = subunits.rbegin(); s != subunits.rend(); ++s)
        todo.push_back({*s, p.indent + 6, p.depth + 1});
    }
  }
}

// Prints the lines below a unit's heading, two columns in, and those about its body four columns
// in. Subunits are only announced here; unit_listing prints them.
void Lister::unit_details(const UnitEntry& u, int indent) {
  const Options& o = options_;
  int in = indent + 2;
  if (o.list_files) quoted_line(in, "Source file name is ", u.source_directory + u.source_file);
  if (o.list_names) {
    quoted_line(in, "Internal link name is ", u.internal_link_name);
    quoted_line(in, "Host system file name is ", u.host_file_name);
    quoted_line(in, "Host system body file name is ", u.host_body_file_name);
  }
  if (o.list_misc && u.can_be_main) line(in, "Can be main program.");
  if (o.list_misc && u.uses_tasking) line(in, "Uses tasking.");
  if (o.list_misc && u.uses_debugger) line(in, "Uses debugger.");
  if (o.list_misc && !u.has_spec_init) line(in, "No spec initialization.");
  if (o.list_times) {
    line(in, "Entered on " + library::format_stamp(u.entered) + by_clause(u.entered_by) + ".");
    line(in, "Changed on " + library::format_stamp(u.changed) + by_clause(u.changed_by) + ".");
  }
  // Each ordinal takes four columns, so 1, 12 and 3 line up from one unit to the next.
  if (o.debug_view)
    line(in, "Ordinals:" + right_aligned(u.ordinals[0], 4) + right_aligned(u.ordinals[1], 4) +
                 right_aligned(u.ordinals[2], 4));
  if (o.list_misc && !u.object_augments.empty())
    line(in, "Augmented object: " + augmented(u.object_augments, false));
  if (o.list_deps) line(in, u.dependencies.empty() ? "No dependencies." : dependency_line(u.dependencies));
  if (!o.list_body) return;
  if (!u.body) {
    line(in, u.needs_body ? "No body." : "Body is optional.");
    return;
  }
  const library::BodyEntry& b = *u.body;
  line(in, "Body is defined.");
  int body_in = indent + 4;
  // Shown only where the body's source differs from the unit's: a package from p.ads and p.adb
  // gets the line, a main program whose body is its own specification does not.
  if (o.list_files && ((b.source_directory != u.source_directory && !b.source_directory.empty()) ||
                       (b.source_file != u.source_file && !b.source_file.empty())))
    quoted_line(body_in, "Body source file name is ", b.source_directory + b.source_file);
  if (o.list_misc && b.obsolete) line(body_in, "Body is obsolete.");
  if (o.list_misc && !u.has_body_init) line(body_in, "No body initialization.");
  if (o.list_deps && !b.dependencies.empty()) line(body_in, dependency_line(b.dependencies));
  // Has to stay the last line, since the subunits' own headings follow directly.
  if (!b.subunits.empty()) line(body_in, "Subunits: ");
}

// The user parts come from the current library, so the header must belong to it. The linker, file,
// compiler and config names are printed even when empty; the directory, the archives and the
// augmented command only when set.
void Lister::header_block(const LibraryHeader& h) {
  line(0, "Library version " + std::to_string(h.version) + ".");
  line(0, "Generated for target " + machine_name(h.machine_code) + " " + system_name(h.system_code) + ".");
  line(0, "Library created on " + library::format_stamp(h.created) + by_clause(h.created_by) + ".");
  line(0, "Library updated on " + library::format_stamp(h.updated) + by_clause(h.updated_by) + ".");
  if (h.locked && users_shown())
    line(0, "Library locked  on " + library::format_stamp(h.locked_on) + by_clause(h.locked_by) + ".");
  if (options_.debug_view) quoted_line(0, "max link name ", std::to_string(h.max_link_name));
  quoted_line(0, "Last linker name used ", h.last_linker_name);
  if (options_.debug_view) quoted_line(0, "max file name ", std::to_string(h.max_file_name));
  quoted_line(0, "Last file name used ", h.last_file_name);
  quoted_line(0, "Default compiler name ", h.default_compiler);
  quoted_line(0, "Config file ", h.config_file);
  if (!h.aux_directory.empty()) quoted_line(0, "Aux file directory name ", h.aux_directory);
  if (!h.object_archive.empty()) quoted_line(0, "Object archive name ", h.object_archive);
  if (!h.atr_archive.empty()) quoted_line(0, "Atr archive name ", h.atr_archive);
  if (!h.link_augments.empty()) line(0, "Augmented link command: " + augmented(h.link_augments, true));
}

void Lister::library_listing(LoadedLibrary& library) {
  bool is_main = &library == store_.main_library();
  // Comes first, because the header and the units below look up their users in it.
  set_current_library(&library);
  if (options_.all_libraries || options_.show_header) {
    const LibraryHeader& main = store_.main_header();
    if (is_main) {
      bool titled = !main.title.empty() && users_shown();
      line(0, (titled ? main.title : library.library_file_name) + ":");
      if (!main.note.empty() && users_shown()) line(0, main.note);
    } else {
      line(0, library.library_file_name + ":");
    }
    line(0, "");
  }
  if (options_.show_header) {
    if (is_main) {
      header_block(store_.main_header());
    } else {
      // The store's own header is the main library's, so that of another library is read from its
      // file here. If that fails, a line says so and the units are still listed.
      LibraryHeader header;
      switch (store_.read_library_header(library.library_file_name, header)) {
        case library::HeaderStatus::ok: header_block(header); break;
        case library::HeaderStatus::cannot_open: line(0, "Can't read \"" + library.library_file_name + "\""); break;
        case library::HeaderStatus::not_a_library:
          line(0, "\"" + library.library_file_name + "\" is not a library");
          break;
      }
    }
    line(0, "");
  }
  if (options_.show_links && is_main && !store_.link_list().empty()) {
    line(0, "Links to:");
    for (const library::LibraryLink& link : store_.link_list()) line(2, link.joined());
    line(0, "");
  }
  // The current library is already set and all units are this library's, so list_units need not
  // switch it.
  list_units(sorted(library.units()), false);
}

// Units come in name or date order, unrelated to where their records lie;
// a long listing would wait on memory for every unit, its lists and the
// names of the units it depends on. So these are asked for in stages a few
// units ahead.
void Lister::list_units(const std::vector<UnitEntry*>& units, bool own_library) {
  auto ask_targets = [](const std::vector<Dependency>& list) {
    // At most eight targets are asked for. A null target does no harm, since a prefetch of an
    // invalid address does not fault.
    for (size_t d = 0; d < list.size() && d < 8; ++d) __builtin_prefetch(list[d].target);
  };
  const bool details = !options_.empty();
  for (size_t n = 0; n < units.size(); ++n) {
    // Each stage reads what an earlier one asked for, so the distances must keep falling. Unit 12
    // is asked for at n = 0, its dependency list and body at 4, the listed targets and the body's
    // list at 8, and the body's targets at 10.
    if (n + 12 < units.size()) __builtin_prefetch(units[n + 12]);
    if (details && n + 8 < units.size()) {
      __builtin_prefetch(units[n + 8]->dependencies.data());
      __builtin_prefetch(units[n + 8]->body.get());
    }
    if (details && n + 4 < units.size()) {
      const UnitEntry* ahead = units[n + 4];
      if (options_.list_deps) ask_targets(ahead->dependencies);
      if (ahead->body) __builtin_prefetch(ahead->body->dependencies.data());
    }
    if (details && options_.list_deps && n + 2 < units.size() && units[n + 2]->body)
      ask_targets(units[n + 2]->body->dependencies);
    // Neighbouring units may come from different libraries here, so the current one follows each
    // unit; otherwise its user numbers would be looked up in the wrong list.
    if (own_library) set_current_library(store_.library_by_index(units[n]->unit_library));
    unit_listing(*units[n], 0);
  }
}

}  // namespace tallo
