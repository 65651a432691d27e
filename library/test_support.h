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

// Hex dump of bytes, for readable failures ("00 84 7F ...").
std::string hex(std::string_view bytes);
// Bytes from a hex text ("00 84 7f").
std::string unhex(std::string_view text);

}  // namespace library::testing
