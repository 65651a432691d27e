#!/bin/sh
# Fuzzes the formatter's sorel.cnf reader for $1 seconds (default 60),
# starting from the seeds in sorel/fuzz_seeds.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" sorel_fuzz sorel/fuzz_seeds "${1:-60}"
