#include "gnat/installation.h"

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"

namespace gnat {

std::optional<std::string> find_gnat_program(dos::FileSystem& fs, const dos::Environment& env,
                                             const std::string& name) {
  // GNAT is a host program: looked up as the host's shell does, and only
  // when that finds nothing (PATH in DOS form, with drives) by DOS rules.
  if (auto found = dos::find_host_program(fs, env, name)) return found;
  return dos::find_program(fs, env, name, {}, false);
}

std::string host_name(dos::FileSystem& fs, const std::string& dos_name) {
  if (auto path = fs.host_path(dos_name)) return *path;
  std::string name = dos_name;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string stored_directory(const std::string& directory) {
  std::string d = directory;
  for (char& c : d)
    if (c == '/') c = '\\';
  if (!d.empty() && d.back() != '\\' && d.back() != ':') d.push_back('\\');
  return d;
}

std::string file_stem(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

bool is_kit_option(const std::string& argument, bool& takes_word) {
  takes_word = argument == "-L" || argument == "-c";
  return takes_word || argument == "-q" || argument.rfind("-Z", 0) == 0;
}

}  // namespace gnat
