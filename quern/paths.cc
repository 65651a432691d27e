/*
 * Splits directories off file names and looks for programs. search_path builds a candidate for
 * each PATH directory and returns the first that program_exists accepts.
 */
#include "quern/paths.h"

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"

namespace quern {

std::string directory_part(const std::string& path) {
  size_t cut = path.find_last_of("/:\\");
  // The separator stays: "C:\X\ada.exe" gives "C:\X\", and "C:ada.exe" gives "C:".
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool program_exists(dos::FileSystem& fs, const std::string& name) {
  return !name.empty() && dos::program_file(fs, name).has_value();
}

std::optional<std::string> search_path(dos::FileSystem& fs, const dos::Environment& env,
                                       const std::string& name) {
  // With PATH unset or empty nothing is tried, not even the name alone.
  if (env.value_or_empty("PATH").empty()) return std::nullopt;
  const std::string program = force_extension(name, ".exe");
  for (const std::string& part : dos::path_directories(env)) {
    std::string candidate = join_path(part, program);
    if (program_exists(fs, candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quern
