// The make tool's view built from the program library store.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

#include "library/messages.h"
#include "quern/driver.h"

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace library {
class Store;
struct BodyEntry;
struct LibraryHeader;
struct UnitEntry;
}  // namespace library

namespace quern {

class LibraryImage;

// The view's unit of each record of a store.
using UnitsOfEntries = std::unordered_map<const library::UnitEntry*, const Unit*>;

// The view of what the store has loaded; `units`, when given, gets the
// unit of each record.
std::unique_ptr<MakeView> view_of_store(const library::Store& store, UnitsOfEntries* units = nullptr);
// Brings a view made from the same library file up to date with what the
// store has loaded now, recording what changed; false (the view is then
// unusable) when the units are not the same ones: units entered or gone, a
// renamed one, linked libraries.
bool update_view(MakeView& view, const library::Store& store, ViewChanges& changes, UnitsOfEntries* units = nullptr);

// The fields a unit or body takes from its record, other than its name,
// its library and its links to other units; true when one of them changed.
bool take_fields(Unit& unit, const library::UnitEntry& entry);
bool take_fields(Body& body, const library::BodyEntry& entry);
// The fields the view takes from the main library's header.
void take_header(MakeView& view, const library::LibraryHeader& header);

// A main library's bytes, read whole.
struct ImageLoad {
  std::string file_name;
  std::string bytes;
};
// Loads the library from its bytes into the view (kept where it can be,
// as update_view does, else made afresh), saying what changed; the image
// of those bytes that the next reload can take in entry by entry, or null
// when the library is not one it can follow (linked libraries, an obsolete
// table, anything reported).
std::unique_ptr<LibraryImage> load_image(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages,
                                         ImageLoad load, std::unique_ptr<MakeView>& view, ViewChanges& changes);

class StoreLibraryReader : public LibraryReader {
 public:
  // The store's messages go to `messages`.
  StoreLibraryReader(dos::FileSystem& fs, const dos::Environment& env, library::Messages& messages);
  ~StoreLibraryReader() override;
  // Loads with the links of the linked libraries too; a fatal store error
  // ends the run with its exit code.
  std::unique_ptr<MakeView> load(const std::string& file_name, bool with_links) override;
  ViewChanges reload(const std::string& file_name, std::unique_ptr<MakeView>& view) override;

 private:
  // The library as the last reload read it, while it is one the image
  // can follow.
  std::unique_ptr<LibraryImage> image_;
  std::string spare_bytes_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
  library::Messages& messages_;
};

}  // namespace quern
