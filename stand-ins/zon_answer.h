// The answer of the stand-in compiler installation to "-E file": the
// installation's definitions, naming the binder and the compiler beside
// the answering program.
#pragma once

#include <string>

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace standins {

// The file of definitions shipped beside the programs.
inline constexpr const char* kDefinitionsFileName = "zon.def";

// The directory of the running program (with its trailing separator), from
// the name it was started by, looked up along PATH when it has none.
std::string program_directory(dos::FileSystem& fs, const dos::Environment& env,
                              const std::string& started_as);

// Writes the -E answer into `file`: "bin = DIRECTORY" and the name of the
// definitions file. False when the file cannot be written.
bool write_zon_answer(dos::FileSystem& fs, const std::string& file, const std::string& directory);

}  // namespace standins
