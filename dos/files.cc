#include "dos/files.h"

#include <cctype>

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

DosError write_file_replacing(FileSystem& fs, const std::string& name, std::string_view bytes) {
  const std::string temp = sibling_temp_name(name);
  auto file = fs.create(temp);
  if (!file) return file.error();
  DosError error = (*file)->write(bytes);
  DosError closed = (*file)->close();
  if (error == DosError::none) error = closed;
  if (error == DosError::none) error = fs.replace(temp, name);
  if (error != DosError::none) fs.remove(temp);
  return error;
}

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
  if (pattern == "*.*" || pattern == "*") return true;
  if (glob(pattern.c_str(), name.c_str())) return true;
  // "NAME.*" also matches "NAME" without an extension, as on DOS.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

}  // namespace dos
