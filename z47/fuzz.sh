#!/bin/sh
# Builds the small editor's settings fuzz target with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz and runs it
# for $1 seconds (default 60), starting from the seeds in z47/fuzz_seeds.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_BENCH=OFF \
  -DKX_PARTS="dos;z47" >/dev/null
cmake --build "$build" -j 6 --target z47_fuzz
mkdir -p "$build/z47_fuzz_corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/bin/z47_fuzz" -max_total_time="$seconds" -max_len=4096 \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "$build/z47_fuzz_corpus" "$root/z47/fuzz_seeds"
