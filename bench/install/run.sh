#!/bin/sh
# Runs the trell benchmarks of the build directory given as $1.
"${1:-build}/bin/trell_bench" --benchmark_min_time=0.2
