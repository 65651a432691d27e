#!/bin/sh
# Builds one libFuzzer target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz and runs it for SECONDS (default
# 60), starting from the seeds in SEEDS (a folder of the source tree):
#   sh cmake/fuzz.sh TARGET SEEDS [SECONDS]
set -eu
target="$1"
seeds="$2"
seconds="${3:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_BENCH=OFF >/dev/null
cmake --build "$build" -j 6 --target "$target"
mkdir -p "$build/${target}_corpus"
ASAN_OPTIONS=detect_leaks=1 "$build/bin/$target" -max_total_time="$seconds" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "$build/${target}_corpus" "$root/$seeds"
