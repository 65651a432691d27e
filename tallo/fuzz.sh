#!/bin/sh
# Fuzzes the program library reader for $1 seconds (default 60), starting
# from the seeds in tallo/fuzz_seeds.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" library_fuzz tallo/fuzz_seeds "${1:-60}"
