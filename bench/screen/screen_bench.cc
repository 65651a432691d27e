// The screen's hot paths: drawing a grid for the terminal, the ANSI.SYS
// console, and the key decoder.
#include <benchmark/benchmark.h>

#include "dos/console.h"
#include "dos/keys.h"
#include "dos/screen.h"

namespace {

// Times three separate things: rendering the difference between two grids, feeding a prepared byte
// string to the ANSI emulator, and splitting terminal input into keys. The grid cases differ only
// in the earlier grid they compare with: none, the same one, or one that differs in a single row.
dos::CellGrid busy_grid(int rows, int cols) {
  dos::CellGrid g(rows, cols);
  // Characters run from 0x20 to 0xFE and attributes from 0 to 0x7F. Neighbours in a row never
  // share an attribute, so no run of equal cells forms.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      g.put(r, c, dos::Cell{static_cast<uint8_t>(0x20 + (r * cols + c) % 0xDF), static_cast<uint8_t>((r + c) % 0x80)});
  return g;
}

void BM_FullRedraw(benchmark::State& state) {
  dos::CellGrid g = busy_grid(static_cast<int>(state.range(0)), 80);
  for (auto _ : state) benchmark::DoNotOptimize(dos::render_changes(nullptr, g, false));
}
BENCHMARK(BM_FullRedraw)->Arg(25)->Arg(50);

void BM_UnchangedGrid(benchmark::State& state) {
  dos::CellGrid g = busy_grid(25, 80);
  for (auto _ : state) benchmark::DoNotOptimize(dos::render_changes(&g, g, false));
}
BENCHMARK(BM_UnchangedGrid);

void BM_OneRowChanged(benchmark::State& state) {
  dos::CellGrid before = busy_grid(25, 80);
  dos::CellGrid after = before;
  // Changes all 80 cells: the old row has an 'x' only in column 20 and attribute 0x1E only in
  // column 18.
  after.write(12, 0, std::string(80, 'x'), 0x1E);
  for (auto _ : state) benchmark::DoNotOptimize(dos::render_changes(&before, after, false));
}
BENCHMARK(BM_OneRowChanged);

// A shell screen: positioned, attributed text as a DOS program writes it.
void BM_AnsiScreen(benchmark::State& state) {
  // Reset, clear and home come first because every pass writes to the same screen.
  std::string screen_bytes = "\x1b[0m\x1b[2J\x1b[f";
  for (int r = 1; r <= 24; ++r) {
    screen_bytes += "\x1b[" + std::to_string(r) + ";1f\x1b[0m\x1b[7m";
    screen_bytes += std::string(60, static_cast<char>(0xC4));
    screen_bytes += "\x1b[0m\x1b[1munit name\x01\x02";
  }
  dos::HeadlessScreen screen;
  dos::AnsiEmulator ansi(screen);
  for (auto _ : state) ansi.write(screen_bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen_bytes.size()));
}
BENCHMARK(BM_AnsiScreen);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string input = "a\x1b[A\x1b[15;5~\x1bOP\xc3\xa9\x1bx\r";
  for (auto _ : state) {
    std::string_view rest = input;
    while (!rest.empty()) {
      dos::DecodedKey d = dos::decode_key(rest, false);
      benchmark::DoNotOptimize(d);
      // The loop ends only if each decoded key consumes at least one byte.
      rest.remove_prefix(d.consumed);
    }
  }
}
BENCHMARK(BM_DecodeKeys);

}  // namespace

BENCHMARK_MAIN();
