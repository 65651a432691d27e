#include "library/test_support.h"

#include "library/format.h"

namespace library::testing {

UnitEntry* make_unit(LoadedLibrary& library, const std::string& name, int32_t kind) {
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
  unit.body = std::make_unique<BodyEntry>();
  unit.body->source_file = unit.unit_name + "b.ada";
  unit.body->entered = unit.entered;
  unit.body->changed = unit.changed;
  unit.body->unit_library = unit.unit_library;
  return *unit.body;
}

void depend(std::vector<Dependency>& list, UnitEntry* target, uint8_t dep_class) {
  Dependency d;
  d.target = target;
  d.dep_class = dep_class;
  list.push_back(d);
}

std::string encode(Store& store) {
  return encode_library(store.main_header, *store.main_library, store.link_list, store.obsolete_list,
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
  i(CODE_HEADER).i(library_magic).i(version).i(4).i(12);
  if (version >= 10) s("").s("").stamp(100).i(0).stamp(200).i(0).i(0).stamp(100).i(0);
  else stamp(200);
  return i(8).i(8).s("").s("").s("").s("").i(CODE_END).s("").s("").i(0).s("");
}

Bytes& Bytes::unit(int version, int ordinal, std::string_view name, int kind) {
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
  i(0).i(0).s("").s("b.ada").stamp(entered_day);
  if (version >= 10) i(0);
  stamp(entered_day);
  if (version >= 10) i(0);
  return *this;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(std::string_view text) {
  std::string out;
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
