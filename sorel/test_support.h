// Helpers shared by the formatter's tests.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/files.h"
#include "dos/testing.h"
#include "dos/text.h"
#include "sorel/configuration.h"
#include "sorel/formatted_output.h"
#include "sorel/formatter.h"
#include "sorel/source_reader.h"

namespace sorel::testing {

// Formats `source` in memory and returns the bytes of the output file.
inline std::string format_text(const Configuration& cnf, std::string_view source,
                               FormatResult* result = nullptr) {
  dos::FakeFileSystem fs;
  fs.put("in.ada", std::string(source));
  auto in = fs.open("in.ada", dos::Access::read);
  auto out = fs.create("in.000");
  dos::LineReader lines(**in, {.lone_cr_ends_line = false, .ctrl_z_ends_file = false});
  SourceReader reader(lines);
  dos::LineWriter writer(**out);
  FormattedOutput output(writer, reader, nullptr);
  const FormatResult r = Formatter(cnf, reader, output).run();
  output.finish();
  (*out)->close();
  if (result != nullptr) *result = r;
  return fs.contents("in.000").value_or("<no output>");
}

// The installation's configuration file of the kit.
inline std::string dist_configuration_text() {
  auto text = dos::read_file(dos::host_file_system(), SOREL_DIST_CNF);
  return text ? *text : std::string();
}

inline Configuration dist_configuration() {
  auto parsed = parse_configuration(dist_configuration_text());
  return std::get<Configuration>(parsed);
}

// GNAT's run-time sources: real Ada of every revision, written by others.
constexpr std::string_view kGccLibraries = "/usr/lib/gcc/x86_64-linux-gnu";

// The newest adainclude folder of the installed GNAT, if any.
inline std::optional<std::string> gnat_runtime_folder() {
  dos::FileSystem& fs = dos::host_file_system();
  auto versions = fs.search(std::string(kGccLibraries) + "/*");
  if (!versions) return std::nullopt;
  std::optional<std::string> found;
  for (const dos::DirEntry& entry : *versions) {
    const std::string folder = std::string(kGccLibraries) + "/" + entry.name + "/adainclude";
    if (entry.is_directory && fs.is_directory(folder)) found = folder;
  }
  return found;
}

// The names of the Ada sources (.ads and .adb) in a folder, in order.
inline std::vector<std::string> ada_sources(const std::string& folder) {
  std::vector<std::string> names;
  for (const char* pattern : {"/*.ads", "/*.adb"}) {
    auto entries = dos::host_file_system().search(folder + pattern);
    if (!entries) continue;
    for (const dos::DirEntry& entry : *entries) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sorel::testing
