// Where the compiler and the binder are: from the command line, the
// library's default compiler and the zon definitions.
#pragma once

#include <string>

#include "quern/messages.h"
#include "quern/settings.h"
#include "quern/zondefs.h"

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace quern {

class ToolLocator {
 public:
  ToolLocator(dos::FileSystem& fs, const dos::Environment& env, Messages& messages,
              ZonDefinitions::RunProgram run, ZonDefinitions::FileExists exists)
      : fs_(fs), env_(env), messages_(messages), definitions_(fs, messages, std::move(run), std::move(exists)) {}

  // Fills zondefs_path, compiler_path and binder_path. `default_compiler`
  // is the one the library records ("" for none or no library). A missing
  // compiler ends the run.
  void derive_tools(Settings& settings, const std::string& default_compiler);

  const std::string& library_directory() const { return library_directory_; }
  const std::string& tool_directory() const { return tool_directory_; }
  const std::string& compiler_default() const { return compiler_default_; }

 private:
  void locate(Settings& settings);
  std::string find_program(const std::string& program, const std::string& path);

  dos::FileSystem& fs_;
  const dos::Environment& env_;
  Messages& messages_;
  ZonDefinitions definitions_;
  std::string library_directory_;
  std::string tool_directory_;
  std::string compiler_default_;
};

}  // namespace quern
