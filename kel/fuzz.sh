#!/bin/sh
# Builds the shell's fuzz targets (the "kcf.000" and "kel.000" readers) with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz
# and runs each for $1 seconds (default 60), starting from the seeds in
# kel/fuzz_seeds.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_BENCH=OFF \
  -DKX_PARTS="dos;kel" >/dev/null
cmake --build "$build" -j 6 --target kel_fuzz_config kel_fuzz_session
for target in config session; do
  mkdir -p "$build/kel_${target}_corpus"
  ASAN_OPTIONS=detect_leaks=1 "$build/bin/kel_fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "$build/kel_${target}_corpus" "$root/kel/fuzz_seeds/$target"
done
