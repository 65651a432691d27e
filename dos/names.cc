/*
 * Puts DOS names together as text alone, without asking a file system whether they exist.
 */
#include "dos/names.h"

namespace dos {

std::string join_path(const std::string& directory, const std::string& file) {
  if (directory.empty() || directory.back() == '\\') return directory + file;
  return directory + "\\" + file;
}

std::string force_extension(const std::string& name, const std::string& extension) {
  // Both "obj" and ".obj" give the text "obj", so callers may pass either form.
  size_t ext_dot = extension.find('.');
  std::string text = ext_dot == std::string::npos ? extension : extension.substr(ext_dot + 1);
  size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + text;
  return name.substr(0, dot + 1) + text;
}

}  // namespace dos
