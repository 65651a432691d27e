/*
 * Works out which definitions file, compiler and binder a run uses. derive_tools first settles the
 * definitions path, has locate read that file and search for what it doesn't define, and only then
 * settles the compiler, because locate may change the default compiler. The directories found are
 * kept in the locator, where find_program uses them for its later searches.
 */
#include "quern/tools.h"

#include "dos/environment.h"
#include "dos/files.h"
#include "quern/paths.h"

namespace quern {

namespace {

// The parent of a directory joined with "bin".
std::string sibling_bin(std::string directory) {
  // Without dropping the trailing separator, directory_part would return the directory itself
  // instead of its parent: "C:\X\lib\" must lead to "C:\X\bin", not to a "bin" inside "lib".
  if (!directory.empty() && std::string("/:>\\]").find(directory.back()) != std::string::npos)
    directory.pop_back();
  return join_path(directory_part(directory), "bin");
}

}  // namespace

void ToolLocator::derive_tools(Settings& settings, const std::string& default_compiler) {
  // An explicit definitions path wins, then the given compiler, then the library's compiler, then
  // the built-in default.
  if (settings.zondefs_path.empty()) {
    if (settings.compiler_path.empty()) {
      if (!default_compiler.empty()) {
        settings.zondefs_path = default_compiler;
      } else {
        settings.zondefs_path = compiler_default_;
        messages_.report("warning: no zon information in library; using " + quoted(compiler_default_));
      }
    } else {
      settings.zondefs_path = settings.compiler_path;
    }
  }
  if (!program_exists(fs_, settings.zondefs_path))
    messages_.report("warning: zon program or zon definitions file " + quoted(settings.zondefs_path) +
                     " doesn't exist");
  locate(settings);
  if (settings.compiler_path.empty()) {
    if (!default_compiler.empty()) {
      settings.compiler_path = default_compiler;
    } else {
      settings.compiler_path = compiler_default_;
      messages_.report("warning: no compiler information in library; using " +
                       quoted(compiler_default_));
    }
  }
  if (!program_exists(fs_, settings.compiler_path))
    fail(messages_, "compiler " + quoted(settings.compiler_path) + " doesn't exist");
  if (!settings.no_link && settings.binder_path.empty())
    messages_.report("warning: drem execution path couldn't be derived; no linkage will be performed");
}

// The program in the tool directory, then beside the definitions, then
// along PATH. The extension is forced on the program name alone, so that a
// "." in a directory name is kept.
std::string ToolLocator::find_program(const std::string& program, const std::string& path) {
  const std::string file = force_extension(program, ".exe");
  // The derived directory is stored, so this happens at most once while it stays non-empty; a
  // "bin" definition takes precedence.
  if (tool_directory_.empty() && !library_directory_.empty())
    tool_directory_ = sibling_bin(library_directory_);
  if (!tool_directory_.empty()) {
    std::string candidate = join_path(tool_directory_, file);
    if (program_exists(fs_, candidate)) return candidate;
  }
  std::string beside = join_path(directory_part(path), file);
  if (program_exists(fs_, beside)) return beside;
  // An empty result means not found; for the binder, derive_tools then warns that there will be no
  // link step, unless linking is off.
  return search_path(fs_, env_, program).value_or("");
}

void ToolLocator::locate(Settings& settings) {
  const std::string& path = settings.zondefs_path;
  bool opened = false;
  if (!path.empty()) {
    // Returning here skips the searches as well, so the binder path and the default compiler keep
    // the values they had.
    if (!definitions_.open(path)) {
      messages_.report("can't open zondefs file " + quoted(path));
      return;
    }
    opened = true;
  }
  struct Tool {
    const char* program;
    std::string* destination;
    const char* definition;
  };
  // Order matters: "lib" and "bin" come first because find_program relies on both directories when
  // it looks for the two programs.
  const Tool tools[] = {
      {nullptr, &library_directory_, "lib"},
      {nullptr, &tool_directory_, "bin"},
      {"drem", &settings.binder_path, "drem"},
      {"ada", &compiler_default_, "zonprog"},
  };
  for (const Tool& tool : tools) {
    if (definitions_.is_open()) {
      if (auto value = definitions_.value(tool.definition)) {
        *tool.destination = *value;
        continue;
      }
    }
    // A directory without a definition keeps its earlier value; only programs are searched for.
    if (!tool.program) continue;
    *tool.destination = find_program(tool.program, path);
  }
  if (opened) definitions_.close();
}

}  // namespace quern
