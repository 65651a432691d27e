#!/bin/sh
# Fuzzes the reader of GNAT's .ali files for $1 seconds (default 60),
# starting from the seeds in gnat/fuzz_seeds.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" gnat_fuzz_ali gnat/fuzz_seeds "${1:-60}"
