#include "quern/paths.h"

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"

namespace quern {

std::string join_path(const std::string& directory, const std::string& file) {
  if (directory.empty() || directory.back() == '\\') return directory + file;
  return directory + "\\" + file;
}

std::string force_extension(const std::string& name, const std::string& extension) {
  size_t ext_dot = extension.find('.');
  std::string text = ext_dot == std::string::npos ? extension : extension.substr(ext_dot + 1);
  size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + text;
  return name.substr(0, dot + 1) + text;
}

std::string directory_part(const std::string& path) {
  size_t cut = path.find_last_of("/:\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool program_exists(dos::FileSystem& fs, const std::string& name) {
  return !name.empty() && dos::program_file(fs, name).has_value();
}

std::optional<std::string> search_path(dos::FileSystem& fs, const dos::Environment& env,
                                       const std::string& name) {
  if (env.value_or_empty("PATH").empty()) return std::nullopt;
  const std::string program = force_extension(name, ".exe");
  for (const std::string& part : dos::path_directories(env)) {
    std::string candidate = join_path(part, program);
    if (program_exists(fs, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quern
