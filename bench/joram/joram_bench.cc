// Linking one library of N units into another of N units: the whole joram
// run (both loads, the clash check, the load of the links and the
// write-back) and the clash check alone. Both grow linearly with N.
#include <benchmark/benchmark.h>

#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/testing.h"
#include "joram/clash_check.h"
#include "joram/linker.h"
#include "library/messages.h"
#include "library/test_support.h"

namespace {

library::testing::StoredLibrary library_of(const std::string& prefix, int units) {
  library::testing::StoredLibrary lib;
  for (int i = 0; i < units; ++i) lib.unit(prefix + std::to_string(i));
  return lib;
}

void JoramLinkLibrary(benchmark::State& state) {
  const int units = int(state.range(0));
  dos::testing::TempDir dir;
  const std::string current = library_of("current_unit_", units).bytes();
  dir.write("lib1.lib", library_of("linked_unit_", units).bytes());
  dos::FakeEnvironment env;
  std::ostringstream out;
  for (auto _ : state) {
    state.PauseTiming();
    dir.write("ada.lib", current);
    // A fresh sink per run, as each joram process has.
    library::Messages messages("joram", out);
    state.ResumeTiming();
    if (joram::run({"-L", dir.file("ada.lib"), dir.file("lib1.lib")}, dos::host_file_system(), env, messages) != 0)
      state.SkipWithError(out.str().c_str());
  }
  state.SetComplexityN(units);
}
BENCHMARK(JoramLinkLibrary)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void ClashCheck(benchmark::State& state) {
  const int units = int(state.range(0));
  std::vector<std::string> names;
  names.reserve(6 * size_t(units));
  std::vector<joram::UnitNames> current, linked;
  for (int i = 0; i < units; ++i) {
    for (auto* list : {&current, &linked}) {
      const std::string base = (list == &current ? "c" : "l") + std::to_string(i);
      names.push_back(base);
      names.push_back(base + "_l");
      names.push_back(base + ".o");
      list->push_back({names[names.size() - 3], names[names.size() - 2], names.back()});
    }
  }
  for (auto _ : state) {
    joram::ClashIndex index(current);
    benchmark::DoNotOptimize(index.clashes(linked));
  }
  state.SetComplexityN(units);
}
BENCHMARK(ClashCheck)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
