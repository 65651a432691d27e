// Writing a library file in the writer's form (version 11). Store's
// write_library (store.h) streams it through the block store; this is the
// encoding on its own, for tests and tools that want the bytes.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "library/model.h"

namespace library {

// What a written non-local reference names as the target's library.
using LibraryNameOf = std::function<std::string(const UnitEntry& target)>;

// The whole file as the writer produces it (version 11): header, the
// library's units in table order with inline entries and references,
// users, links, obsolete entries and the final end code. Units of the
// library are those with unit_library == library.library_index; other
// targets become non-local references, unresolved ones are left out.
// Renumbers the table's units 1..n first.
std::string encode_library(const LibraryHeader& header, LoadedLibrary& library, const std::list<LibraryLink>& links,
                           const std::vector<ObsoleteEntry>& obsolete, const LibraryNameOf& library_name_of);

// Ordinals 1..n in table order; clears the library_level marks.
void renumber(LoadedLibrary& library);

}  // namespace library
