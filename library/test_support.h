// Helpers for the store's tests: building small libraries in memory.
#pragma once

#include <string>

#include "dos/files.h"
#include "library/loader.h"
#include "library/writer.h"

namespace library::testing {

// A unit with the given name and kind, its source named after it.
UnitEntry* make_unit(LoadedLibrary& library, const std::string& name, int32_t kind = KIND_PACKAGE);
// Gives the unit a body entered with its own stamps.
BodyEntry& make_body(UnitEntry& unit);
void depend(std::vector<Dependency>& list, UnitEntry* target, uint8_t dep_class = 0);

// The bytes the writer gives for the store's main library.
std::string encode(Store& store);

// Builds library file bytes by hand, for files the writer would not make.
class Bytes {
 public:
  Bytes& i(int32_t value);          // an integer
  Bytes& s(std::string_view text);  // a string
  Bytes& stamp(int32_t day, int32_t seconds = 0, int32_t tick = 0) { return i(day).i(seconds).i(tick); }
  Bytes& raw(std::string_view bytes) {
    out.append(bytes);
    return *this;
  }
  // The header of a file of that version: system 4, machine 12, version
  // 10+ stamps day 100 and user numbers 0, updated day 200.
  Bytes& header(int version);
  // A unit entry's fields after its code, up to and with its empty augment
  // list: ordinal, kind, name (source name.ada), stamps day 300.
  Bytes& unit(int version, int ordinal, std::string_view name, int kind = KIND_PACKAGE);
  // A body record after CODE_BODY, up to its dependency list.
  Bytes& body(int version, int32_t entered_day = 300);
  std::string out;
};

// Hex dump of bytes, for readable failures ("00 84 7F ...").
std::string hex(std::string_view bytes);
// Bytes from a hex text ("00 84 7f").
std::string unhex(std::string_view text);

}  // namespace library::testing
