#!/bin/sh
# The shell's engine over programs of N units, N = 100 .. 10,000: saving and
# reading the session file, rebuilding the tree from the sources, and the
# status propagation after a spec edit.
set -eu
build="${1:-build}"
"$build/bin/kel_bench" --benchmark_min_time=0.2
