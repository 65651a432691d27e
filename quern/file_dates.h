// File dates for the make: looked up one by one, or, once a directory has
// been asked often, taken for the whole directory from one directory
// search, so that a large program costs one entry read per file. After a
// program has run, refresh() forgets what it may have changed: with a
// watcher of the file system only the entries it reports, else everything.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/clock.h"
#include "dos/files.h"

namespace quern {

class FileDates {
 public:
  explicit FileDates(dos::FileSystem& fs, bool keep_across_programs = true);

  // After a program has run: takes in the changes it (or anyone) made.
  void refresh();

  // The DOS date and time of an existing file (found ignoring case as DOS
  // does), or nothing.
  std::optional<dos::DosDateTime> time_of(const std::string& name);
  // Whether the file exists; from the directory's entries once it has been
  // read as a whole.
  bool exists(const std::string& name);
  // Reads the directory (its DOS name with the trailing separator, "" for
  // the current one) as a whole now.
  void read_directory(const std::string& directory);

  // What changed since the last call: the names (directory and name, in
  // lower case), or everything when changes were lost or are not followed.
  struct Changes {
    bool everything = false;
    std::vector<std::string> names;
  };
  Changes take_changes();
  // The form of a name that take_changes() gives for it.
  static std::string change_key(const std::string& name);
  // Whether every change of the file shows in take_changes(): its
  // directory is read as a whole and watched (read now if it is not yet).
  bool follows(const std::string& name);

  // Lookups in one directory before it is read as a whole.
  static constexpr int kLookupsBeforeSearch = 32;

 private:
  struct Directory {
    int lookups = 0;
    bool searched = false;
    bool watched = false;
    // Entries known to exist, by the name the host spells them with.
    std::unordered_map<std::string, dos::DosDateTime> exact;
    // Entries changed since the search, read again when asked for.
    std::unordered_set<std::string> stale;
    // The names of `exact` and `stale` by their lower-case form, made when
    // a name is first missed and kept up to date from then on, so that a
    // name looked up ignoring case costs the same however many entries
    // changed.
    bool fold_index_made = false;
    std::unordered_map<std::string, std::vector<std::string>> by_fold;
  };
  void search(const std::string& directory, Directory& entries);
  // The entry of a searched directory's file, or null.
  const dos::DosDateTime* listed(Directory& entries, const std::string& directory, const std::string& file);

  void read_entry(Directory& entries, const std::string& directory, const std::string& file);
  static void add_folded(Directory& entries, const std::string& file);
  static void forget(Directory& entries, const std::string& file);

  dos::FileSystem& fs_;
  std::unique_ptr<dos::ChangeWatcher> watcher_;
  std::unordered_map<std::string, Directory> directories_;
  Changes changes_;
};

}  // namespace quern
