// The library store: loads a program library file and the libraries it
// links to into one model, resolves the references between them, answers
// lookups by unit name, marks units obsolete, edits the links and writes
// the main library back.
//
// One Store per tool run. Messages go to the run's Messages; fatal store
// errors throw StoreFatal after their message (catch it in main and exit
// with its exit_code).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/block_store.h"
#include "library/format.h"
#include "library/messages.h"
#include "library/model.h"

namespace library {

class DependentsIndex;

enum class HeaderStatus { ok, cannot_open, not_a_library };

// The file a library name names: "ada.lib" for the empty name.
std::string name_or_default(std::string_view name);

// How open_library loads the main library and its links.
struct OpenOptions {
  // Opened for update: the file stays open (and locked with KXLOCK on) until
  // write_library or release_library.
  bool for_update = false;
  // The links of linked libraries are followed too.
  bool links_recursive = false;
  // Only the main library is loaded; its links are read but not followed.
  bool without_links = false;
  // The main library's bytes, read before (BlockStore::read_file): read
  // from them instead of the file (not for an update).
  const std::string* main_image = nullptr;
  // Where the main library's symbol-table entries lie in the file.
  std::vector<FormatReader::EntrySpan>* main_spans = nullptr;
};

class Store {
 public:
  // The host's files and environment and the run's messages come from the
  // program's main (or a test); the store keeps references to all three.
  Store(dos::FileSystem& fs, const dos::Environment& env, Messages& messages);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Resets the store and loads the main library (empty name: "ada.lib") and
  // its links as the options say. False when the main library cannot be
  // opened; "not a library file" is fatal.
  bool open_library(std::string_view name, const OpenOptions& options = {});
  // "cannot read program library" in the named form ("ada.lib" for "").
  void report_unreadable_library(std::string_view name);
  // Resets the store to a new, empty main library that write_library will
  // create as `name` (empty: "ada.lib").
  void create_library(std::string_view name, const LibraryHeader& header);
  // Writes the main library back: in place when it was opened for update
  // (only blocks from the first difference on are rewritten), otherwise as a
  // new file that replaces the old one once it is complete. Without force an
  // archived library is not written ("updating archived library").
  void write_library(bool force);
  // Gives up an update without writing: closes and unlocks the file.
  void release_library();

  // Loads the links of link_list, resolves the pending non-local references
  // (those naming old_name are taken to name new_name when that is given),
  // applies the obsolete table and renumbers the main library.
  void load_linked_libraries(bool recursive, std::string_view old_name = {}, std::string_view new_name = {});

  UnitEntry* find_unit(const LoadedLibrary& library, std::string_view unit_name) const;
  // The main library first, then library_list in order.
  UnitEntry* find_unit_anywhere(std::string_view unit_name) const;
  // Only in the first library of library_list with that library_file_name.
  UnitEntry* find_unit_in_named_library(std::string_view library_name, std::string_view unit_name) const;
  LoadedLibrary* library_by_index(int index) const;
  void add_unit(LoadedLibrary& library, UnitEntry& unit) { library.add_unit(&unit); }
  const UserEntry* find_user(const LoadedLibrary& library, int user_number) const {
    return library.find_user(user_number);
  }
  // Marks obsolete every unit of `library` that depends on `unit`, directly
  // or through further dependents, with their bodies and subunits.
  void mark_dependents_obsolete(LoadedLibrary& library, UnitEntry& unit);

  // Links of the main library, compared by directory and file joined.
  LibraryLink* find_link(std::string_view directory, std::string_view file);
  static LibraryLink new_link(std::string_view directory, std::string_view file);
  void add_link(const LibraryLink& link);  // at the front, unless an equal one exists
  void remove_link(LibraryLink* link);

  // Reads only the header of a library file.
  HeaderStatus read_library_header(std::string_view file_name, LibraryHeader& header);

  // True while dependencies are unresolved (a missing linked library or
  // unit); the tools do not write the library then.
  bool has_unresolved_dependencies() const;

  // An entry of the main library's obsolete symbol table, written back with it.
  void add_obsolete_entry(ObsoleteEntry entry) { obsolete_list_.push_back(std::move(entry)); }

  // The first library loaded (null before one is), its header and the name
  // it was opened by.
  LoadedLibrary* main_library() const { return main_library_; }
  LibraryHeader& main_header() { return main_header_; }
  const LibraryHeader& main_header() const { return main_header_; }
  const std::string& main_file_name() const { return main_file_name_; }
  // The main library's links, edited through add_link and remove_link.
  const std::list<LibraryLink>& link_list() const { return link_list_; }
  const std::vector<ObsoleteEntry>& obsolete_list() const { return obsolete_list_; }
  // Every loaded library, newest first (the main library last); they stay
  // valid after a later open_library resets the store.
  const std::vector<LoadedLibrary*>& library_list() const { return library_list_; }
  // Non-local references read but not yet resolved by load_linked_libraries.
  const std::vector<PendingNonlocal>& pending_nonlocal() const { return pending_nonlocal_; }

  BlockStore& blocks() { return blocks_; }
  // The messages the store reports through, for the tool's own reports.
  Messages& messages() const { return messages_; }

 private:
  void reset(std::string_view name);
  bool load_file(const std::string& name, bool for_update, bool read_links, bool is_main,
                 std::vector<LibraryLink>& new_links, const OpenOptions* main_options = nullptr);
  void load_links(std::vector<LibraryLink*> links, bool recursive);
  LoadedLibrary& new_library(const std::string& name, const LibraryHeader& header);
  void mark_dependents_obsolete(LoadedLibrary& library, UnitEntry& unit, const DependentsIndex& index);

  LoadedLibrary* main_library_ = nullptr;
  LibraryHeader main_header_;
  std::string main_file_name_;
  std::list<LibraryLink> link_list_;
  std::vector<ObsoleteEntry> obsolete_list_;
  std::vector<LoadedLibrary*> library_list_;
  std::vector<PendingNonlocal> pending_nonlocal_;
  int next_index_ = 0;

  Messages& messages_;
  BlockStore blocks_;
  bool opened_for_update_ = false;
  std::vector<std::unique_ptr<LoadedLibrary>> libraries_;  // every library ever loaded
  int unresolved_links_ = 0;
};

}  // namespace library
