#include "install/install_dirs.h"

namespace install {
namespace {

void print_usage(std::ostream& out) {
  out << "Incorrect use of INSTALL.\n"
         "Type something like:   A:INSTALL C:\\ADA\n"
         "\n"
         "You may substitute drives B: through Z: for C:.\n"
         "You may substitute another directory for \\ADA.\n";
}

bool is_target_drive(char c) { return (c >= 'B' && c <= 'Z') || (c >= 'b' && c <= 'z'); }

bool ends_with_separator(const std::string& name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/');
}

// Creates one directory; false after the installation error was reported.
bool create_directory(const std::string& name, dos::FileSystem& fs, std::ostream& out) {
  // MS-DOS refuses a name ending in a separator with "path not found"; the
  // host would take it as the directory itself.
  dos::DosError error = ends_with_separator(name) ? dos::DosError::path_not_found
                                                  : fs.make_directory(name);
  if (error == dos::DosError::none) {
    out << "created \"" << name << "\"\n";
    return true;
  }
  // Access denied is what MS-DOS answers for a directory that already
  // exists; anything else of that name (a file) is no directory to install in.
  if (error == dos::DosError::access_denied && fs.is_directory(name)) return true;
  out << "Installation error: cannot create sub-directory\"" << name << "\"\n"
      << "Please make sure that you have specified a correct directory pathname.\n";
  return false;
}

}  // namespace

int run_install(const std::vector<std::string>& args, dos::FileSystem& fs, std::ostream& out) {
  if (args.size() != 1 || args[0].size() < 3 || args[0][1] != ':' || !is_target_drive(args[0][0])) {
    print_usage(out);
    return 1;
  }
  const std::string& directory = args[0];
  if (directory[2] != '\\') {
    out << "Incorrect use of INSTALL.\n"
           "The installation directory name must begin with \"\\\"\n"
           "Example:   A:INSTALL C:\\ADA\n";
    return 1;
  }
  for (size_t i = 3; i < directory.size(); ++i) {
    if (directory[i] == '\\' && !create_directory(directory.substr(0, i), fs, out)) return 1;
  }
  return create_directory(directory, fs, out) ? 0 : 1;
}

}  // namespace install
