// The make tool's view built from the program library store.
#pragma once

#include <iosfwd>

#include "quern/driver.h"

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace library {
class Store;
}

namespace quern {

// The view of what the store has loaded.
std::unique_ptr<MakeView> view_of_store(const library::Store& store);

class StoreLibraryReader : public LibraryReader {
 public:
  StoreLibraryReader(dos::FileSystem& fs, const dos::Environment& env) : fs_(fs), env_(env) {}
  // Loads with the links of the linked libraries too; a fatal store error
  // ends the run with its exit code.
  std::unique_ptr<MakeView> load(const std::string& file_name, bool with_links) override;

 private:
  dos::FileSystem& fs_;
  const dos::Environment& env_;
};

}  // namespace quern
