#!/bin/sh
# Fuzzes the make tool's readers (makefile, argument files, zon definitions)
# one after the other, each for $1 seconds (default 60), from the seeds in
# quern/fuzz_seeds/READER.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
for reader in makefile arguments zondefs; do
  sh "$root/cmake/fuzz.sh" "quern_fuzz_$reader" "quern/fuzz_seeds/$reader" "$seconds"
done
