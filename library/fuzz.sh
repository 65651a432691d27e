#!/bin/sh
# Fuzzes the program library reader for $1 seconds (default 60), starting
# from the seeds in library/fuzz_seeds.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" library_fuzz library/fuzz_seeds "${1:-60}"
