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
// Brings a view made from the same library file up to date with what the
// store has loaded now, recording what changed; false (the view is then
// unusable) when the units are not the same ones: units entered or gone, a
// renamed one, linked libraries.
bool update_view(MakeView& view, const library::Store& store, ViewChanges& changes);

class StoreLibraryReader : public LibraryReader {
 public:
  // The store's messages go to `messages`.
  StoreLibraryReader(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages)
      : fs_(fs), env_(env), messages_(messages) {}
  // Loads with the links of the linked libraries too; a fatal store error
  // ends the run with its exit code.
  std::unique_ptr<MakeView> load(const std::string& file_name, bool with_links) override;
  ViewChanges reload(const std::string& file_name, std::unique_ptr<MakeView>& view) override;
  void set_rollback_check(std::function<bool(const std::string& name)> check) override {
    rollback_check_ = std::move(check);
  }

 private:
  std::function<bool(const std::string& name)> rollback_check_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
  library::Messages& messages_;
  // Loads the store and hands it (null when the library cannot be read)
  // to `use`.
  template <typename Use>
  auto with_store(const std::string& file_name, bool with_links, Use use);
};

}  // namespace quern
