/*
 * Finds the directory a program was started from and writes the two-line answer that names it and
 * the definitions file in it.
 */
#include "stand-ins/zon_answer.h"

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/text.h"

namespace standins {

std::string program_directory(dos::FileSystem& fs, const dos::Environment& env,
                              const std::string& started_as) {
  std::string name = started_as;
  if (name.find_first_of("/\\") == std::string::npos) {
    if (auto found = dos::find_program(fs, env, name, {}, false)) name = *found;
  }
  return dos::split_dos_name(name).first;
}

bool write_zon_answer(dos::FileSystem& fs, const std::string& file, const std::string& directory) {
  std::string bin = directory;
  // A lone "/" is kept, since stripping it would leave nothing.
  if (bin.size() > 1 && (bin.back() == '/' || bin.back() == '\\')) bin.pop_back();
  // The directory must end in a separator, as the file name is appended directly.
  std::string text = dos::join_lines({"bin = " + bin, directory + kDefinitionsFileName});
  // The answer file is the caller's temporary file: written directly.
  auto out = fs.create(file);
  if (!out) return false;
  dos::DosError written = (*out)->write(text);
  // Closed even after a failed write, and either failure makes the answer fail.
  dos::DosError closed = (*out)->close();
  return written == dos::DosError::none && closed == dos::DosError::none;
}

}  // namespace standins
