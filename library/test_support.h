// Helpers for the tests and benchmarks of the store and the library tools:
// building small libraries in memory or byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/files.h"
#include "library/store.h"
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

// A small library file written byte for byte in the stored format, as a
// compiler writes it, so that the programs under test read it the way they
// read a compiler's library. Every unit gets stamps day 60000 and no body.
struct StoredLibrary {
  struct Unit {
    std::string name;
    std::string link_name;  // internal link name
    std::string file_name;  // host file name
    std::vector<AugmentItem> augments;
    std::vector<int> local_dependencies;  // ordinals (1-based) of earlier units of the file
    std::vector<std::pair<std::string, std::string>> nonlocal_dependencies;  // unit, library
  };

  uint8_t system_code = 4;    // msdos
  uint8_t machine_code = 12;  // i8086
  std::string object_archive;
  std::vector<AugmentItem> link_augments;
  std::vector<Unit> units;
  std::vector<std::pair<std::string, std::string>> links;  // directory, file

  // A unit with derived link and file names (NAME_l, NAME.o).
  StoredLibrary& unit(const std::string& name);
  StoredLibrary& link(const std::string& directory, const std::string& file);
  // The byte stream of the file, and the same zero-filled to whole blocks.
  std::string stream() const;
  std::string bytes() const;
};

// Hex dump of bytes, for readable failures ("00 84 7F ...").
std::string hex(std::string_view bytes);
// Bytes from a hex text ("00 84 7f").
std::string unhex(std::string_view text);

}  // namespace library::testing
