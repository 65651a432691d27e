#!/bin/sh
# Runs the screen benchmarks of the build directory given (default: build).
set -eu
"${1:-build}/bin/screen_bench" --benchmark_min_time=0.2
