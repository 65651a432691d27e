// The search scan over a 100 MB store: a word found only at the far end,
// forward and backward, with and without case folding, and a MAGIC pattern;
// the store's gap in the middle, as after an edit there.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "quill/pattern_scan.h"

namespace {

constexpr size_t kSize = 100 * 1000 * 1000;

const quill::LineStore& big_store() {
  static quill::LineStore* store = [] {
    std::mt19937 rng(1);
    std::string text;
    text.reserve(kSize + 100);
    while (text.size() < kSize) {
      const int words = static_cast<int>(rng() % 15);
      for (int w = 0; w < words; ++w) {
        if (w) text += ' ';
        const int letters = 2 + static_cast<int>(rng() % 8);
        for (int i = 0; i < letters; ++i) text += static_cast<char>('a' + rng() % 26);
      }
      text += '\n';
    }
    auto* s = new quill::LineStore;
    s->insert(0, text.substr(text.size() / 2));
    s->insert(0, text.substr(0, text.size() / 2));
    return s;
  }();
  return *store;
}

void scan(benchmark::State& state, std::vector<quill::PatternElement> elements, bool exact, bool reverse) {
  const quill::LineStore& store = big_store();
  const quill::CompiledPattern pattern(std::move(elements), exact);
  for (auto _ : state) {
    auto found = pattern.scan(store, reverse ? store.size() : 0, reverse);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(store.size()));
}

std::vector<quill::PatternElement> magic_pattern() {
  // "zq[0-9]x": a literal pair, a class, a literal.
  std::vector<quill::PatternElement> e = quill::literal_elements("zq0x");
  e[2].type = quill::PatternElement::char_class;
  for (int c = '0'; c <= '9'; ++c) e[2].members.set(c);
  return e;
}

BENCHMARK_CAPTURE(scan, forward_fold, quill::literal_elements("zqneedle7"), false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, reverse_fold, quill::literal_elements("7eldeenqz"), false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, forward_exact, quill::literal_elements("zqneedle7"), true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, reverse_exact, quill::literal_elements("7eldeenqz"), true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, forward_one_letter, quill::literal_elements("7"), false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, forward_magic, magic_pattern(), false, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
