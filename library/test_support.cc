/*
 * Gives tests two ways to get a library. The first set of functions fills model objects inside a
 * loaded library and runs the real encoder over them. The second appends the file's fields by
 * hand, either piece by piece through chained calls or as a whole file from a plain description.
 * Both the hand-written parts and the encoder must keep the same field order, since the format has
 * no field names to recover by.
 */
#include "library/test_support.h"

#include "library/format.h"

namespace library::testing {

UnitEntry* make_unit(LoadedLibrary& library, const std::string& name, int32_t kind) {
  // The library hands out the unit and it is filled in before being added to the table; the caller
  // gets a plain pointer to adjust it further.
  UnitEntry* u = library.new_unit();
  u->unit_name = name;
  u->unit_kind = kind;
  u->source_file = name + ".ada";
  u->internal_link_name = name;
  u->host_file_name = name + ".obj";
  u->host_body_file_name = name + ".obb";
  u->entered = DateStamp{50000, 3600, 1};
  u->changed = DateStamp{50000, 3600, 1};
  library.add_unit(u);
  return u;
}

BodyEntry& make_body(UnitEntry& unit) {
  // Calling this again on the same unit destroys the earlier body, so references returned before
  // are then dangling.
  unit.body = std::make_unique<BodyEntry>();
  unit.body->source_file = unit.unit_name + "b.ada";
  // The stamps are copied as they are now; changing the unit's stamps afterwards leaves the body's
  // alone.
  unit.body->entered = unit.entered;
  unit.body->changed = unit.changed;
  unit.body->unit_library = unit.unit_library;
  return *unit.body;
}

// The list only points at the target. A null target can be added to stand for an unresolved
// dependency, which the encoder leaves out.
void depend(std::vector<Dependency>& list, UnitEntry* target, uint8_t dep_class) {
  Dependency d;
  d.target = target;
  d.dep_class = dep_class;
  list.push_back(d);
}

std::string encode(Store& store) {
  // The main library must be loaded, as it is dereferenced here. Encoding also renumbers its
  // units, so ordinals may differ after the call.
  return encode_library(store.main_header(), *store.main_library(), store.link_list(), store.obsolete_list(),
                        [&](const UnitEntry& target) {
                          LoadedLibrary* owner = store.library_by_index(target.unit_library);
                          return owner ? owner->library_file_name : std::string();
                        });
}

Bytes& Bytes::i(int32_t value) {
  encode_integer(out, value);
  return *this;
}

Bytes& Bytes::s(std::string_view text) {
  encode_string(out, text);
  return *this;
}

Bytes& Bytes::header(int version) {
  i(CODE_HEADER).i(kLibraryMagic).i(version).i(4).i(12);
  // Before version 10 this stretch holds just the updated stamp: no title, note, creation stamp,
  // user numbers or lock fields.
  if (version >= 10) s("").s("").stamp(100).i(0).stamp(200).i(0).i(0).stamp(100).i(0);
  else stamp(200);
  return i(8).i(8).s("").s("").s("").s("").i(CODE_END).s("").s("").i(0).s("");
}

Bytes& Bytes::unit(int version, int ordinal, std::string_view name, int kind) {
  // The caller writes the unit code first and, after this, the dependency list and the body or the
  // end code in its place. Version 11 gives sixteen zeros between kind and stamps, version 10
  // fifteen.
  i(ordinal).i(kind);
  for (int flag = 0; flag < 8; ++flag) i(0);
  i(0);                                  // aux_mode
  if (version >= 11) i(0);               // body_is_spec
  i(0).i(0).i(0).i(0).i(0).i(0);         // ordinals, no aux_numbers, aux_value
  stamp(300);
  if (version >= 10) i(0);
  stamp(300);
  if (version >= 10) i(0);
  s("").s(std::string(name) + ".ada").s(name).s("").s(std::string(name) + ".obj");
  if (version >= 11) s("");
  return i(0).i(CODE_END);               // aux_tag, no augments
}

Bytes& Bytes::body(int version, int32_t entered_day) {
  // Obsolete flag and auxiliary flag come first. After the record the caller still owes two lists,
  // dependencies and subunits, each closed by an end code.
  i(0).i(0).s("").s("b.ada").stamp(entered_day);
  if (version >= 10) i(0);
  stamp(entered_day);
  if (version >= 10) i(0);
  return *this;
}

namespace {

Bytes& augment_list(Bytes& out, const std::vector<AugmentItem>& items) {
  for (const AugmentItem& item : items) out.i(CODE_AUGMENT).i(item.augment_kind).s(item.augment_text);
  return out.i(CODE_END);
}

// Follows the encoder's field order for a unit, so a change to one side needs the same change
// here.
void stored_unit(Bytes& out, const StoredLibrary::Unit& unit, int ordinal) {
  constexpr int32_t kDay = 60000, kSeconds = 3600;
  out.i(CODE_UNIT).i(ordinal).i(KIND_PACKAGE);
  for (int flag = 0; flag < 8; ++flag) out.i(0);  // tasking .. body init
  out.i(0);                                        // aux_mode
  out.i(0);                                        // body_is_spec
  out.i(0).i(0).i(0).i(0);                         // ordinals
  out.i(0);                                        // no aux numbers
  out.i(0);                                        // aux_value
  out.stamp(kDay, kSeconds).i(0).stamp(kDay, kSeconds).i(0);
  out.s("").s(unit.name + ".ada").s(unit.name).s(unit.link_name).s(unit.file_name).s(unit.file_name);
  out.i(0);  // aux_tag
  augment_list(out, unit.augments);
  // Targets are written as given, without a check that such a unit exists or comes earlier in the
  // file.
  for (int target : unit.local_dependencies) out.i(CODE_DEPENDENCY).i(0).i(CODE_UNIT_REF).i(target);
  for (const auto& [name, library_name] : unit.nonlocal_dependencies)
    out.i(CODE_DEPENDENCY).i(0).i(CODE_NONLOCAL_REF).s(name).s(library_name);
  out.i(CODE_END);  // dependencies
  out.i(CODE_END);  // no body
}

}  // namespace

StoredLibrary& StoredLibrary::unit(const std::string& name) {
  // Growing the vector can move the units, so references into it should be taken after the last
  // call.
  units.push_back({name, name + "_l", name + ".o", {}, {}, {}});
  return *this;
}

StoredLibrary& StoredLibrary::link(const std::string& directory, const std::string& file) {
  links.emplace_back(directory, file);
  return *this;
}

std::string StoredLibrary::stream() const {
  constexpr int32_t kDay = 60000, kSeconds = 3600;
  Bytes out;
  out.i(CODE_HEADER).i(kLibraryMagic).i(kWrittenVersion).i(system_code).i(machine_code);
  out.s("").s("");                      // title, note
  out.stamp(kDay, kSeconds).i(1);         // created_by 1: no users
  out.stamp(kDay, kSeconds).i(0);         // updated
  out.i(0).stamp(kDay, kSeconds).i(0);    // not locked
  out.i(8).i(8);                        // max_link_name, max_file_name
  out.s("").s("").s("ada").s("");       // last names, default compiler, aux directory
  augment_list(out, link_augments);
  out.s(object_archive).s("").i(0).s("");
  // Ordinals are positions counted from 1, which is what local dependencies refer to: units[0] is
  // target 1.
  for (size_t n = 0; n < units.size(); ++n) stored_unit(out, units[n], int(n + 1));
  out.i(CODE_END);  // symbol table
  out.i(CODE_END);  // users
  for (const auto& [directory, file] : links) out.i(CODE_LINK).s(directory).s(file);
  out.i(CODE_END);  // links
  out.i(CODE_END);  // obsolete symbols
  out.i(CODE_END);
  // A member of a local object is not moved by itself on return, so without the move the string
  // would be copied.
  return std::move(out.out);
}

std::string StoredLibrary::bytes() const {
  std::string out = stream();
  // Rounds up to whole blocks: with blocks of 512, 700 bytes become 1024, while 1024 stay as they
  // are.
  out.resize((out.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return out;
}

std::string hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a byte such as 0x84 in a signed char would be negative and index before the
  // digit table.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string unhex(std::string_view text) {
  std::string out;
  // Holds the high digit until its partner comes, -1 when none is waiting. Separators are skipped
  // even inside a pair, so "8 4" gives one byte, 8 * 16 + 4 = 132. A single digit left at the end
  // is dropped.
  int nibble = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out += char(nibble * 16 + v);
      nibble = -1;
    }
  }
  return out;
}

}  // namespace library::testing
