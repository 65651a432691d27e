/*
 * Answers questions about file dates and existence from a cache kept per directory. time_of() asks
 * the host file by file until a directory passes the lookup limit, then reads it whole; from then
 * on it and exists() go through listed(), which rereads stale entries and falls back to a match
 * ignoring case. refresh() belongs after each program run: it marks reported entries stale or
 * drops the cache, and collects the names that take_changes() hands out.
 */
#include "quern/file_dates.h"

#include <algorithm>

#include "dos/files.h"

namespace quern {

namespace {

// Folds A to Z only and leaves other bytes alone, so the result does not depend on the locale.
std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace

FileDates::FileDates(dos::FileSystem& fs, bool keep_across_programs) : fs_(fs) {
  if (keep_across_programs) watcher_ = fs.change_watcher();
}

void FileDates::search(const std::string& directory, Directory& entries) {
  // Set even if the search fails: the directory then counts as empty and is not searched again
  // until refresh() drops it.
  entries.searched = true;
  // Watched before it is read, so that no change falls between the two.
  if (watcher_ && !entries.watched) entries.watched = watcher_->watch(directory);
  auto found = fs_.search(directory + "*");
  if (!found) return;
  entries.exact.reserve(found->size());
  for (dos::DirEntry& entry : *found) entries.exact.emplace(std::move(entry.name), entry.time);
}

void FileDates::read_directory(const std::string& directory) {
  Directory& entries = directories_[directory];
  if (!entries.searched) search(directory, entries);
}

void FileDates::add_folded(Directory& entries, const std::string& file) {
  // Before the index exists there is nothing to keep up: listed() builds it from `exact` and
  // `stale` on the first miss.
  if (!entries.fold_index_made) return;
  std::vector<std::string>& names = entries.by_fold[folded(file)];
  if (std::find(names.begin(), names.end(), file) == names.end()) names.push_back(file);
}

void FileDates::forget(Directory& entries, const std::string& file) {
  entries.exact.erase(file);
  entries.stale.erase(file);
  if (!entries.fold_index_made) return;
  auto found = entries.by_fold.find(folded(file));
  if (found == entries.by_fold.end()) return;
  std::erase(found->second, file);
  if (found->second.empty()) entries.by_fold.erase(found);
}

void FileDates::read_entry(Directory& entries, const std::string& directory, const std::string& file) {
  auto when = fs_.file_time(directory + file);
  if (!when) {
    forget(entries, file);
    return;
  }
  // `by_fold` needs no change here, since a stale name is already in it or will be when the index
  // is made.
  entries.stale.erase(file);
  entries.exact[file] = *when;
}

void FileDates::refresh() {
  std::optional<std::vector<dos::ChangeWatcher::Change>> changes;
  if (watcher_) changes = watcher_->changes();
  // Without a watcher, or when it can't tell what changed, nothing cached can be relied on. The
  // collected names go too, as `everything` covers them.
  if (!changes) {
    directories_.clear();
    changes_.everything = true;
    changes_.names.clear();
    return;
  }
  // Unwatched directories get no reports, so they are dropped whole, and their lookup counts start
  // again from zero.
  std::erase_if(directories_, [](const auto& entry) { return !entry.second.watched; });
  for (const dos::ChangeWatcher::Change& change : *changes) {
    // Recorded before the directory is looked up, so changes in directories not cached here are
    // passed on too.
    if (!changes_.everything) changes_.names.push_back(folded(change.directory + change.name));
    auto found = directories_.find(change.directory);
    if (found == directories_.end()) continue;
    Directory& entries = found->second;
    // A removed entry is gone without asking the host, which would look
    // for the name ignoring case through the whole directory.
    if (change.removed) {
      forget(entries, change.name);
      continue;
    }
    // Only the entries asked for later are read again: most changes are
    // the compiler's own files.
    entries.exact.erase(change.name);
    entries.stale.insert(change.name);
    // The file may be new, and a lookup in another case could find it only through the index.
    add_folded(entries, change.name);
  }
}

// The pointer leads into `exact` and holds only until that entry is erased, so callers use it at
// once. If the host has "main.obj", a request for "MAIN.OBJ" misses `exact` and is found through
// the folded form.
const dos::DosDateTime* FileDates::listed(Directory& entries, const std::string& directory,
                                         const std::string& file) {
  if (entries.stale.contains(file)) read_entry(entries, directory, file);
  auto exact = entries.exact.find(file);
  if (exact != entries.exact.end()) return &exact->second;
  if (!entries.fold_index_made) {
    // Set before the loops, because add_folded() does nothing while it is false.
    entries.fold_index_made = true;
    entries.by_fold.reserve(entries.exact.size() + entries.stale.size());
    for (const auto& [entry, time] : entries.exact) add_folded(entries, entry);
    for (const std::string& entry : entries.stale) add_folded(entries, entry);
  }
  auto blind = entries.by_fold.find(folded(file));
  if (blind == entries.by_fold.end()) return nullptr;
  // A changed entry of that form is read first: it may be gone.
  std::vector<std::string> names = blind->second;
  // Walks a copy, since read_entry() may call forget(), which can erase the very list found above.
  for (const std::string& name : names)
    if (entries.stale.contains(name)) read_entry(entries, directory, name);
  for (const std::string& name : names) {
    auto found = entries.exact.find(name);
    if (found != entries.exact.end()) return &found->second;
  }
  return nullptr;
}

namespace {

// An empty name, "." and ".." stand for directories, so such questions go to the host and not to
// the entries.
bool names_a_directory_entry(const std::string& file) { return !file.empty() && file != "." && file != ".."; }

}  // namespace

FileDates::Changes FileDates::take_changes() {
  Changes taken = std::move(changes_);
  // Moving leaves the `everything` flag as it was, so it has to be reset here.
  changes_ = Changes{};
  return taken;
}

std::string FileDates::change_key(const std::string& name) { return folded(name); }

bool FileDates::follows(const std::string& name) {
  auto [directory, file] = dos::split_dos_name(name);
  if (!names_a_directory_entry(file)) return false;
  Directory& entries = directories_[directory];
  // Searches at once, whatever the lookup count, because watching starts only with the search.
  if (!entries.searched) search(directory, entries);
  return entries.watched;
}

std::optional<dos::DosDateTime> FileDates::time_of(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto [directory, file] = dos::split_dos_name(name);
  Directory& entries = directories_[directory];
  // With a limit of 32, the first 32 lookups ask the host for one file each and the 33rd reads the
  // directory.
  if (!entries.searched && ++entries.lookups > kLookupsBeforeSearch) search(directory, entries);
  if (!entries.searched || !names_a_directory_entry(file)) {
    auto when = fs_.file_time(name);
    if (!when) return std::nullopt;
    return *when;
  }
  const dos::DosDateTime* when = listed(entries, directory, file);
  if (!when) return std::nullopt;
  return *when;
}

bool FileDates::exists(const std::string& name) {
  if (name.empty()) return false;
  auto [directory, file] = dos::split_dos_name(name);
  // Uses find() so that a mere question about existence adds no directory and does not count as a
  // lookup.
  auto found = directories_.find(directory);
  if (found == directories_.end() || !found->second.searched || !names_a_directory_entry(file))
    return fs_.exists(name);
  return listed(found->second, directory, file) != nullptr;
}

}  // namespace quern
