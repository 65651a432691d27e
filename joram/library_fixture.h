// Small program library files for tests and benchmarks, written byte for
// byte in the stored format so that the programs under test read them the
// way they read a compiler's library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/model.h"

namespace fixture {

struct Unit {
  std::string name;
  std::string link_name;  // internal link name
  std::string file_name;  // host file name
  std::vector<library::AugmentItem> augments;
  std::vector<int> local_dependencies;  // ordinals (1-based) of earlier units of the file
  std::vector<std::pair<std::string, std::string>> nonlocal_dependencies;  // unit, library
};

struct Library {
  uint8_t system_code = 4;    // msdos
  uint8_t machine_code = 12;  // i8086
  std::string object_archive;
  std::vector<library::AugmentItem> link_augments;
  std::vector<Unit> units;
  std::vector<std::pair<std::string, std::string>> links;  // directory, file

  // A unit with derived link and file names.
  Library& unit(const std::string& name);
  Library& link(const std::string& directory, const std::string& file);
  // The byte stream of the file, and the same zero-filled to whole blocks.
  std::string stream() const;
  std::string bytes() const;
};

}  // namespace fixture
