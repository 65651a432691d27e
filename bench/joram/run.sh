#!/bin/sh
# Linking a library of N units into another of N units, N = 1,000 .. 10,000.
set -eu
build="${1:-build}"
"$build/bin/joram_bench" --benchmark_min_time=0.5
