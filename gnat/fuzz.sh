#!/bin/sh
# Builds the .ali reader's fuzz target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz and runs it for $1 seconds
# (default 60), starting from the seeds in gnat/fuzz_seeds.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_BENCH=OFF \
  -DKX_PARTS="dos;library;tallo;joram;embry;quern;stand-ins;gnat" >/dev/null
cmake --build "$build" --target gnat_fuzz_ali
mkdir -p "$build/fuzz_corpus_ali"
ASAN_OPTIONS=detect_leaks=1 "$build/bin/gnat_fuzz_ali" -max_total_time="$seconds" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "$build/fuzz_corpus_ali" "$root/gnat/fuzz_seeds"
