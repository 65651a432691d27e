// The formatter with the kit's sorel.cnf over GNAT's run-time sources:
// some fifteen hundred files of Ada 2012 and later that nobody here wrote.
// Each file is formatted in place as a run does it (in memory); the run must
// end without a block-structure error for almost every file, and for every
// file the result must differ from the input only in leading blanks and
// letter case, format to itself again, and leave the input as the ".bak".
// The files are split over a few tests so that they run in parallel.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/text.h"
#include "sorel/recase.h"
#include "sorel/run.h"
#include "sorel/test_support.h"

namespace sorel {
namespace {

constexpr int kShards = 8;

using testing::ada_sources;
using testing::gnat_runtime_folder;
using testing::kGccLibraries;

std::string without_leading_blanks_in_lower_case(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  std::string text(line);
  for (char& c : text) c = Recaser::to_lower(c);
  return text;
}

// Empty when `formatted` has the lines of `source`, changed only in their
// leading blanks and the case of letters; else where they part.
std::string layout_only_difference(std::string_view source, std::string_view formatted) {
  const dos::TextContent in = dos::split_text(source);
  const dos::TextContent out = dos::split_text(formatted);
  if (!formatted.empty() && !formatted.ends_with('\n')) return "the last line has no line end";
  if (in.lines.size() != out.lines.size()) {
    return std::to_string(in.lines.size()) + " lines became " + std::to_string(out.lines.size());
  }
  for (size_t i = 0; i < in.lines.size(); ++i) {
    if (without_leading_blanks_in_lower_case(in.lines[i]) !=
        without_leading_blanks_in_lower_case(out.lines[i])) {
      return "line " + std::to_string(i + 1) + " became \"" + out.lines[i] + "\"";
    }
  }
  return "";
}

class SorelGnatSourcesTest : public ::testing::TestWithParam<int> {};

TEST_P(SorelGnatSourcesTest, FormatsEveryFileSoundly) {
  const std::optional<std::string> folder = gnat_runtime_folder();
  if (!folder) {
    GTEST_SKIP() << "GNAT's run-time sources (" << kGccLibraries
                 << "/*/adainclude, from the gnat package) are not installed";
  }
  const std::string cnf_text = testing::dist_configuration_text();
  const Configuration cnf = testing::dist_configuration();
  dos::FakeEnvironment env;
  std::vector<std::string> structure_errors;
  int files = 0;
  const std::vector<std::string> names = ada_sources(*folder);
  ASSERT_FALSE(names.empty());
  for (size_t i = GetParam(); i < names.size(); i += kShards) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    auto source = dos::read_file(dos::host_file_system(), *folder + "/" + name);
    ASSERT_TRUE(source.ok());
    ++files;

    dos::FakeFileSystem fs;
    fs.put("sorel.cnf", cnf_text);
    fs.put(name, *source);
    std::istringstream keyboard;
    std::ostringstream screen;
    const int status = run_sorel({name}, fs, env, {keyboard, screen});
    const std::string messages = screen.str();
    if (messages.ends_with("\n ERROR in block structure detected\n")) {
      structure_errors.push_back(name);
      EXPECT_EQ(status, 1);
    } else {
      EXPECT_EQ(status, 0) << messages.substr(messages.size() - std::min<size_t>(200, messages.size()));
    }

    const std::string stem = name.substr(0, name.rfind('.'));
    EXPECT_EQ(fs.contents(stem + ".bak"), *source);
    const std::optional<std::string> formatted = fs.contents(name);
    ASSERT_TRUE(formatted.has_value());
    EXPECT_EQ(layout_only_difference(*source, *formatted), "");
    EXPECT_EQ(testing::format_text(cnf, *formatted), *formatted) << "formatting again changed it";
  }
  // Fewer than 3 files in 100 may end with the block-structure error.
  std::string listed;
  for (const std::string& name : structure_errors) listed += " " + name;
  EXPECT_LT(structure_errors.size() * 100, 3u * files) << "block structure errors:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Shards, SorelGnatSourcesTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace sorel
