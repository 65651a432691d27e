// z47: loading a file into line records, writing it back, and typing into
// a large text (each key redraws the window and the status line).
#include <benchmark/benchmark.h>

#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/printer.h"
#include "dos/screen.h"
#include "z47/editor.h"
#include "z47/text_store.h"

namespace {

std::string sample_text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "    procedure Step_" + std::to_string(i) + " (X : in out Integer) is\tbegin X := X + 1; end;\r\n";
  return text;
}

void BM_Load(benchmark::State& state) {
  const std::string text = sample_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    z47::TextStore store(1 << 22);
    z47::load_text(store, text);
    benchmark::DoNotOptimize(store.text_lines());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(100000);

void BM_Write(benchmark::State& state) {
  z47::TextStore store(1 << 22);
  z47::load_text(store, sample_text(static_cast<int>(state.range(0))));
  z47::WriteOptions options;
  options.tab_compression = true;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = z47::write_text(store, 0, store.text_lines(), options);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Write)->Arg(1000)->Arg(100000);

// Keys typed at the top of a text of 100000 lines, with the memory that
// holds it: every key redraws the window.
void BM_TypeKeys(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    dos::HeadlessScreen screen;
    dos::ScriptedKeySource keys;
    dos::FakeFileSystem fs;
    dos::FakePrinter printer;
    dos::FakeEnvironment env({{"KXMEM", "20000"}});
    fs.put("BIG.TXT", sample_text(100000));
    std::string script;
    for (int i = 0; i < 1000; ++i) script += (i % 80 == 79) ? "<Enter>" : "x";
    keys.push(script);
    z47::Editor editor({screen, keys, fs, printer, env}, z47::parse_command_line({"BIG.TXT"}));
    state.ResumeTiming();
    try {
      editor.run();
    } catch (const dos::ScriptExhausted&) {
    }
  }
}
BENCHMARK(BM_TypeKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
