#!/bin/sh
# Runs the z47 benchmarks of the build directory given as $1.
"${1:-build}/bin/z47_bench" --benchmark_min_time=0.2
