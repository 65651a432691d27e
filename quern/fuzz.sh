#!/bin/sh
# Builds the make tool's fuzz targets (makefile, argument files, zon
# definitions) with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz and runs each for $1 seconds (default 60), all at once, from
# the seeds in quern/fuzz_seeds/READER.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_BENCH=OFF \
  -DKX_PARTS="dos;library;quern" >/dev/null
status=0
pids=""
for reader in makefile arguments zondefs; do
  cmake --build "$build" --target "quern_fuzz_$reader"
done
for reader in makefile arguments zondefs; do
  mkdir -p "$build/fuzz_corpus_$reader"
  ASAN_OPTIONS=detect_leaks=1 "$build/bin/quern_fuzz_$reader" -max_total_time="$seconds" -max_len=8192 \
    -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "$build/fuzz_corpus_$reader" \
    "$root/quern/fuzz_seeds/$reader" > "$build/fuzz_$reader.log" 2>&1 &
  pids="$pids $!"
done
for pid in $pids; do wait "$pid" || status=1; done
for reader in makefile arguments zondefs; do
  echo "== $reader"; tail -8 "$build/fuzz_$reader.log"
done
exit $status
