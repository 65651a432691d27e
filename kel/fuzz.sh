#!/bin/sh
# Fuzzes the shell's "kcf.000" and "kel.000" readers for $1 seconds each
# (default 60), starting from the seeds in kel/fuzz_seeds.
set -eu
here="$(dirname "$0")"
sh "$here/../cmake/fuzz.sh" kel_fuzz_config kel/fuzz_seeds/config "${1:-60}"
sh "$here/../cmake/fuzz.sh" kel_fuzz_session kel/fuzz_seeds/session "${1:-60}"
