// Times the formatter, in memory and with the kit's sorel.cnf, on every file
// of GNAT's run-time sources (or of the folder given):
//   sorel_bench_gnat CNF [FOLDER]
// Each file is formatted a few times and its best time kept. Prints the
// throughput, and how far the slowest file is from its share of the run's
// time: the total time split over the files by their size in bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/files.h"
#include "sorel/configuration.h"
#include "sorel/test_support.h"

namespace {

constexpr int kRepetitions = 5;

struct Timed {
  std::string name;
  size_t bytes = 0;
  size_t lines = 0;
  double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sorel_bench_gnat CNF [FOLDER]\n");
    return 2;
  }
  dos::FileSystem& fs = dos::host_file_system();
  auto cnf_text = dos::read_file(fs, argv[1]);
  if (!cnf_text) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  auto parsed = sorel::parse_configuration(*cnf_text);
  const auto* cnf = std::get_if<sorel::Configuration>(&parsed);
  if (cnf == nullptr) {
    std::fprintf(stderr, "%s is no configuration\n", argv[1]);
    return 1;
  }
  const std::optional<std::string> folder =
      argc == 3 ? std::optional<std::string>(argv[2]) : sorel::testing::gnat_runtime_folder();
  if (!folder) {
    std::fprintf(stderr, "GNAT's run-time sources are not installed\n");
    return 1;
  }

  std::vector<Timed> files;
  double total = 0;
  size_t total_bytes = 0, total_lines = 0;
  for (const std::string& name : sorel::testing::ada_sources(*folder)) {
    auto source = dos::read_file(fs, *folder + "/" + name);
    if (!source) continue;
    Timed timed{name, source->size(), static_cast<size_t>(std::count(source->begin(), source->end(), '\n'))};
    timed.seconds = 1e9;
    for (int i = 0; i < kRepetitions; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::string formatted = sorel::testing::format_text(*cnf, *source);
      const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      timed.seconds = std::min(timed.seconds, spent.count());
    }
    total += timed.seconds;
    total_bytes += timed.bytes;
    total_lines += timed.lines;
    files.push_back(std::move(timed));
  }
  if (files.empty() || total_bytes == 0) {
    std::fprintf(stderr, "no Ada sources in %s\n", folder->c_str());
    return 1;
  }
  auto ratio = [&](const Timed& t) { return t.seconds / (total * t.bytes / total_bytes); };
  std::sort(files.begin(), files.end(),
            [&](const Timed& a, const Timed& b) { return ratio(a) > ratio(b); });
  const size_t over_ten = std::count_if(files.begin(), files.end(),
                                        [&](const Timed& t) { return ratio(t) > 10; });
  std::printf("%zu files, %zu lines, %.1f MB in %.3f s: %.0f lines/s\n", files.size(), total_lines,
              total_bytes / 1e6, total, total_lines / total);
  std::printf("files over 10x their share of the time: %zu; the furthest:\n", over_ten);
  for (size_t i = 0; i < std::min<size_t>(5, files.size()); ++i) {
    std::printf("  %-16s %8zu bytes %9.1f us  %5.2fx its share\n", files[i].name.c_str(),
                files[i].bytes, files[i].seconds * 1e6, ratio(files[i]));
  }
  return 0;
}
