/*
 * Builds whole-file work on the FileSystem interface: reading, replacing a file through a
 * temporary one, emergency copies, and the splitting and matching of DOS names. FileReplacement
 * opens its temporary file on construction, the caller writes through file(), and commit closes it
 * and moves it over the target. Without a commit the destructor deletes the temporary file, and
 * the target is not touched.
 */
#include "dos/files.h"

#include <cctype>
#include <optional>
#include <random>

#include "dos/names.h"

namespace dos {

Result<std::string> read_file(FileSystem& fs, const std::string& name) {
  auto file = fs.open(name, Access::read);
  if (!file) return file.error();
  std::string bytes;
  char block[65536];
  for (;;) {
    auto got = (*file)->read(block, sizeof block);
    if (!got) {
      (*file)->close();
      return got.error();
    }
    // A read may return less than a full block; only zero bytes mean the end.
    if (*got == 0) break;
    bytes.append(block, *got);
  }
  DosError closed = (*file)->close();
  if (closed != DosError::none) return closed;
  return bytes;
}

std::string sibling_temp_name(const std::string& name) {
  auto [directory, base] = split_dos_name(name);
  return directory + base + ".$$$";
}

bool FileSystem::has_directory_named(const std::string& directory, const std::string& name) {
  return is_directory(join_path(directory, name));
}

FileReplacement::FileReplacement(FileSystem& fs, std::string name, Durability durability)
    : fs_(fs), name_(std::move(name)), durability_(durability) {
  create_temporary();
}

void FileReplacement::create_temporary() {
  // Something already named like the new file (a left-over, or a link
  // planted to make the save write elsewhere) is left alone: another name is
  // drawn at random, so no one can take them all beforehand.
  constexpr int kAttempts = 100;
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::optional<std::random_device> random;
  const std::string first = sibling_temp_name(name_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp_ = first;
    // The first try for "A.DAT" is "A.DAT.$$$"; later ones add a dot and six random characters.
    // The random source is not opened until the first name turns out to be taken.
    if (attempt > 0) {
      if (!random) random.emplace();
      temp_ += '.';
      for (int i = 0; i < 6; ++i) temp_ += kLetters[(*random)() % kLetters.size()];
    }
    auto file = fs_.create_new_as_spelled(temp_, name_);
    if (file) {
      file_ = std::move(*file);
      error_ = DosError::none;
      return;
    }
    error_ = file.error();
    // Another name helps only when this one was taken, so other errors end the search and stay in
    // error_.
    if (error_ != DosError::file_exists) return;
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  // After a commit there is no file left, so the destructor does not remove anything.
  if (!file_) return;
  file_->close();
  file_.reset();
  fs_.remove(temp_);
}

// Keeps the first error, starting with the caller's own write error, but closes the file in either
// case. The sync comes before the replace so that the target's name does not move to data not yet
// flushed. On failure the temporary file is removed.
DosError FileReplacement::commit(DosError write_error) {
  if (!file_) return error_ != DosError::none ? error_ : DosError::invalid_handle;
  DosError error = write_error;
  bool durable = durability_ == Durability::durable;
  if (error == DosError::none && durable) error = file_->sync();
  DosError closed = file_->close();
  file_.reset();
  if (error == DosError::none) error = closed;
  if (error == DosError::none) error = durable ? fs_.replace(temp_, name_) : fs_.replace_unsynced(temp_, name_);
  if (error != DosError::none) fs_.remove(temp_);
  return error;
}

DosError write_file_replacing(FileSystem& fs, const std::string& name, std::string_view bytes, Durability durability) {
  FileReplacement replacement(fs, name, durability);
  if (replacement.error() != DosError::none) return replacement.error();
  // A failed write still goes through commit, which cleans up and returns that error.
  return replacement.commit(replacement.file().write(bytes));
}

namespace {

constexpr int kEmergencyCopies = 100;

std::string emergency_name(const std::string& name, int number) {
  return name + ".save" + (number == 0 ? "" : "." + std::to_string(number));
}

}  // namespace

std::optional<std::string> write_emergency_copy(FileSystem& fs, const std::string& name, std::string_view bytes) {
  for (int number = 0; number < kEmergencyCopies; ++number) {
    const std::string copy = emergency_name(name, number);
    auto file = fs.create_new(copy, "", /*owner_only=*/true);
    // Earlier copies are not overwritten; the names tried run from "A.save" and "A.save.1" to
    // "A.save.99".
    if (!file && file.error() == DosError::file_exists) continue;
    if (!file) return std::nullopt;
    const DosError written = (*file)->write(bytes.data(), bytes.size());
    if ((*file)->close() != DosError::none || written != DosError::none) {
      fs.remove(copy);
      return std::nullopt;
    }
    return copy;
  }
  return std::nullopt;
}

// Finds the lowest-numbered copy, which need not be the newest.
std::optional<std::string> emergency_copy_of(FileSystem& fs, const std::string& name) {
  for (int number = 0; number < kEmergencyCopies; ++number) {
    const std::string copy = emergency_name(name, number);
    if (fs.exists(copy)) return copy;
  }
  return std::nullopt;
}

// The separator stays with the directory, so joining the two parts gives the name back: "C:A.DAT"
// splits into "C:" and "A.DAT".
std::pair<std::string, std::string> split_dos_name(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  if (cut == std::string::npos) return {"", name};
  return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

namespace {

bool glob(const char* p, const char* n) {
  // Iterative glob with one backtrack point for '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = ++p;
      resume = n;
    } else if (*p && (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) ==
                                      std::tolower(static_cast<unsigned char>(*n)))) {
      ++p;
      ++n;
    } else if (star) {
      // Lets the last '*' take one more character and tries again. For "*ab" on "aab", the first
      // try fails at the second 'a'; the second starts there and matches.
      p = star;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  // Matching "*.*" literally would miss names without a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  if (glob(pattern.c_str(), name.c_str())) return true;
  // "NAME.*" also matches "NAME" without an extension, as on DOS.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

}  // namespace dos
