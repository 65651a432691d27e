// The make tool's view built from the program library store.
#pragma once

#include <iosfwd>

#include "library/messages.h"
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
  // The store's messages go to `messages`.
  StoreLibraryReader(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages)
      : fs_(fs), env_(env), messages_(messages) {}
  // Loads with the links of the linked libraries too; a fatal store error
  // ends the run with its exit code.
  std::unique_ptr<MakeView> load(const std::string& file_name, bool with_links) override;
  void set_rollback_check(std::function<bool(const std::string& name)> check) override {
    rollback_check_ = std::move(check);
  }

 private:
  std::function<bool(const std::string& name)> rollback_check_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
  library::Messages& messages_;
};

}  // namespace quern
