// trell: replacing a path in the lines of a large batch file.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "dos/files.h"
#include "install/trell.h"

namespace {

// Times the replacement alone on one line of twenty paths, then the whole command on a batch file
// held in a fake file system.
void BM_ReplaceAll(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "A:\\BIN\\tool" + std::to_string(i) + " ";
  for (auto _ : state) benchmark::DoNotOptimize(install::replace_all(line, "A:\\", "C:\\KORVEX\\ADA\\"));
}
BENCHMARK(BM_ReplaceAll);

void BM_CopyFile(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += "copy A:\\BIN\\kel.exe A:\\DIST\\kel" + std::to_string(i) + ".exe\r\n";
  for (auto _ : state) {
    // Each pass gets its own file system and output stream, built while the clock is stopped, so
    // no run meets files left by an earlier one and the set-up is not measured.
    state.PauseTiming();
    dos::FakeFileSystem fs;
    fs.put("A:\\x.bat", text);
    fs.make_directory("C:\\ADA");
    std::ostringstream out;
    state.ResumeTiming();
    benchmark::DoNotOptimize(install::run_trell({"C:\\ADA", "A:\\", "C:\\ADA\\", "A:\\x.bat"}, fs, out));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CopyFile)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
