// The shell's engine on large programs: every unit's body withs the spec of
// the next ten units, so the tree is deep and shared.
#include <benchmark/benchmark.h>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/text.h"
#include "kel/actions.h"
#include "kel/rebuild.h"
#include "kel/session_file.h"

namespace {

// Generates sources in a fake file system, builds the unit tree from them, and times that build, a
// save and load of the session in memory, and the commit of a spec edit. The last two run the
// build once before timing, because they need the units and the tree it leaves in the shell state.
// The terminal and the user interface do nothing, so drawing costs no time.
class NullTty : public kel::Tty {
 public:
  void write(std::string_view) override {}
  // Character 13 is a carriage return: a read is answered at once and never waits.
  dos::PcKey read_key() override { return dos::PcKey::character(13); }
};

class NullUi : public kel::ActionUi {
 public:
  void bell() override {}
  void begin_request() override {}
  void end_request() override {}
  void before_program() override {}
  void after_program() override {}
  void press_return() override {}
};

// Names of at most 8 characters: each unit has source files of its own.
std::string unit_name(int i) { return "U" + std::to_string(i); }

// Sources of n units in a fake file system, and a configuration naming the
// main unit.
void write_sources(dos::FakeFileSystem& fs, int n) {
  fs.put("kcf.000", dos::join_lines({".ADS", ".ADB", "ADA", "*", "", unit_name(0)}));
  for (int i = 0; i < n; ++i) {
    std::string withs;
    // Withs point only to higher numbers, so there are no cycles. With n = 100, U0 withs U1 to
    // U10, U95 withs U96 to U99, and U99 has no with clause.
    for (int j = i + 1; j <= i + 10 && j < n; ++j) withs += (withs.empty() ? "with " : ", ") + unit_name(j);
    const std::string name = unit_name(i);
    fs.put(name + ".ADS", "package " + unit_name(i) + " is end;\r\n");
    fs.put(name + ".ADB", (withs.empty() ? "" : withs + ";\r\n") + "package body " + unit_name(i) +
                              " is procedure S is separate; end;\r\n");
  }
}

void rebuild(kel::ShellState& state, dos::FakeFileSystem& fs, NullTty& tty) {
  // Needs the kcf.000 that write_sources puts in place, and must come before the builder, which
  // works on the same state.
  state.config = kel::parse_configuration(dos::split_text(*fs.contents("kcf.000")).lines, state.units, 10);
  kel::TreeBuilder(fs, tty, state).reconstruct();
}

void BM_Rebuild(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  dos::FakeFileSystem fs;
  write_sources(fs, n);
  NullTty tty;
  for (auto _ : s) {
    // A new state per pass makes every rebuild start with no known units; only the sources are
    // shared.
    kel::ShellState state;
    rebuild(state, fs, tty);
    benchmark::DoNotOptimize(state.known.size());
  }
  s.SetItemsProcessed(s.iterations() * n);
}

void BM_SaveAndLoadSession(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  dos::FakeFileSystem fs;
  write_sources(fs, n);
  NullTty tty;
  kel::ShellState state;
  rebuild(state, fs, tty);
  for (auto _ : s) {
    std::string text = kel::format_session(state);
    kel::ShellState loaded;
    kel::parse_session(dos::split_text(text).lines, loaded);
    benchmark::DoNotOptimize(loaded.known.size());
  }
  s.SetItemsProcessed(s.iterations() * n);
}

void BM_SpecEditPropagation(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  dos::FakeFileSystem fs;
  write_sources(fs, n);
  NullTty tty;
  kel::ShellState state;
  rebuild(state, fs, tty);
  state.column_count = 7;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner runner;
  kel::ToolRunner tools(runner, fs, env);
  NullUi ui;
  kel::ActionEngine engine(state, tools, ui);
  // Valid only after the rebuild has filled the list: at() throws if fewer than n units are known.
  state.current_unit = state.known.at(static_cast<size_t>(n - 1));  // the unit every other depends on
  state.current_column = kel::kSpecEdit;
  for (auto _ : s) {
    // Clears what the previous pass's commit left, so each commit starts from a finished tree.
    // This marking is part of the measured time.
    engine.mark_all_done(*state.tree_root);
    engine.commit_step();
  }
  s.SetItemsProcessed(s.iterations() * n);
}

BENCHMARK(BM_Rebuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoadSession)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecEditPropagation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
