#include "quern/file_dates.h"

#include "dos/files.h"

namespace quern {

namespace {

std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace

void FileDates::search(const std::string& directory, Directory& entries) {
  entries.searched = true;
  auto found = fs_.search(directory + "*");
  if (!found) return;
  entries.exact.reserve(found->size());
  for (dos::DirEntry& entry : *found) entries.exact.emplace(std::move(entry.name), entry.time);
}

void FileDates::read_directory(const std::string& directory) {
  Directory& entries = directories_[directory];
  if (!entries.searched) search(directory, entries);
}

const dos::DosDateTime* FileDates::listed(Directory& entries, const std::string& file) {
  auto exact = entries.exact.find(file);
  if (exact != entries.exact.end()) return &exact->second;
  if (entries.folded.empty()) {
    entries.folded.reserve(entries.exact.size());
    for (const auto& [entry, time] : entries.exact) entries.folded.emplace(folded(entry), time);
  }
  auto blind = entries.folded.find(folded(file));
  return blind == entries.folded.end() ? nullptr : &blind->second;
}

namespace {

bool names_a_directory_entry(const std::string& file) { return !file.empty() && file != "." && file != ".."; }

}  // namespace

std::optional<dos::DosDateTime> FileDates::time_of(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto [directory, file] = dos::split_dos_name(name);
  Directory& entries = directories_[directory];
  if (!entries.searched && ++entries.lookups > lookups_before_search) search(directory, entries);
  if (!entries.searched || !names_a_directory_entry(file)) {
    auto when = fs_.file_time(name);
    if (!when) return std::nullopt;
    return *when;
  }
  const dos::DosDateTime* when = listed(entries, file);
  if (!when) return std::nullopt;
  return *when;
}

bool FileDates::exists(const std::string& name) {
  if (name.empty()) return false;
  auto [directory, file] = dos::split_dos_name(name);
  auto found = directories_.find(directory);
  if (found == directories_.end() || !found->second.searched || !names_a_directory_entry(file))
    return fs_.exists(name);
  return listed(found->second, file) != nullptr;
}

}  // namespace quern
