// Helpers shared by the formatter's tests.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace sorel::testing
